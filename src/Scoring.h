#ifndef QUORVANE_SCORING_H_
#define QUORVANE_SCORING_H_

#include <vector>

#include "CompiledTree.h"

// The fast form of a program's score on one test list, exactly the score
// that running every pass with `Program::UpdateState` and counting the
// disorder after each (`Evolution::CalculateFitness`) gives, without the
// work that cannot change it:
// - the disorder is counted once, and then kept up to date by each swap;
// - the passes stop once the disorder is 0, which nothing can lower;
// - the passes stop once a state (cursor and list) recurs: a pass depends on
//   that state alone, so every later pass repeats one already counted.
// The state that the last pass leaves, where it is wanted, comes from the
// same passes: once a state recurs the rest are periodic, and the last is
// the one as many passes into the cycle as its length leaves over.

// The longest list the fast form holds. A list of more elements is scored
// by the interpreter.
constexpr int kMaxScoredLength = 16;

// A list prepared for scoring: a permutation of 0 to n - 1, one byte an
// element, the unused bytes 0. Immutable once built.
class TestList {
 public:
  // REQUIRES: `list` is a permutation of 0 to n - 1, 1 <= n <=
  // kMaxScoredLength.
  explicit TestList(const std::vector<int>& list);
  // The same from `size` bytes. REQUIRES: as above.
  TestList(const unsigned char* list, int size);

  int Size() const { return size_; }
  // The number of out-of-order pairs, as `Evolution::EvaluateList` counts.
  int Disorder() const { return disorder_; }
  const unsigned char* Elements() const { return elements_; }

 private:
  unsigned char elements_[kMaxScoredLength];
  int size_;
  int disorder_;
};

// What scoring a tree on one list found.
struct ListScore {
  int least_disorder;  // the smallest disorder after a pass
  int passes_run;      // the passes it took to know it, 1 to the passes given
};

// The cursor and the list that a pass leaves; the bytes past the list's
// size are 0.
struct PassState {
  unsigned char elements[kMaxScoredLength];
  int cursor;
};

// The smallest disorder of `list` after any of the first `passes` passes of
// `tree`, the cursor starting at 0; the list before the first pass does not
// count. REQUIRES: `passes` >= 1.
ListScore ScoreList(const CompiledTree& tree, const TestList& list, int passes);
// The same, and in `*last` the state after the `passes`-th pass, as running
// every pass would leave it. `passes_run` is where the score was known, not
// the passes this took. REQUIRES: as above.
ListScore ScoreList(const CompiledTree& tree, const TestList& list, int passes, PassState* last);

#endif  // QUORVANE_SCORING_H_
