#include "Scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "CompiledTree.h"
#include "Evolution.h"
#include "Program.h"
#include "ScriptedRand.h"
#include "TestSupport.h"
#include "TreeNode.h"

namespace {

// The score as the interpreter gives it: every pass run, the disorder
// recounted after each.
int InterpretedScore(const TreeNode* root, const std::vector<int>& list, int passes) {
  State state(0, list);
  int least = Evolution::EvaluateList(list) + 1000;
  for (int pass = 0; pass < passes; ++pass) {
    Program::ReadNode(root, state);
    least = std::min(least, Evolution::EvaluateList(state.list));
  }
  return least;
}

std::vector<std::vector<int>> Permutations(int length) {
  std::vector<int> list(length);
  std::iota(list.begin(), list.end(), 0);
  std::vector<std::vector<int>> all;
  do {
    all.push_back(list);
  } while (std::next_permutation(list.begin(), list.end()));
  return all;
}

// Checked against a recount of the whole list, for every swap the ring
// allows on every permutation of up to 7 elements.
TEST(SwapChangeTest, EverySwapChangesTheDisorderByWhatARecountFinds) {
  for (int length = 1; length <= 7; ++length) {
    for (const std::vector<int>& list : Permutations(length)) {
      for (int here = 0; here < length; ++here) {
        const int right = here + 1 < length ? here + 1 : 0;
        std::vector<int> swapped = list;
        std::swap(swapped[here], swapped[right]);
        const TestList bytes(list);
        ASSERT_EQ(SwapChange(bytes.Elements(), here, right),
                  Evolution::EvaluateList(swapped) - Evolution::EvaluateList(list))
            << testing::PrintToString(list) << " at " << here;
      }
    }
  }
}

// Worked by hand: the last and the first element change places across the
// middle ones, and each middle value between theirs turns two more pairs.
TEST(SwapChangeTest, TheRingSwapCountsTheMiddleValuesBetweenTheEnds) {
  const struct {
    std::vector<int> list;
    int change;
  } cases[] = {
      {{4, 1, 2, 3, 0}, -7},  // all three middle values between 0 and 4: sorted after
      {{0, 1, 2, 3, 4}, 7},   // and back
      {{3, 1, 4, 0, 2}, -1},  // none between 2 and 3
      {{1, 0}, -1},           // two elements: their one pair
      {{9, 3, 0, 11, 5, 1, 7, 10, 2, 6, 8, 4}, -9},  // 5, 7, 6 and 8 between 4 and 9
  };
  for (const auto& c : cases) {
    const int last = static_cast<int>(c.list.size()) - 1;
    EXPECT_EQ(SwapChange(TestList(c.list).Elements(), last, 0), c.change)
        << testing::PrintToString(c.list);
  }
}

TEST(ScoreListTest, AListSortedByTheFirstPassEndsThePassesThere) {
  const TreePtr swap = TreeFromKinds({SR});
  const ListScore score = ScoreList(CompiledTree(swap.get()), TestList({1, 0}), 100);
  EXPECT_EQ(score.least_disorder, 0);
  EXPECT_EQ(score.passes_run, 1);
}

// PROC2(MR, ML) leaves every state as it found it.
TEST(ScoreListTest, AStateThatRecursAfterTheFirstPassEndsThePasses) {
  const TreePtr still = TreeFromKinds({PROC2, MR, ML});
  const ListScore score = ScoreList(CompiledTree(still.get()), TestList({1, 0, 2}), 100);
  EXPECT_EQ(score.least_disorder, 1);
  EXPECT_EQ(score.passes_run, 1);
}

// MR comes back to the start every 5 passes on 5 elements; the check finds
// the cycle within three times its length, long before the passes run out.
TEST(ScoreListTest, ACycleOfManyPassesEndsThePassesWithinThreeTimesItsLength) {
  const TreePtr mover = TreeFromKinds({MR});
  const std::vector<int> list = {3, 0, 4, 1, 2};
  for (const int passes : {2000, 100, 7}) {
    const ListScore score = ScoreList(CompiledTree(mover.get()), TestList(list), passes);
    EXPECT_EQ(score.least_disorder, InterpretedScore(mover.get(), list, passes));
    EXPECT_GT(score.passes_run, 5);
    EXPECT_LE(score.passes_run, std::min(passes, 3 * 5));
  }
}

// Random trees deep enough to wander (tails before their cycles, long
// cycles, sorts in passing), on random lists of every length the fast form
// holds, against the interpreter with every pass run.
TEST(ScoreListTest, ScoresAsTheInterpreterOnRandomTreesListsAndPassCounts) {
  std::mt19937 lists(7);
  scripted_rand::Free(11);
  for (int t = 0; t < 300; ++t) {
    const TreePtr tree(GenerateTreeNode(0, 6, {6}));
    const CompiledTree compiled(tree.get());
    for (int length = 1; length <= kMaxScoredLength; ++length) {
      std::vector<int> list(length);
      std::iota(list.begin(), list.end(), 0);
      std::shuffle(list.begin(), list.end(), lists);
      for (const int passes : {1, 2, 3, 100, 1000}) {
        const ListScore score = ScoreList(compiled, TestList(list), passes);
        ASSERT_EQ(score.least_disorder, InterpretedScore(tree.get(), list, passes))
            << Shape(tree.get()) << " on " << testing::PrintToString(list) << ", " << passes
            << " passes";
        ASSERT_LE(score.passes_run, passes);
      }
    }
  }
}

}  // namespace
