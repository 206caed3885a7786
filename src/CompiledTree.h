#ifndef QUORVANE_COMPILEDTREE_H_
#define QUORVANE_COMPILEDTREE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "TreeNode.h"

// The change in disorder that swapping the elements at `here` and `right`,
// its right neighbour on the ring, makes, read before the swap: ±1 for
// neighbours; for the last and the first element ±(1 + 2k), k the number of
// the elements between them whose values lie between theirs; 0 when the
// list has one element. REQUIRES: the values are distinct; 0 <= `here` < the
// size; `right` is `here` + 1, or 0 when `here` is the last position.
int SwapChange(const unsigned char* list, int here, int right);

// A flat copy of a program tree for running many passes fast: one step per
// branch or leaf in one array, each step naming the step to take next, so a
// pass is a loop without recursion or a stack. A sequence node leaves no
// trace: its first child goes on into its second. The meaning of each kind
// is the interpreter's (`Program::ReadNode`), and the tests hold this one to
// it. Keeps nothing of the tree it was built from; immutable once built.
//
// Lists are one byte an element, so the values must lie from 0 to 255; the
// search's lists are permutations of at most a few dozen elements.
class CompiledTree {
 public:
  // The tree's pass codes compiled (PassCodes). REQUIRES: `root` is a tree.
  explicit CompiledTree(const TreeNode* root);
  // REQUIRES: `pass_codes` is what PassCodes returns for some tree.
  explicit CompiledTree(const std::string& pass_codes);
  // Every node of `kinds` compiled as it stands, so that each has a step.
  // REQUIRES: `kinds` is one whole tree in pre-order.
  explicit CompiledTree(const std::vector<Nodes>& kinds);

  // One pass over `list` with the cursor at `here`; returns the cursor.
  // `visit` is called with the index of every step taken.
  // REQUIRES: 1 <= `size`; 0 <= `here` < `size`.
  template <typename Visit>
  int Pass(unsigned char* list, int size, int here, Visit visit) const {
    int unused = 0;
    return Run<false>(list, size, here, &unused, visit);
  }
  int Pass(unsigned char* list, int size, int here) const {
    return Pass(list, size, here, [](int) {});
  }
  // The same keeping `*disorder`, the number of out-of-order pairs of
  // `list`, up to date with every swap (SwapChange).
  // REQUIRES: as above; the values of `list` are distinct.
  int CountedPass(unsigned char* list, int size, int here, int* disorder) const {
    return Run<true>(list, size, here, disorder, [](int) {});
  }

  std::size_t StepCount() const { return steps_.size(); }
  // The step at which the subtree of each node compiled, in pre-order,
  // starts.
  const std::vector<int>& NodeEntries() const { return node_entries_; }

  // A branch goes on to `first` or `second` as its test decides; a leaf
  // always goes on to `first`; kEnd ends the pass.
  struct Step {
    Nodes kind;
    int first;
    int second;
  };
  static constexpr int kEnd = -1;

  // Every step goes on only to steps of lower index, and the entry holds
  // the highest index a pass can take: going down from Entry(), each step
  // comes after every step that can lead to it.
  const std::vector<Step>& Steps() const { return steps_; }
  int Entry() const { return entry_; }

 private:
  // A leaf's effect is chosen by selects rather than a jump per kind, which
  // the processor predicts far better; so is a swap's change in disorder,
  // but for the rare swap of the last and the first element.
  template <bool kCounts, typename Visit>
  int Run(unsigned char* list, int size, int here, int* disorder, Visit visit) const {
    for (int next = entry_; next != kEnd;) {
      visit(next);
      const Step& step = steps_[static_cast<std::size_t>(next)];
      const int right = here + 1 < size ? here + 1 : 0;
      const int left = here > 0 ? here - 1 : size - 1;
      const Nodes kind = step.kind;
      if (IsInner(kind)) {
        const bool first = kind == IBR   ? list[right] > list[here]
                           : kind == IBL ? list[left] > list[here]
                                         : here == size - 1;
        next = first ? step.first : step.second;
        continue;
      }
      const unsigned char at_here = list[here];
      const unsigned char at_right = list[right];
      const bool swap = kind == SR;
      if (kCounts) {
        int change = at_here > at_right ? -1 : 1;
        if (swap && right != here + 1) {
          change = SwapChange(list, here, right);
        }
        *disorder += swap ? change : 0;
      }
      list[here] = swap ? at_right : at_here;
      list[right] = swap ? at_here : at_right;
      here = kind == MR ? right : kind == ML ? left : here;
      next = step.first;
    }
    return here;
  }

  // Compiles a subtree to continue at `after` and returns its entry.
  int Compile(const std::vector<Nodes>& kinds, const std::vector<std::size_t>& ends,
              std::size_t node, int after);

  std::vector<Step> steps_;
  std::vector<int> node_entries_;
  int entry_;
};

// The pre-order kind codes ('0' plus the kind's value, as AppendKindCodes
// writes them) of a tree that makes exactly the passes `root`'s tree makes,
// from every state: the tree with each test whose outcome is known where it
// stands (an IAE inside an IAE's first child, with no move between) replaced
// by the child it takes, and each test whose two children come to the same
// codes replaced by one of them. Trees with the same pass codes score alike
// on every list, and many trees that differ do.
// REQUIRES: `root` is a tree.
std::string PassCodes(const TreeNode* root);

// For each node of a whole tree in pre-order, the index one past its
// subtree. REQUIRES: `kinds` is one whole tree in pre-order.
std::vector<std::size_t> SubtreeEnds(const std::vector<Nodes>& kinds);

#endif  // QUORVANE_COMPILEDTREE_H_
