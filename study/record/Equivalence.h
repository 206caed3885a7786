#ifndef QUORVANE_STUDY_RECORD_EQUIVALENCE_H_
#define QUORVANE_STUDY_RECORD_EQUIVALENCE_H_

#include <cstdint>
#include <vector>

#include "CompiledTree.h"
#include "TreeNode.h"

namespace study {

// When two program trees do the same thing. A pass depends on nothing but
// the state it starts from, so two trees that leave the same list and the
// same cursor after one pass from every state also agree pass for pass on
// every run from such a state, and score alike on every list of those
// lengths. The states are every permutation of 0 to L - 1 for L from
// kMinEquivalenceLength to kMaxEquivalenceLength, with every cursor
// position: 362878 states.
constexpr int kMinEquivalenceLength = 2;
constexpr int kMaxEquivalenceLength = 8;

// One state a pass starts from: the list in the bytes of `list`, element i
// in byte i, its length, and the cursor.
struct StartState {
  std::uint64_t list;
  int length;
  int cursor;
};

// The states equivalence is judged on, in the order Behaviour tries them.
const std::vector<StartState>& EquivalenceStates();

// What Behaviour records of the state a pass left: the list's word with the
// byte under the cursor marked.
std::uint64_t OutcomeOf(const unsigned char* list, int here);

// What one pass of a tree does from each of the states: the state it leaves,
// kept for comparing many other trees with the one. About 2.9 MB; immutable
// once built.
class Behaviour {
 public:
  // REQUIRES: `kinds` is one whole tree in pre-order.
  explicit Behaviour(const std::vector<Nodes>& kinds);

  // True when `tree` leaves the same state as this behaviour's tree from
  // every state. The states are tried from the shortest lists up, and the
  // check stops at the first that differs, which for most trees that differ
  // is one of the first few.
  bool Matches(const CompiledTree& tree) const;
  // REQUIRES: `kinds` is one whole tree in pre-order.
  bool Matches(const std::vector<Nodes>& kinds) const;

  // A 64-bit digest of the behaviour: equivalent trees have the same one.
  std::uint64_t Fingerprint() const { return fingerprint_; }

 private:
  std::vector<std::uint64_t> outcomes_;  // per state, in the order tried
  std::uint64_t fingerprint_;
};

// True when the two whole trees in pre-order are equivalent.
bool Equivalent(const std::vector<Nodes>& a, const std::vector<Nodes>& b);

// For each node of the whole tree `kinds`, in pre-order, whether a pass from
// some state runs it. A branch that only one of its children's side ever
// follows has decided nothing and is equivalent to that child.
std::vector<bool> ReachedNodes(const std::vector<Nodes>& kinds);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_EQUIVALENCE_H_
