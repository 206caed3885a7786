#include "record/Generality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CompiledTree.h"
#include "Evolution.h"
#include "Program.h"
#include "ScriptedRand.h"
#include "TestSupport.h"

namespace study {
namespace {

// The sorter below: on the last position it wraps to the first; elsewhere it
// steps right over an ascending pair and swaps a descending one, so one
// sweep across the list is one round of bubble sort.
constexpr const char* kBubbleSorter = "IAE(MR,IBR(MR,SR))";

TreePtr Parse(const std::string& text, std::size_t& pos, int depth) {
  static const std::pair<const char*, Nodes> kKinds[] = {
      {"IBR", IBR}, {"IBL", IBL}, {"PROC2", PROC2}, {"IAE", IAE},
      {"MR", MR},   {"ML", ML},   {"SR", SR},
  };
  for (const auto& [name, kind] : kKinds) {
    const std::string word = name;
    if (text.compare(pos, word.size(), word) != 0) {
      continue;
    }
    pos += word.size();
    // An inner node grows random leaves, which the parsed children replace.
    scripted_rand::Always(4);
    TreePtr node = std::make_unique<TreeNode>(kind, depth);
    for (TreeNode*& child : node->Children) {
      ++pos;  // the '(' or ',' before the child
      delete child;
      child = Parse(text, pos, depth + 1).release();
    }
    pos += node->Children.empty() ? 0 : 1;  // the ')'
    return node;
  }
  ADD_FAILURE() << "no kind at " << pos << " in " << text;
  return std::make_unique<TreeNode>(MR, depth);
}

// The tree that a shape text such as "PROC2(SR,MR)" describes.
TreePtr Tree(const std::string& shape) {
  std::size_t pos = 0;
  TreePtr tree = Parse(shape, pos, 0);
  EXPECT_EQ(Shape(tree.get()), shape);
  return tree;
}

long long Factorial(int n) { return n <= 1 ? 1 : n * Factorial(n - 1); }

bool IsPermutation(const std::vector<int>& list) {
  std::vector<int> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != static_cast<int>(i)) {
      return false;
    }
  }
  return true;
}

bool Ascending(const std::vector<int>& list) { return std::is_sorted(list.begin(), list.end()); }

std::vector<int> Descending(int length) {
  std::vector<int> list(length);
  for (int i = 0; i < length; ++i) {
    list[i] = length - 1 - i;
  }
  return list;
}

// The passes that kBubbleSorter needs until its list is first ascending:
// each step right costs a pass, each swap one more, and each wrap from the
// last position one. A list that starts sorted is sorted again by the first
// step. Worked out by hand this gives (s - 1)L + I + p, s being the rounds of
// bubble sort, I the inversions and p the position of the final swap; the
// worst list of length L is the descending one, with L(3L - 5)/2 passes:
// 99 for 9 elements, 125 for 10.
int BubblePasses(std::vector<int> list) {
  if (Ascending(list)) {
    return 1;
  }
  int passes = 0;
  for (;;) {
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      if (list[i] > list[i + 1]) {
        std::swap(list[i], list[i + 1]);
        ++passes;
        if (Ascending(list)) {
          return passes;
        }
      }
      ++passes;
    }
    ++passes;
  }
}

// For each length, how many of `suite`'s lists satisfy `expected`.
template <typename Predicate>
GeneralityCounts CountLists(const GeneralitySuite& suite, Predicate expected) {
  GeneralityCounts counts{};
  const GeneralityCounts totals = suite.Totals();
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    for (int i = 0; i < totals[GeneralityIndex(length)]; ++i) {
      counts[GeneralityIndex(length)] += expected(suite.List(length, i)) ? 1 : 0;
    }
  }
  return counts;
}

class GeneralityTest : public testing::Test {
 protected:
  // Built once: it is the suite of every study at the default N.
  static const GeneralitySuite& Suite() {
    static const GeneralitySuite suite(1000);
    return suite;
  }

  // Both checks give `sorts` on `list`.
  static void ExpectSorts(const TreeNode* root, const std::vector<int>& list, bool sorts) {
    EXPECT_EQ(SortsNaive(root, list), sorts) << testing::PrintToString(list);
    EXPECT_EQ(Sorts(root, list), sorts) << testing::PrintToString(list);
  }
};

TEST_F(GeneralityTest, TreesWithoutSwapsSortOnlySortedLists) {
  for (const char* shape :
       {"MR", "ML", "PROC2(MR,ML)", "IBR(MR,ML)", "IAE(ML,IBL(MR,PROC2(ML,ML)))"}) {
    SCOPED_TRACE(shape);
    const TreePtr tree = Tree(shape);
    const GeneralityCounts counts = Suite().Measure(tree.get());
    EXPECT_EQ(counts, CountLists(Suite(), Ascending));
    for (int length = kMinGeneralityLength; length <= 6; ++length) {
      EXPECT_EQ(counts[GeneralityIndex(length)], 1) << "the one sorted permutation of " << length;
    }
    ExpectSorts(tree.get(), {0, 1, 2}, true);
    ExpectSorts(tree.get(), {0, 2, 1}, false);
  }
}

TEST_F(GeneralityTest, BubbleSorterSortsEveryListItsPassesAllow) {
  const TreePtr sorter = Tree(kBubbleSorter);
  const GeneralityCounts counts = Suite().Measure(sorter.get());
  const GeneralityCounts totals = Suite().Totals();
  for (int length = kMinGeneralityLength; length <= 9; ++length) {
    EXPECT_EQ(counts[GeneralityIndex(length)], totals[GeneralityIndex(length)])
        << "length " << length;
  }
  EXPECT_EQ(counts, CountLists(Suite(), [](const std::vector<int>& list) {
              return BubblePasses(list) <= 100;
            }));
  EXPECT_LT(counts[GeneralityIndex(10)], totals[GeneralityIndex(10)]);
}

TEST_F(GeneralityTest, BubbleSorterAtThePassLimit) {
  const TreePtr sorter = Tree(kBubbleSorter);
  // With 0 last there are 9 rounds and the final swap is at position 0, so
  // (9 - 1) * 10 + I passes: I = 20 needs exactly 100 and I = 21 needs 101.
  const struct {
    std::vector<int> list;
    bool sorts;
  } cases[] = {
      {Descending(9), true},                    // 99 passes
      {{5, 4, 3, 2, 1, 6, 7, 9, 8, 0}, true},   // 100 passes
      {{5, 4, 3, 2, 1, 6, 9, 7, 8, 0}, false},  // 101 passes
      {Descending(10), false},                  // 125 passes
  };
  for (const auto& c : cases) {
    ExpectSorts(sorter.get(), c.list, c.sorts);
  }
}

TEST_F(GeneralityTest, AListSortedOnlyInPassingStillCounts) {
  // A lone swap exchanges the first two elements on every pass, so the lists
  // it sorts are the sorted one and the one with its first two exchanged,
  // and after the 100th pass both are back where they started.
  const TreePtr swap = Tree("SR");
  const auto first_two_apart = [](const std::vector<int>& list) {
    std::vector<int> exchanged = list;
    std::swap(exchanged[0], exchanged[1]);
    return Ascending(list) || Ascending(exchanged);
  };
  const GeneralityCounts counts = Suite().Measure(swap.get());
  EXPECT_EQ(counts, CountLists(Suite(), first_two_apart));
  EXPECT_EQ(counts[GeneralityIndex(2)], 2);
  EXPECT_EQ(counts[GeneralityIndex(6)], 2);

  const std::vector<int> list = {1, 0, 2, 3};
  ExpectSorts(swap.get(), list, true);
  State state(0, list);
  for (int pass = 0; pass < 100; ++pass) {
    Program::ReadNode(swap.get(), state);
  }
  EXPECT_EQ(state.list, list);
}

TEST_F(GeneralityTest, TheStartingListDoesNotCount) {
  // Bubble sort towards descending order: its first pass swaps the first
  // two elements of a sorted list, and every later swap only adds disorder,
  // so no list is ever ascending after a pass.
  const TreePtr reverser = Tree("IAE(MR,IBR(SR,MR))");
  EXPECT_EQ(Suite().Measure(reverser.get()), GeneralityCounts{});
  ExpectSorts(reverser.get(), {0, 1}, false);
  ExpectSorts(reverser.get(), {0, 1, 2, 3, 4}, false);
}

// Trees as they come from generation, and from a short search, over lists of
// every length the fast check accepts: both checks must agree on each, which
// also holds the fast check's own interpreter to the engine's.
TEST(SortsTest, AgreesWithTheNaiveCheckOnRandomProgramsAndLists) {
  std::vector<TreePtr> trees;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    scripted_rand::Free(seed);
    trees.emplace_back(GenerateTreeNode(0, 3));
  }
  scripted_rand::Free(7);
  Evolution evolution(100);
  evolution.UpdatePopulation();
  evolution.UpdatePopulation();
  for (int i = 0; i < 100; ++i) {
    const Program program = evolution.TournamentSelect(1);
    trees.emplace_back(new TreeNode(*program.GetRoot()));
  }

  std::mt19937 engine(12345);
  int sorted = 0;
  int unsorted = 0;
  for (const TreePtr& tree : trees) {
    const SortCheck check(tree.get());
    for (int length = 1; length <= kMaxGeneralityLength; ++length) {
      std::vector<int> list(length);
      for (int i = 0; i < length; ++i) {
        list[i] = i;
      }
      for (int draw = 0; draw < 3; ++draw) {
        std::shuffle(list.begin(), list.end(), engine);
        const bool naive = SortsNaive(tree.get(), list);
        ASSERT_EQ(check.Sorts(list), naive)
            << Shape(tree.get()) << " on " << testing::PrintToString(list);
        ++(naive ? sorted : unsorted);
      }
    }
  }
  EXPECT_GT(sorted, 100);
  EXPECT_GT(unsorted, 100);
}

// PROC2(SR, MR) on 1,2,0, worked by hand: 2,1,0 after the first pass, then
// 2,0,1, then 1,0,2, and 0,1,2 after the fourth.
TEST(SortsTest, TheGivenPassesBoundTheCheck) {
  const TreePtr tree = TreeFromKinds({PROC2, SR, MR});
  const std::vector<int> list = {1, 2, 0};
  for (int passes = 1; passes <= 6; ++passes) {
    SCOPED_TRACE(passes);
    EXPECT_EQ(Sorts(tree.get(), list, passes), passes >= 4);
    EXPECT_EQ(SortsNaive(tree.get(), list, passes), passes >= 4);
  }
  EXPECT_TRUE(Sorts(tree.get(), list));
}

// The suite's counts under a number of passes are those of the naive check
// of every list with as many passes.
TEST(GeneralitySuiteTest, MeasuresWithinTheGivenPasses) {
  const GeneralitySuite suite(30);
  const TreePtr tree = TreeFromKinds({PROC2, SR, MR});
  for (const int passes : {1, 3, 4, 100}) {
    SCOPED_TRACE(passes);
    GeneralityCounts expected{};
    const GeneralityCounts totals = suite.Totals();
    for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
      for (int i = 0; i < totals[GeneralityIndex(length)]; ++i) {
        expected[GeneralityIndex(length)] +=
            SortsNaive(tree.get(), suite.List(length, i), passes) ? 1 : 0;
      }
    }
    EXPECT_EQ(suite.Measure(tree.get(), passes), expected);
    GeneralityCache cache(suite);
    EXPECT_EQ(cache.Measure(tree.get(), passes), expected);
  }
  EXPECT_NE(suite.Measure(tree.get(), 1), suite.Measure(tree.get(), 100));
}

std::vector<TreePtr> RandomTrees(int count, int max_depth) {
  std::vector<TreePtr> trees;
  trees.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    trees.emplace_back(GenerateTreeNode(0, max_depth));
  }
  return trees;
}

// One tree that runs those trees one after another.
TreePtr Sequence(std::vector<TreePtr>::const_iterator first,
                 std::vector<TreePtr>::const_iterator last) {
  std::vector<Nodes> kinds;
  for (auto tree = first; tree != last; ++tree) {
    if (tree + 1 != last) {
      kinds.push_back(PROC2);
    }
    const std::vector<Nodes> own = ShapeKinds(Shape(tree->get()));
    kinds.insert(kinds.end(), own.begin(), own.end());
  }
  return TreeFromKinds(kinds);
}

// A measurement takes sixteen lists at a time, each its own way through
// the tree; its counts are those of the one-list check of every list, for
// random trees small and large (a large one is measured a list at a time),
// evolved ones, and the bubble sorter, which needs more than a hundred
// passes for some lists of 12, under few passes and many (past the first
// hundred the lanes check for recurring states). Under the last tree some
// lists of 11 and 12 come back turned, the cursor turned with them, before
// they are sorted: a state that did not recur. N = 40 leaves a last batch
// of 8 lists; the exhaustive lengths have 2, 6 and 24.
TEST(GeneralitySuiteTest, MeasuresAsTheOneListCheckDoes) {
  scripted_rand::Free(11);
  std::vector<TreePtr> trees = RandomTrees(120, 4);
  const std::vector<TreePtr> parts = RandomTrees(300, 5);
  for (const auto& half : {parts.begin(), parts.begin() + 150}) {
    trees.push_back(Sequence(half, half + 150));
    ASSERT_GT(CompiledTree(trees.back().get()).StepCount(), 256U);
  }
  scripted_rand::Free(7);
  Evolution evolution(100);
  for (int generation = 0; generation < 3; ++generation) {
    evolution.UpdatePopulation();
  }
  for (int i = 0; i < 40; ++i) {
    trees.emplace_back(new TreeNode(*evolution.TournamentSelect(1).GetRoot()));
  }
  trees.push_back(Tree(kBubbleSorter));
  trees.push_back(Tree("IBL(PROC2(IBL(ML,SR),SR),MR)"));

  const GeneralitySuite suite(40);
  const GeneralityCounts totals = suite.Totals();
  int partly_sorted = 0;
  for (const TreePtr& tree : trees) {
    const SortCheck check(tree.get());
    for (const int passes : {1, 5, 100, 1000}) {
      const GeneralityCounts expected = CountLists(
          suite, [&](const std::vector<int>& list) { return check.Sorts(list, passes); });
      ASSERT_EQ(suite.Measure(tree.get(), passes), expected)
          << Shape(tree.get()) << " within " << passes;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        partly_sorted += expected[i] > 0 && expected[i] < totals[i] ? 1 : 0;
      }
    }
  }
  EXPECT_GT(partly_sorted, 200);
}

TEST(GeneralitySuiteTest, AllPermutationsInOrderUpToNThenNDrawn) {
  const struct {
    int lists_per_length;
    int length;
    bool all;
  } cases[] = {
      {2, 2, true}, {6, 3, true}, {120, 5, true}, {119, 5, false}, {720, 6, true}, {719, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "N " << c.lists_per_length << ", length " << c.length);
    const GeneralitySuite suite(c.lists_per_length);
    ASSERT_EQ(suite.Totals()[GeneralityIndex(c.length)], c.lists_per_length);
    bool in_order = true;
    for (int i = 0; i < c.lists_per_length; ++i) {
      const std::vector<int> list = suite.List(c.length, i);
      EXPECT_TRUE(IsPermutation(list)) << testing::PrintToString(list);
      in_order = in_order && (i == 0 ? Ascending(list) : suite.List(c.length, i - 1) < list);
    }
    // L! permutations in strictly increasing order from the sorted one are
    // all of them; drawn ones are in that order by chance 1 in L!.
    EXPECT_EQ(in_order, c.all);
  }
}

TEST(GeneralitySuiteTest, TotalsAreTheSmallerOfLFactorialAndN) {
  for (int lists_per_length : {0, 1, 119, 120, 1000, 5040}) {
    const GeneralitySuite suite(lists_per_length);
    for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
      EXPECT_EQ(suite.Totals()[GeneralityIndex(length)],
                std::min<long long>(Factorial(length), lists_per_length))
          << "N " << lists_per_length << ", length " << length;
    }
  }
}

TEST(GeneralitySuiteTest, WithoutListsEveryCountIsZero) {
  const GeneralitySuite suite(0);
  const TreePtr sorter = Tree(kBubbleSorter);
  EXPECT_EQ(suite.Totals(), GeneralityCounts{});
  EXPECT_EQ(suite.Measure(sorter.get()), GeneralityCounts{});
}

TEST(GeneralitySuiteTest, TheLargestNHoldsThatManyListsOfTheLongestLength) {
  EXPECT_EQ(GeneralitySuite(kMaxGeneralityLists).Totals()[GeneralityIndex(kMaxGeneralityLength)],
            kMaxGeneralityLists);
}

TEST(GeneralitySuiteTest, SuitesBuiltApartHoldTheSameLists) {
  const GeneralitySuite first(1000);
  const GeneralitySuite second(1000);
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    for (int i = 0; i < first.Totals()[GeneralityIndex(length)]; ++i) {
      ASSERT_EQ(first.List(length, i), second.List(length, i))
          << "length " << length << ", list " << i;
    }
  }
}

// Each length draws from its own generator, so a length whose lists change
// from drawn to enumerated leaves the other lengths' draws alone, and a
// larger N only draws more lists after the same first ones.
TEST(GeneralitySuiteTest, ALengthsDrawsDependOnlyOnItsOwnCount) {
  const struct {
    int smaller;
    int larger;
  } cases[] = {{119, 120}, {719, 720}, {1000, 3000}};
  for (const auto& c : cases) {
    const GeneralitySuite smaller(c.smaller);
    const GeneralitySuite larger(c.larger);
    for (int length = 7; length <= kMaxGeneralityLength; ++length) {
      for (int i = 0; i < c.smaller; ++i) {
        ASSERT_EQ(smaller.List(length, i), larger.List(length, i))
            << "N " << c.smaller << " and " << c.larger << ", length " << length << ", list " << i;
      }
    }
  }
}

// Every value lands in every position about equally often; a shuffle that
// skipped the element's own position or cut a draw short would show here.
TEST(GeneralitySuiteTest, DrawnListsSpreadEveryValueOverEveryPosition) {
  constexpr int kLists = 20000;
  const GeneralitySuite suite(kLists);
  for (int length = 8; length <= kMaxGeneralityLength; ++length) {
    std::vector<int> seen(static_cast<std::size_t>(length) * length);
    for (int i = 0; i < kLists; ++i) {
      const std::vector<int> list = suite.List(length, i);
      for (int position = 0; position < length; ++position) {
        ++seen[static_cast<std::size_t>(position) * length + list[position]];
      }
    }
    const double expected = static_cast<double>(kLists) / length;
    const double deviation = std::sqrt(expected * (1 - 1.0 / length));
    for (std::size_t cell = 0; cell < seen.size(); ++cell) {
      EXPECT_NEAR(seen[cell], expected, 6 * deviation)
          << "length " << length << ", position " << cell / length << ", value " << cell % length;
    }
  }
}

TEST(GeneralitySuiteTest, DrawsNothingFromTheRunsGenerator) {
  const TreePtr sorter = Tree(kBubbleSorter);
  scripted_rand::Script({});
  const GeneralitySuite suite(1000);
  suite.Measure(sorter.get());
  EXPECT_EQ(scripted_rand::Draws(), 0);
}

class GeneralityCacheTest : public testing::Test {
 protected:
  GeneralityCacheTest() : suite(100), cache(suite) {}

  // A tree of `moves` right moves in sequence: each makes other passes.
  static TreePtr Moves(int moves) {
    std::string shape = "MR";
    for (int i = 1; i < moves; ++i) {
      shape.insert(0, "PROC2(MR,").append(")");
    }
    return Tree(shape);
  }

  const TreePtr sorter = Tree(kBubbleSorter);
  const GeneralitySuite suite;
  GeneralityCache cache;
};

// Both children of the IAE are the sorter, so the test decides nothing and
// the tree makes the sorter's passes.
TEST_F(GeneralityCacheTest, MeasuresTreesThatMakeTheSamePassesOnce) {
  const std::string sorter_shape = kBubbleSorter;
  const TreePtr doubled = Tree("IAE(" + sorter_shape + "," + sorter_shape + ")");
  const TreePtr mover = Moves(1);
  EXPECT_EQ(cache.Measure(sorter.get()), suite.Measure(sorter.get()));
  EXPECT_EQ(cache.Measure(doubled.get()), suite.Measure(doubled.get()));
  EXPECT_EQ(cache.Measurements(), 1);
  EXPECT_EQ(cache.Measure(mover.get()), suite.Measure(mover.get()));
  EXPECT_EQ(cache.Measurements(), 2);
}

// Each measurement is the suite's within its own passes, and an entry
// serves only measurements within the same passes.
TEST_F(GeneralityCacheTest, KeepsTheMeasurementsOfEachNumberOfPassesApart) {
  const TreePtr tree = Tree("PROC2(SR,MR)");
  const struct {
    int passes;
    bool measured;
  } steps[] = {{1, true}, {100, true}, {1, false}, {4, true}, {100, false}};
  int measurements = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.passes);
    EXPECT_EQ(cache.Measure(tree.get(), step.passes), suite.Measure(tree.get(), step.passes));
    measurements += step.measured ? 1 : 0;
    EXPECT_EQ(cache.Measurements(), measurements);
  }
  EXPECT_NE(suite.Measure(tree.get(), 1), suite.Measure(tree.get(), 100));
}

TEST_F(GeneralityCacheTest, ForgetsTheOldestTreesWhenFull) {
  constexpr int kHeld = 8;
  std::vector<TreePtr> trees;
  std::size_t capacity = 0;
  for (int moves = 1; moves <= kHeld + 1; ++moves) {
    trees.push_back(Moves(moves));
    if (moves <= kHeld) {
      capacity += GeneralityCache::EntryCost(kPassesPerList, PassCodes(trees.back().get()));
    }
  }
  GeneralityCache full(suite, capacity);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kHeld; ++i) {
      full.Measure(trees[i].get());
    }
  }
  EXPECT_EQ(full.Measurements(), kHeld);
  // The newest is longer than the oldest, so it takes the place of two.
  const int newest = kHeld;
  full.Measure(trees[newest].get());
  const struct {
    int tree;
    bool measured;
  } steps[] = {{newest, false}, {2, false}, {0, true}, {1, true}, {newest, false}, {3, true}};
  int measurements = full.Measurements();
  for (const auto& step : steps) {
    SCOPED_TRACE("tree " + std::to_string(step.tree));
    const TreeNode* root = trees[step.tree].get();
    EXPECT_EQ(full.Measure(root), suite.Measure(root));
    measurements += step.measured ? 1 : 0;
    EXPECT_EQ(full.Measurements(), measurements);
  }
}

// A tree larger than the whole capacity is measured every time and evicts
// nothing.
TEST_F(GeneralityCacheTest, MeasuresATreeLargerThanTheCapacityWithoutKeepingIt) {
  const TreePtr large = Moves(4);
  GeneralityCache small(suite, GeneralityCache::EntryCost(kPassesPerList, PassCodes(sorter.get())));
  small.Measure(sorter.get());
  ASSERT_GT(GeneralityCache::EntryCost(kPassesPerList, PassCodes(large.get())),
            GeneralityCache::EntryCost(kPassesPerList, PassCodes(sorter.get())));
  EXPECT_EQ(small.Measure(large.get()), suite.Measure(large.get()));
  EXPECT_EQ(small.Measure(large.get()), suite.Measure(large.get()));
  EXPECT_EQ(small.Measure(sorter.get()), suite.Measure(sorter.get()));
  EXPECT_EQ(small.Measurements(), 3);
}

}  // namespace
}  // namespace study
