#include "Scoring.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The cursor and the list after a pass, which the next pass depends on
// alone, with the list's disorder kept beside them.
struct Ring {
  unsigned char elements[kMaxScoredLength];
  int cursor;
  int disorder;

  bool SameState(const Ring& other) const {
    return cursor == other.cursor && std::memcmp(elements, other.elements, sizeof elements) == 0;
  }
};

int CountDisorder(const unsigned char* list, int size) {
  int counter = 0;
  for (int j = 0; j < size; ++j) {
    for (int k = j + 1; k < size; ++k) {
      counter += list[k] < list[j] ? 1 : 0;
    }
  }
  return counter;
}

}  // namespace

TestList::TestList(const std::vector<int>& list)
    : elements_{}, size_(static_cast<int>(list.size())) {
  std::copy(list.begin(), list.end(), elements_);
  disorder_ = CountDisorder(elements_, size_);
}

TestList::TestList(const unsigned char* list, int size) : elements_{}, size_(size) {
  std::copy(list, list + size, elements_);
  disorder_ = CountDisorder(elements_, size_);
}

namespace {

// Brent's cycle detection: the state after each pass is compared with one
// saved state, saved anew whenever the passes since the last save reach a
// power of two, so a cycle is caught within a few times its length once the
// passes have entered it. The start is saved first: when it recurs, every
// state of its cycle has been counted after a pass. Once the score is known
// the passes that find the last state no longer count the disorder; a
// recurrence then says that the passes from the saved one on repeat every
// pass - saved_pass passes.
template <bool kKeepsLast>
ListScore Score(const CompiledTree& tree, const TestList& list, int passes, PassState* last) {
  Ring ring;
  std::memcpy(ring.elements, list.Elements(), sizeof ring.elements);
  ring.cursor = 0;
  ring.disorder = list.Disorder();
  const int size = list.Size();
  Ring saved = ring;
  int saved_pass = 0;
  int since_save = 0;
  int next_save = 1;
  int least = std::numeric_limits<int>::max();
  int known = 0;  // the pass after which the score was known; 0 before
  for (int pass = 1;; ++pass) {
    if (known == 0) {
      ring.cursor = tree.CountedPass(ring.elements, size, ring.cursor, &ring.disorder);
      least = std::min(least, ring.disorder);
      if (least == 0 || pass == passes || ring.SameState(saved)) {
        if (!kKeepsLast) {
          return {least, pass};
        }
        known = pass;
      }
    } else {
      ring.cursor = tree.Pass(ring.elements, size, ring.cursor);
    }
    if (kKeepsLast) {
      if (pass == passes) {
        break;
      }
      if (ring.SameState(saved)) {
        for (int rest = (passes - pass) % (pass - saved_pass); rest > 0; --rest) {
          ring.cursor = tree.Pass(ring.elements, size, ring.cursor);
        }
        break;
      }
    }
    if (++since_save == next_save) {
      saved = ring;
      saved_pass = pass;
      since_save = 0;
      next_save *= 2;
    }
  }
  std::memcpy(last->elements, ring.elements, sizeof last->elements);
  last->cursor = ring.cursor;
  return {least, known};
}

}  // namespace

ListScore ScoreList(const CompiledTree& tree, const TestList& list, int passes) {
  return Score<false>(tree, list, passes, nullptr);
}

ListScore ScoreList(const CompiledTree& tree, const TestList& list, int passes, PassState* last) {
  return Score<true>(tree, list, passes, last);
}
