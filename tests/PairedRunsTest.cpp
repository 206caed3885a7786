#include "report/PairedRuns.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "StudySupport.h"

namespace study {
namespace {

// Each seed's bests per generation, the seeds in the list's order.
SetupBests BestsOf(const std::vector<std::vector<int>>& runs) {
  SetupBests bests(runs.size(), static_cast<int>(runs[0].size()) - 1);
  // Added last seed first: the place, not the order, pairs the runs.
  for (std::size_t place = runs.size(); place-- > 0;) {
    bests.Add(place, RunOfBests(static_cast<unsigned>(place + 1), runs[place]));
  }
  return bests;
}

TEST(PairedRunsTest, SolvedByCountsAScoreOfZeroAtOrBeforeTheGeneration) {
  const SetupBests bests = BestsOf({{5, 0, 3}, {4, 4, 4}, {0, 2, 2}});
  EXPECT_EQ(bests.Seeds(), 3U);
  EXPECT_EQ(bests.Generations(), 2);
  EXPECT_FALSE(bests.SolvedBy(0, 0));
  EXPECT_TRUE(bests.SolvedBy(0, 1));
  EXPECT_TRUE(bests.SolvedBy(0, 2)) << "a later score above 0 does not undo it";
  EXPECT_FALSE(bests.SolvedBy(1, 2));
  EXPECT_TRUE(bests.SolvedBy(2, 0));
  EXPECT_EQ(bests.Best(0, 2), 3);
  EXPECT_EQ(bests.Best(2, 1), 2);
}

struct PairedCase {
  const char* what;
  std::vector<std::vector<int>> setup;
  int setup_generation;
  std::vector<std::vector<int>> control;
  int control_generation;
  std::int64_t solved_only;
  std::int64_t control_only;
  double p_solved;
  double p_best;
};

// The p-values are worked by hand from the definitions (and checked with
// Python's math.erfc for the normal tail): McNemar with b = 1, c = 5 is
// 2 (C(6,0) + C(6,1)) / 2^6 = 0.21875; Wilcoxon on the differences
// 0, 2, -2, 3, 5 drops the zero, ranks |d| as 1.5, 1.5, 3, 4, so W+ = 8.5
// against a mean of 5, sigma^2 = 4*5*9/24 - (2^3 - 2)/48 = 7.375, and
// p = erfc(((8.5 - 5) - 0.5) / sqrt(7.375) / sqrt(2)) = 0.26929413671973673.
TEST(PairedRunsTest, TestsPairTheRunsOfEachSeed) {
  const PairedCase cases[] = {
      {"signed ranks with a tie and a zero, nothing solved",
       {{50, 10}, {50, 12}, {50, 8}, {50, 13}, {50, 15}},
       1,
       {{50, 10}, {50, 10}, {50, 10}, {50, 10}, {50, 10}},
       1,
       0,
       0,
       1.0,
       0.26929413671973673},
      {"one seed solved by the setup alone, five by the control alone, no score apart",
       {{0, 9}, {50, 9}, {50, 9}, {50, 9}, {50, 9}, {50, 9}},
       1,
       {{50, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}},
       1,
       1,
       5,
       0.21875,
       1.0},
      {"one seed, the setup early against the control late: one difference, z = 0",
       {{3, 0}},
       0,
       {{7, 5}},
       1,
       0,
       0,
       1.0,
       1.0},
      {"every seed solved by both: no discordant pair",
       {{0, 0}, {3, 0}},
       1,
       {{0, 4}, {0, 0}},
       1,
       0,
       0,
       1.0,
       1.0},
  };
  for (const PairedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PairedTests tests =
        TestPaired(BestsOf(c.setup), c.setup_generation, BestsOf(c.control), c.control_generation);
    EXPECT_EQ(tests.solved_only, c.solved_only);
    EXPECT_EQ(tests.control_only, c.control_only);
    EXPECT_NEAR(tests.p_solved, c.p_solved, 1e-12);
    EXPECT_NEAR(tests.p_best, c.p_best, 1e-12);
  }
}

}  // namespace
}  // namespace study
