#include "report/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "StudySupport.h"

namespace study {
namespace {

// The worked cases of the one rule: position (n - 1) q, interpolated between
// its two neighbours.
TEST(StatisticsTest, QuantilesInterpolateBetweenOrderStatistics) {
  for (const WorkedQuantile& c : kWorkedQuantiles) {
    SCOPED_TRACE(testing::PrintToString(c.sample) + " q=" + std::to_string(c.q));
    EXPECT_DOUBLE_EQ(Quantile(c.sample, c.q), c.expected);
  }
}

// With p = 0 the interval is [0, z^2 / (n + z^2)]; with p = 1 it is
// [n / (n + z^2), 1].
TEST(StatisticsTest, WilsonIntervalAtTheEnds) {
  const double z2 = kZ95 * kZ95;
  const Interval none = WilsonInterval(0, 10);
  EXPECT_NEAR(none.low, 0, 1e-15);
  EXPECT_NEAR(none.high, z2 / (10 + z2), 1e-12);
  EXPECT_NEAR(none.high, 0.277533, 5e-7);
  const Interval all = WilsonInterval(10, 10);
  EXPECT_NEAR(all.low, 10 / (10 + z2), 1e-12);
  EXPECT_NEAR(all.high, 1, 1e-15);
}

// 5 of 10: centre 0.5; half width z sqrt(0.025 + z^2 / 400) / (1 + z^2 / 10),
// 1.96 * sqrt(0.0346037) / 1.384146 = 0.263407 to six places.
TEST(StatisticsTest, WilsonIntervalIsSymmetricAboutOneHalf) {
  const Interval half = WilsonInterval(5, 10);
  EXPECT_NEAR(half.low, 0.5 - 0.263407, 2e-6);
  EXPECT_NEAR(half.high, 0.5 + 0.263407, 2e-6);
  const Interval one = WilsonInterval(1, 4);
  const Interval three = WilsonInterval(3, 4);
  EXPECT_NEAR(one.low, 1 - three.high, 1e-12);
  EXPECT_NEAR(one.high, 1 - three.low, 1e-12);
}

struct RunsCase {
  int successes;
  int trials;
  long long runs;  // -1: none
};

TEST(StatisticsTest, RunsRequiredForNinetyNinePercent) {
  const RunsCase cases[] = {
      {0, 10, -1},   {10, 10, 1}, {5, 10, 7},  // 0.5^6 = 0.0156 > 0.01 >= 0.5^7 = 0.0078
      {9, 10, 2},                              // 0.1^2 = 0.01 exactly: two runs, not three
      {99, 100, 1},                            // 0.01^1 = 0.01 exactly
      {19, 20, 2},                             // 0.05^1 > 0.01 >= 0.05^2
      {1, 3, 12},                              // (2/3)^11 = 0.0116 > 0.01 >= (2/3)^12 = 0.0077
      {1, 100, 459},                           // 0.99^458 = 0.01004 > 0.01 >= 0.99^459 = 0.00994
  };
  for (const RunsCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.successes) + " of " + std::to_string(c.trials));
    const std::optional<std::int64_t> runs = RunsRequired(c.successes, c.trials);
    if (c.runs < 0) {
      EXPECT_FALSE(runs.has_value());
    } else {
      ASSERT_TRUE(runs.has_value());
      EXPECT_EQ(*runs, c.runs);
    }
  }
}

// ln(0.01) / ln(1 - p) is exactly 2 at p = 0.9 and exactly 6 at p = 1 -
// 0.1^(1/3), but in doubles the second comes out as 6.000000000000001.
TEST(StatisticsTest, RunsRequiredTakesAQuotientThatIsAnIntegerAsThatInteger) {
  EXPECT_FALSE(RunsRequiredAt(0).has_value());
  EXPECT_EQ(RunsRequiredAt(1), 1);
  EXPECT_EQ(RunsRequiredAt(0.99), 1);
  EXPECT_EQ(RunsRequiredAt(0.9), 2);
  EXPECT_EQ(RunsRequiredAt(1 - std::pow(0.1, 1.0 / 3)), 6);
  EXPECT_EQ(RunsRequiredAt(1 - std::pow(0.1, 1.0 / 3) - 1e-6), 7);
  EXPECT_EQ(RunsRequiredAt(1e-7), 46051700);  // the quotient is 46051699.557
  // The Wilson p_low of 1 success in 20100 runs. Its quotient, computed with
  // 60-digit decimals, is 524363.000495: just above an integer, yet too far
  // from it to count as one.
  EXPECT_EQ(RunsRequiredAt(8.782370150942027e-06), 524364);
}

struct EffortIntervalCase {
  int population;
  int generation;
  int successes;
  int trials;
  long long low;   // -1: none
  long long high;  // -1: none
};

// Reference values from a side calculation in Python with 50-digit decimals
// (Wilson limits, then R = ceil(ln 0.01 / ln(1 - p))); the R of each bound
// in the comments.
TEST(StatisticsTest, EffortIntervalComesFromTheWilsonLimits) {
  const EffortIntervalCase cases[] = {
      {10, 0, 0, 4, 70, -1},              // p_high 0.4899: R 7; p_low 0: no upper bound
      {600, 3, 0, 100, 295200, -1},       // p_high 0.0370: R 123
      {600, 0, 0, 1, 1800, -1},           // p_high 0.7935: R 3
      {10, 1, 1, 4, 80, 1980},            // R 4 and 99
      {600, 5, 1, 100, 298800, 9374400},  // small p: R 83 and 2604
      {600, 20, 9, 10, 25200, 75600},     // R 2 and 6
      {600, 3, 100, 100, 2400, 4800},     // p_high 1: R 1; p_low 0.9630: R 2
      {600, 0, 1, 1, 600, 12000},         // R 1 and 20
      // The largest study: past 32 bits; R 812927 and 26087981.
      {100000, 100000, 1, 1000000, 8129351292700000LL, 260882418798100000LL},
  };
  for (const EffortIntervalCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.successes) + " of " + std::to_string(c.trials));
    const EffortInterval interval =
        KozaEffortInterval(c.population, c.generation, c.successes, c.trials);
    EXPECT_EQ(interval.low.value_or(-1), c.low);
    EXPECT_EQ(interval.high.value_or(-1), c.high);
    const std::optional<std::int64_t> effort =
        KozaEffort(c.population, c.generation, c.successes, c.trials);
    if (effort) {
      EXPECT_LE(*interval.low, *effort);
      EXPECT_GE(*interval.high, *effort);
    }
  }
}

TEST(StatisticsTest, EffortCountsEveryProgramOfTheRequiredRuns) {
  EXPECT_EQ(KozaEffort(600, 0, 10, 10), 600);
  EXPECT_EQ(KozaEffort(600, 4, 5, 10), 600 * 5 * 7);
  EXPECT_EQ(KozaEffort(600, 20, 9, 10), 600 * 21 * 2);
  EXPECT_FALSE(KozaEffort(600, 20, 0, 10).has_value());
  // The largest study: 1e5 programs, 1e5 + 1 generations, one success in a
  // million runs, which needs 4,605,168 runs; past 32 bits.
  EXPECT_EQ(KozaEffort(100000, 100000, 1, 1000000), 100000LL * 100001LL * 4605168LL);
}

struct PairedCase {
  std::int64_t both, only_a, only_b, neither;
  double value, low, high;
};

// The references come from tests/data/paired_effects.py, plain Python of
// Newcombe's formulas (his method 10) on Wilson intervals computed there too.
TEST(StatisticsTest, PairedProportionDifferenceHasNewcombesHybridScoreInterval) {
  const PairedCase cases[] = {
      {36, 12, 2, 0, 0.2, 0.05692958400323869, 0.3404276029749407},
      {3, 4, 0, 1, 0.5, 0.10388843822696642, 0.7300787136255841},
      {10, 1, 6, 3, -0.25, -0.4561753708502192, -0.008200928394905438},
      // No discordant pair, every pair a success or every one a failure:
      // an empty margin makes phi 0, and the interval is symmetric.
      {5, 0, 0, 0, 0, -0.43448246478317487, 0.43448246478317487},
      {0, 0, 0, 5, 0, -0.43448246478317476, 0.43448246478317476},
      // Every pair A's alone: the upper limit stops at 1.
      {0, 3, 0, 0, 1, 0.20592328245977842, 1},
      // Every pair concordant, half of them successes: phi is 1 and the two
      // Wilson intervals are one symmetric interval, so the interval closes
      // to the point 0, where rounding leaves the sum under the root below 0.
      {1, 0, 0, 1, 0, 0, 0},
  };
  for (const PairedCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.both << " " << c.only_a << " " << c.only_b << " " << c.neither);
    const Estimate estimate = PairedProportionDifference(c.both, c.only_a, c.only_b, c.neither);
    EXPECT_NEAR(estimate.value, c.value, 1e-12);
    EXPECT_NEAR(estimate.interval.low, c.low, 1e-12);
    EXPECT_NEAR(estimate.interval.high, c.high, 1e-12);
    const Estimate swapped = PairedProportionDifference(c.both, c.only_b, c.only_a, c.neither);
    EXPECT_NEAR(swapped.interval.low, -c.high, 1e-12) << "B against A mirrors it";
    EXPECT_NEAR(swapped.interval.high, -c.low, 1e-12);
  }
}

}  // namespace
}  // namespace study
