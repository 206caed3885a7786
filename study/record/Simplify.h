#ifndef QUORVANE_STUDY_RECORD_SIMPLIFY_H_
#define QUORVANE_STUDY_RECORD_SIMPLIFY_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "TreeNode.h"

namespace study {

// A program tree reduced to what its behaviour needs (see Equivalence.h).
// One simplification step replaces an inner node's subtree by one of its
// own proper subtrees (a hoist) or by a single leaf, MR, ML or SR, and is
// taken only when the tree after it is equivalent to the tree before. A
// leaf is never replaced by another leaf: that shrinks nothing, and two
// interchangeable leaves would swap for ever.
//
// Returns the tree, in pre-order kinds, that the steps reach from `kinds`
// until none applies, so that it is 1-minimal: no single hoist or leaf
// replacement of any of its nodes is equivalent to it. Deterministic: the
// same tree always gives the same result. Branches whose test every state
// that reaches them decides the same way go first, all at once; then the
// nodes are tried in pre-order, each for the leaves in the order MR, ML,
// SR and then for its inner descendants, smallest subtree first, the first
// equivalent step taken and the node tried again; the sweeps repeat until
// one takes no step.
// REQUIRES: `kinds` is one whole tree in pre-order.
std::vector<Nodes> Simplify(const std::vector<Nodes>& kinds);

// Where a simplification is: the sweep under way, from 1, the node about to
// be tried, in pre-order, and the size of the tree the sweep works on now.
struct SimplifyPlace {
  int sweep;
  std::size_t node;
  std::size_t size;
};
using SimplifyObserver = std::function<void(const SimplifyPlace&)>;

// The same, telling `observe` of each node before it is tried.
std::vector<Nodes> Simplify(const std::vector<Nodes>& kinds, const SimplifyObserver& observe);

// The first of Simplify's steps: `kinds` with each branch that every state
// reaching it decides the same way replaced by the side taken.
// REQUIRES: `kinds` is one whole tree in pre-order.
std::vector<Nodes> WithoutDecidedBranches(const std::vector<Nodes>& kinds);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_SIMPLIFY_H_
