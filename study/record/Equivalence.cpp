#include "record/Equivalence.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "CompiledTree.h"

namespace study {

namespace {

// A state's list is held in the bytes of one word, element i in byte i, so
// it is copied and compared in one go; the state a pass leaves also marks
// the byte under the cursor, which no element of these lists reaches.
constexpr std::uint64_t kCursorMark = 0x10;
static_assert(kMaxEquivalenceLength <= 8, "a list fits in a word");
static_assert(kMaxEquivalenceLength <= static_cast<int>(kCursorMark), "the mark is no element");

std::uint64_t Word(const unsigned char* list) {
  std::uint64_t word = 0;
  std::memcpy(&word, list, sizeof word);
  return word;
}

// Calls `run` on a copy of each state in turn, as (list, length, cursor),
// until it returns false; returns whether it never did. The list has room
// for a pass to read past its length.
template <typename Run>
bool ForEachState(Run run) {
  unsigned char list[16] = {};
  for (const StartState& state : EquivalenceStates()) {
    std::memcpy(list, &state.list, sizeof state.list);
    if (!run(list, state.length, state.cursor)) {
      return false;
    }
  }
  return true;
}

// Calls `outcome` with the state that one pass of `tree` leaves from each
// state in turn, until it returns false; returns whether it never did.
template <typename Outcome>
bool ForEachOutcome(const CompiledTree& tree, Outcome outcome) {
  return ForEachState([&tree, &outcome](unsigned char* list, int length, int cursor) {
    const int here = tree.Pass(list, length, cursor);
    return outcome(OutcomeOf(list, here));
  });
}

// One round of splitmix64's finaliser over the digest so far and the value.
std::uint64_t Mix(std::uint64_t digest, std::uint64_t value) {
  std::uint64_t z = digest ^ (value + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

const std::vector<StartState>& EquivalenceStates() {
  static const std::vector<StartState> kStates = [] {
    std::vector<StartState> all;
    for (int length = kMinEquivalenceLength; length <= kMaxEquivalenceLength; ++length) {
      unsigned char list[8] = {};
      std::iota(list, list + length, 0);
      do {
        for (int cursor = 0; cursor < length; ++cursor) {
          all.push_back({Word(list), length, cursor});
        }
      } while (std::next_permutation(list, list + length));
    }
    return all;
  }();
  return kStates;
}

std::uint64_t OutcomeOf(const unsigned char* list, int here) {
  return Word(list) | kCursorMark << (8 * here);
}

Behaviour::Behaviour(const std::vector<Nodes>& kinds) : fingerprint_(0) {
  const CompiledTree tree(kinds);
  ForEachOutcome(tree, [this](std::uint64_t state) {
    outcomes_.push_back(state);
    fingerprint_ = Mix(fingerprint_, state);
    return true;
  });
}

bool Behaviour::Matches(const CompiledTree& tree) const {
  std::size_t next = 0;
  return ForEachOutcome(tree,
                        [this, &next](std::uint64_t state) { return state == outcomes_[next++]; });
}

bool Behaviour::Matches(const std::vector<Nodes>& kinds) const {
  return Matches(CompiledTree(kinds));
}

bool Equivalent(const std::vector<Nodes>& a, const std::vector<Nodes>& b) {
  return Behaviour(a).Matches(b);
}

std::vector<bool> ReachedNodes(const std::vector<Nodes>& kinds) {
  const CompiledTree tree(kinds);
  std::vector<bool> reached_steps(tree.StepCount(), false);
  const auto mark = [&reached_steps](int step) {
    reached_steps[static_cast<std::size_t>(step)] = true;
  };
  ForEachState([&tree, &mark](unsigned char* list, int length, int cursor) {
    tree.Pass(list, length, cursor, mark);
    return true;
  });
  std::vector<bool> reached(kinds.size());
  for (std::size_t node = 0; node < kinds.size(); ++node) {
    reached[node] = reached_steps[static_cast<std::size_t>(tree.NodeEntries()[node])];
  }
  return reached;
}

}  // namespace study
