#include "Scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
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

// The state as the interpreter leaves it: every pass run from cursor 0.
State InterpretedState(const TreeNode* root, const std::vector<int>& list, int passes) {
  State state(0, list);
  for (int pass = 0; pass < passes; ++pass) {
    Program::ReadNode(root, state);
  }
  return state;
}

std::vector<int> ListOf(const PassState& state, int size) {
  return {state.elements, state.elements + size};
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

// Worked by hand. SR sorts 1 0 2 at the first pass and unsorts it at the
// second, so the score is known at once while the last state goes with the
// passes' parity. MR takes the cursor round the 5 places and back. IAE(ML,
// MR) moves the cursor from 0 to 1, then between 1 and 2 for ever: the start
// never recurs, and the cycle begins after a pass.
TEST(ScoreListTest, TheLastStateIsWhereTheLastPassLeavesTheCursorAndTheList) {
  const struct {
    std::vector<Nodes> tree;
    std::vector<int> list;
    int passes;
    int score;
    int cursor;
    std::vector<int> last;
  } cases[] = {
      {{SR}, {1, 0, 2}, 100, 0, 0, {1, 0, 2}},
      {{SR}, {1, 0, 2}, 99, 0, 0, {0, 1, 2}},
      {{SR}, {1, 0, 2}, 1, 0, 0, {0, 1, 2}},
      {{MR}, {3, 0, 4, 1, 2}, 2000, 5, 0, {3, 0, 4, 1, 2}},
      {{MR}, {3, 0, 4, 1, 2}, 103, 5, 3, {3, 0, 4, 1, 2}},
      {{IAE, ML, MR}, {2, 0, 1}, 100, 2, 2, {2, 0, 1}},
      {{IAE, ML, MR}, {2, 0, 1}, 99, 2, 1, {2, 0, 1}},
      {{IAE, ML, MR}, {2, 0, 1}, 1, 2, 1, {2, 0, 1}},
  };
  for (const auto& c : cases) {
    const TreePtr tree = TreeFromKinds(c.tree);
    SCOPED_TRACE(Shape(tree.get()) + ", " + std::to_string(c.passes) + " passes");
    PassState last{};
    const ListScore score = ScoreList(CompiledTree(tree.get()), TestList(c.list), c.passes, &last);
    EXPECT_EQ(score.least_disorder, c.score);
    EXPECT_EQ(last.cursor, c.cursor);
    EXPECT_EQ(ListOf(last, static_cast<int>(c.list.size())), c.last);
  }
}

// Random trees deep enough to wander (tails before their cycles, long
// cycles, sorts in passing), on random lists of every length the fast form
// holds, against the interpreter with every pass run: the score, and where
// the last state is asked for, the same score and the state the last pass
// leaves, whatever the pass count's remainder by a cycle's length.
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
      for (const int passes : {1, 2, 3, 37, 100, 999, 1000}) {
        const std::string where = Shape(tree.get()) + " on " + testing::PrintToString(list) + ", " +
                                  std::to_string(passes) + " passes";
        const ListScore score = ScoreList(compiled, TestList(list), passes);
        ASSERT_EQ(score.least_disorder, InterpretedScore(tree.get(), list, passes)) << where;
        ASSERT_LE(score.passes_run, passes);
        PassState last{};
        const ListScore with_last = ScoreList(compiled, TestList(list), passes, &last);
        ASSERT_EQ(with_last.least_disorder, score.least_disorder) << where;
        ASSERT_EQ(with_last.passes_run, score.passes_run) << where;
        const State state = InterpretedState(tree.get(), list, passes);
        ASSERT_EQ(last.cursor, state.location) << where;
        ASSERT_EQ(ListOf(last, length), state.list) << where;
      }
    }
  }
}

}  // namespace
