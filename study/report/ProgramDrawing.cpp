/*
 * Turns a pre-order list of node kinds into an SVG tree in two passes. Place first rebuilds the
 * tree recursively into a flat vector, fixing each leaf's x from a running leaf count and each
 * parent's x from its two children. Edges and Boxes then read that vector and write markup, so
 * they need every position settled beforehand. ProgramSvg runs the passes and sizes the canvas
 * from the leaf count and the greatest depth.
 */
#include "report/ProgramDrawing.h"

#include <algorithm>
#include <cstddef>

#include "report/HtmlText.h"

namespace study {

namespace {

// Being 8 wider than kBoxWidth, a slot leaves a gap of 8 between neighbouring leaf boxes.
constexpr double kSlot = 56;  // horizontal room for one leaf
constexpr double kRow = 54;
constexpr double kBoxWidth = 48;
constexpr double kBoxHeight = 22;
constexpr double kMargin = 8;

struct Placed {
  Nodes kind;
  double x;  // the centre
  int depth;
  // Indices into the same vector, first child first; empty for a leaf.
  std::vector<std::size_t> children;
};

// Places the subtree at `kinds[*next]`, moving `*next` past it, and returns
// its index in `*nodes`.
std::size_t Place(const std::vector<Nodes>& kinds, std::size_t* next, int depth, int* leaves,
                  std::vector<Placed>* nodes) {
  // The node is held by index, since the recursive calls below push to the vector and may
  // reallocate it, which would leave a reference dangling.
  const std::size_t index = nodes->size();
  nodes->push_back({kinds[*next], 0, depth, {}});
  ++*next;
  if (!IsInner((*nodes)[index].kind)) {
    (*nodes)[index].x = kMargin + kSlot * (*leaves + 0.5);
    ++*leaves;
    return index;
  }
  // The first child's whole subtree is consumed before the second's begins, which is what leaves
  // `*next` at the right kind for each call.
  for (int i = 0; i < 2; ++i) {
    const std::size_t child = Place(kinds, next, depth + 1, leaves, nodes);
    (*nodes)[index].children.push_back(child);
  }
  // A reference is fine from here on, as nothing more is pushed. With leaves at x 36 and 92, the
  // parent lands at 64.
  const Placed& node = (*nodes)[index];
  (*nodes)[index].x = ((*nodes)[node.children[0]].x + (*nodes)[node.children[1]].x) / 2;
  return index;
}

double Top(int depth) { return kMargin + kRow * depth; }

const char* EdgeLabel(Nodes kind, int child) {
  if (kind == PROC2) {
    return child == 0 ? "1st" : "2nd";
  }
  return child == 0 ? "yes" : "no";
}

const char* Meaning(Nodes kind) {
  switch (kind) {
    case IBR:
      return "right neighbour greater than the element here?";
    case IBL:
      return "left neighbour greater than the element here?";
    case PROC2:
      return "run the first child, then the second";
    case IAE:
      return "cursor on the last position?";
    case MR:
      return "move the cursor right";
    case ML:
      return "move the cursor left";
    // Leaves the switch for the return below it, so the function returns a string for any kind.
    case SR:
      break;
  }
  return "swap the element here with its right neighbour";
}

std::string Edges(const std::vector<Placed>& nodes) {
  std::string svg;
  for (const Placed& node : nodes) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      const Placed& child = nodes[node.children[i]];
      // An edge runs from the bottom of the parent's box to the top of the child's: from the root,
      // y 30 to 62.
      const double y1 = Top(node.depth) + kBoxHeight;
      const double y2 = Top(child.depth);
      const bool first = i == 0;
      svg += EmptyElement("line", {{"x1", SvgNumber(node.x)},
                                   {"y1", SvgNumber(y1)},
                                   {"x2", SvgNumber(child.x)},
                                   {"y2", SvgNumber(y2)}});
      // The label sits 4 to the outer side of the edge's midpoint and is anchored so that its text
      // grows away from the line.
      svg += Element("text",
                     {{"class", "edge"},
                      {"x", SvgNumber((node.x + child.x) / 2 + (first ? -4 : 4))},
                      {"y", SvgNumber((y1 + y2) / 2 + 3)},
                      {"text-anchor", first ? "end" : "start"}},
                     EdgeLabel(node.kind, static_cast<int>(i))) +
             "\n";
    }
  }
  return svg;
}

std::string Boxes(const std::vector<Placed>& nodes) {
  std::string svg;
  for (const Placed& node : nodes) {
    const std::string name = KindName(node.kind);
    const double top = Top(node.depth);
    svg += Element("g", {{"class", std::string("node ") + (IsInner(node.kind) ? "inner" : "leaf")}},
                   "<title>" + name + ": " + Meaning(node.kind) + "</title>" +
                       EmptyElement("rect", {{"x", SvgNumber(node.x - kBoxWidth / 2)},
                                             {"y", SvgNumber(top)},
                                             {"width", SvgNumber(kBoxWidth)},
                                             {"height", SvgNumber(kBoxHeight)},
                                             {"rx", "4"}}) +
                       Element("text",
                               {{"x", SvgNumber(node.x)},
                                {"y", SvgNumber(top + kBoxHeight * 0.7)},
                                {"text-anchor", "middle"}},
                               name)) +
           "\n";
  }
  return svg;
}

}  // namespace

std::string ProgramSvg(const std::vector<Nodes>& kinds, const std::string& title) {
  std::vector<Placed> nodes;
  std::size_t next = 0;
  int leaves = 0;
  Place(kinds, &next, 0, &leaves, &nodes);
  int depth = 0;
  for (const Placed& node : nodes) {
    depth = std::max(depth, node.depth);
  }
  // Two leaves under one root give 16 + 112 = 128 wide and 16 + 54 + 22 = 92 high.
  const double width = 2 * kMargin + kSlot * leaves;
  const double height = 2 * kMargin + kRow * depth + kBoxHeight;
  // SVG paints in document order, so boxes written after the edges lie over them.
  return SvgDrawing("program", width, height,
                    "<title>" + EscapeHtml(title) + "</title>\n" + Edges(nodes) + Boxes(nodes));
}

}  // namespace study
