#include "record/TreeText.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace study {

namespace {

// The kinds in pre-order, walked with a stack of the nodes still to visit.
// Depth is no reason for the loop: like the engine's own copies, the
// study's other walks recurse, and best trees stay far below the depth
// that would strain a call stack (under 100 levels in the studies measured).
std::vector<Nodes> PreorderKindList(const TreeNode* root) {
  std::vector<Nodes> kinds;
  std::vector<const TreeNode*> pending = {root};
  while (!pending.empty()) {
    const TreeNode* node = pending.back();
    pending.pop_back();
    kinds.push_back(node->NodeType);
    for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child) {
      pending.push_back(*child);
    }
  }
  return kinds;
}

// For each node in pre-order, the indices of its children, first child first.
std::vector<std::vector<std::size_t>> ChildIndices(const std::vector<Nodes>& kinds) {
  std::vector<std::vector<std::size_t>> children(kinds.size());
  std::vector<std::size_t> open;  // inner nodes still missing a child, innermost last
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (!open.empty()) {
      std::vector<std::size_t>& siblings = children[open.back()];
      siblings.push_back(i);
      if (siblings.size() == 2) {
        open.pop_back();
      }
    }
    if (IsInner(kinds[i])) {
      open.push_back(i);
    }
  }
  return children;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      c = ' ';
    }
  }
  return text;
}

std::string DotHeader(const std::string& comment) {
  return "// " + OneLine(comment) +
         "\ndigraph program {\n  ordering=out;\n  node [fontname=\"sans\"];\n";
}

// The nodes and edges of one tree, named `prefix` and the node's pre-order
// index, each line indented by `indent`.
std::string DotTree(const std::vector<Nodes>& kinds, const std::string& prefix,
                    const std::string& indent) {
  std::string dot;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    dot += indent + prefix + std::to_string(i);
    dot += std::string(" [label=\"") + KindName(kinds[i]) + "\", ";
    dot += IsInner(kinds[i]) ? "shape=ellipse" : "shape=box, style=filled, fillcolor=\"#e8e8e8\"";
    dot += "];\n";
  }
  const std::vector<std::vector<std::size_t>> children = ChildIndices(kinds);
  for (std::size_t i = 0; i < children.size(); ++i) {
    for (std::size_t child : children[i]) {
      dot += indent + prefix + std::to_string(i);
      dot += " -> " + prefix + std::to_string(child) + ";\n";
    }
  }
  return dot;
}

}  // namespace

std::string PreorderKinds(const TreeNode* root) {
  std::string text;
  for (Nodes kind : PreorderKindList(root)) {
    if (!text.empty()) {
      text += ' ';
    }
    text += KindName(kind);
  }
  return text;
}

std::string BracketedKinds(const std::vector<Nodes>& kinds) {
  std::string text;
  // For each inner node whose brackets are open, whether its first child
  // is still being written.
  std::vector<bool> in_first;
  for (const Nodes kind : kinds) {
    text += KindName(kind);
    if (IsInner(kind)) {
      text += '(';
      in_first.push_back(true);
      continue;
    }
    while (!in_first.empty() && !in_first.back()) {
      text += ')';
      in_first.pop_back();
    }
    if (!in_first.empty()) {
      text += ',';
      in_first.back() = false;
    }
  }
  return text;
}

bool ParsePreorderKinds(const std::string& text, std::vector<Nodes>* kinds) {
  std::vector<Nodes> parsed;
  std::size_t missing = 1;  // open child slots, the root's among them
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    Nodes kind;
    if (missing == 0 || !KindNamed(std::string_view(text).substr(start, end - start), &kind)) {
      return false;
    }
    parsed.push_back(kind);
    --missing;
    if (IsInner(kind)) {
      missing += 2;
    }
    if (end == text.size()) {
      break;
    }
    start = end + 1;
  }
  if (missing != 0) {
    return false;
  }
  *kinds = std::move(parsed);
  return true;
}

std::size_t TreeLevels(const std::vector<Nodes>& kinds) {
  std::size_t levels = 0;
  std::vector<int> open;  // per ancestor of the next node: its children still to come
  for (const Nodes kind : kinds) {
    levels = std::max(levels, open.size() + 1);
    if (IsInner(kind)) {
      open.push_back(2);
      continue;
    }
    while (!open.empty() && --open.back() == 0) {
      open.pop_back();
    }
  }
  return levels;
}

std::string DotGraph(const std::vector<Nodes>& kinds, const std::string& comment) {
  return DotHeader(comment) + DotTree(kinds, "n", "  ") + "}\n";
}

std::string DotGraph(const std::vector<Nodes>& original, const std::vector<Nodes>& simplified,
                     const std::string& comment) {
  std::string dot = DotHeader(comment);
  const std::pair<const char*, const std::vector<Nodes>*> trees[] = {{"original", &original},
                                                                     {"simplified", &simplified}};
  for (const auto& [title, kinds] : trees) {
    dot += std::string("  subgraph cluster_") + title + " {\n";
    dot +=
        std::string("    label=\"") + title + ", " + std::to_string(kinds->size()) + " nodes\";\n";
    dot += "    fontname=\"sans\";\n";
    dot += DotTree(*kinds, std::string(1, title[0]), "    ");
    dot += "  }\n";
  }
  return dot + "}\n";
}

std::string DotGraph(const TreeNode* root, const std::string& comment) {
  return DotGraph(PreorderKindList(root), comment);
}

}  // namespace study
