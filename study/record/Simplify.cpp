#include "record/Simplify.h"

#include <algorithm>
#include <cstddef>

#include "CompiledTree.h"
#include "record/Equivalence.h"

namespace study {

namespace {

bool IsBranch(Nodes kind) { return IsInner(kind) && kind != PROC2; }

// Appends the subtree at `node` to `out`, each branch that only one side
// of is ever reached replaced by that side. Every pass takes the same path
// through the result as through the tree, so the two are equivalent.
void EmitReached(const std::vector<Nodes>& kinds, const std::vector<std::size_t>& ends,
                 const std::vector<bool>& reached, std::size_t node, std::vector<Nodes>* out) {
  for (;;) {
    const std::size_t first = node + 1;
    if (IsBranch(kinds[node]) && !(reached[first] && reached[ends[first]])) {
      node = reached[first] ? first : ends[first];
      continue;
    }
    out->push_back(kinds[node]);
    if (IsInner(kinds[node])) {
      EmitReached(kinds, ends, reached, first, out);
      node = ends[first];
      continue;
    }
    return;
  }
}

std::vector<Nodes> WithoutDecidedBranches(const std::vector<Nodes>& kinds) {
  std::vector<Nodes> out;
  out.reserve(kinds.size());
  EmitReached(kinds, SubtreeEnds(kinds), ReachedNodes(kinds), 0, &out);
  return out;
}

// `kinds` with the subtree [node, end) replaced by [first, last).
std::vector<Nodes> Spliced(const std::vector<Nodes>& kinds, std::size_t node, std::size_t end,
                           const Nodes* first, const Nodes* last) {
  std::vector<Nodes> spliced(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(node));
  spliced.insert(spliced.end(), first, last);
  spliced.insert(spliced.end(), kinds.begin() + static_cast<std::ptrdiff_t>(end), kinds.end());
  return spliced;
}

// Takes the first step at `node` that keeps `*tree` equivalent to
// `reference`, and says whether there was one.
bool SimplifyAt(const Behaviour& reference, std::size_t node, std::vector<Nodes>* tree) {
  const std::vector<Nodes>& kinds = *tree;
  if (!IsInner(kinds[node])) {
    return false;
  }
  const std::vector<std::size_t> ends = SubtreeEnds(kinds);
  const std::size_t end = ends[node];
  for (const Nodes leaf : {MR, ML, SR}) {
    std::vector<Nodes> candidate = Spliced(kinds, node, end, &leaf, &leaf + 1);
    if (reference.Matches(candidate)) {
      *tree = std::move(candidate);
      return true;
    }
  }
  std::vector<std::size_t> inner;
  for (std::size_t d = node + 1; d < end; ++d) {
    if (IsInner(kinds[d])) {
      inner.push_back(d);
    }
  }
  std::stable_sort(inner.begin(), inner.end(),
                   [&ends](std::size_t a, std::size_t b) { return ends[a] - a < ends[b] - b; });
  for (const std::size_t d : inner) {
    std::vector<Nodes> candidate =
        Spliced(kinds, node, end, kinds.data() + d, kinds.data() + ends[d]);
    if (reference.Matches(candidate)) {
      *tree = std::move(candidate);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<Nodes> Simplify(const std::vector<Nodes>& kinds) {
  const Behaviour reference(kinds);
  std::vector<Nodes> tree = WithoutDecidedBranches(kinds);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t node = 0; node < tree.size(); ++node) {
      while (SimplifyAt(reference, node, &tree)) {
        changed = true;
      }
    }
  }
  return tree;
}

}  // namespace study
