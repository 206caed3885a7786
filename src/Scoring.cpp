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

// Brent's cycle detection over the states after each pass: each is
// compared with one saved state, saved anew whenever the passes since the
// last save reach a power of two, so a cycle is caught within a few times
// its length once the passes have entered it. The start is saved first:
// when it recurs, every state of its cycle has been counted after a pass.
struct Walk {
  Ring ring;  // the state after `pass` passes
  Ring saved;
  int pass = 0;
  int saved_pass = 0;
  int since_save = 0;
  int next_save = 1;

  bool Recurs() const { return ring.SameState(saved); }
  void Save() {
    if (++since_save == next_save) {
      saved = ring;
      saved_pass = pass;
      since_save = 0;
      next_save *= 2;
    }
  }
};

// The state after `passes` passes, from `walk` at a pass not past them and
// before that pass's Save, which may save the very state it compares. The
// disorder is no longer kept. A recurrence says that the passes from the
// saved state on repeat every pass - saved_pass passes, so only the
// remainder runs.
void RunToTheEnd(const CompiledTree& tree, int size, int passes, Walk walk, PassState* last) {
  while (walk.pass < passes) {
    if (walk.Recurs()) {
      for (int rest = (passes - walk.pass) % (walk.pass - walk.saved_pass); rest > 0; --rest) {
        walk.ring.cursor = tree.Pass(walk.ring.elements, size, walk.ring.cursor);
      }
      break;
    }
    walk.Save();
    ++walk.pass;
    walk.ring.cursor = tree.Pass(walk.ring.elements, size, walk.ring.cursor);
  }
  std::memcpy(last->elements, walk.ring.elements, sizeof last->elements);
  last->cursor = walk.ring.cursor;
}

template <bool kKeepsLast>
ListScore Score(const CompiledTree& tree, const TestList& list, int passes, PassState* last) {
  Walk walk;
  std::memcpy(walk.ring.elements, list.Elements(), sizeof walk.ring.elements);
  walk.ring.cursor = 0;
  walk.ring.disorder = list.Disorder();
  walk.saved = walk.ring;
  const int size = list.Size();
  int least = std::numeric_limits<int>::max();
  for (;;) {
    ++walk.pass;
    walk.ring.cursor =
        tree.CountedPass(walk.ring.elements, size, walk.ring.cursor, &walk.ring.disorder);
    least = std::min(least, walk.ring.disorder);
    if (least == 0 || walk.pass == passes || walk.Recurs()) {
      if (kKeepsLast) {
        RunToTheEnd(tree, size, passes, walk, last);
      }
      return {least, walk.pass};
    }
    walk.Save();
  }
}

}  // namespace

ListScore ScoreList(const CompiledTree& tree, const TestList& list, int passes) {
  return Score<false>(tree, list, passes, nullptr);
}

ListScore ScoreList(const CompiledTree& tree, const TestList& list, int passes, PassState* last) {
  return Score<true>(tree, list, passes, last);
}
