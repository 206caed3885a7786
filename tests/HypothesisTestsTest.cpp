#include "report/HypothesisTests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace study {
namespace {

// How many runs had each score, by score, as a case writes it.
using ScoreCounts = std::map<int, std::int64_t>;

// The scores `scores` counts, each added as many times as its count.
ValueCounts Counted(const ScoreCounts& scores) {
  ValueCounts counts;
  for (const auto& [score, runs] : scores) {
    for (std::int64_t i = 0; i < runs; ++i) {
      counts.Add(score);
    }
  }
  return counts;
}

struct FisherCase {
  std::int64_t successes_a, trials_a, successes_b, trials_b;
  double p;
};

// The first cases are worked by hand; the rest are from a side calculation
// in Python with exact fractions of binomial coefficients.
TEST(HypothesisTestsTest, FisherSumsTheTablesNoMoreLikelyThanTheObservedOne) {
  const FisherCase cases[] = {
      // Margins 3 and 3 of 6: tables x = 0..3 weigh 1, 9, 9, 1 of 20.
      {3, 3, 0, 3, 0.1},
      {0, 3, 3, 3, 0.1},
      // 4 and 4 of 8: weights 1, 16, 36, 16, 1 of 70; x = 3 ties x = 1.
      {3, 4, 1, 4, 34.0 / 70},
      // All succeed, or none does: one table only.
      {10, 10, 10, 10, 1},
      {0, 5, 0, 7, 1},
      {1, 1, 0, 1, 1},
      {1, 10, 0, 10, 1},
      {7, 12, 2, 10, 0.09907120743034056},
      {190, 200, 170, 200, 0.001284932759445199},
      {200, 200, 193, 200, 0.014812962642872846},
      {45, 100, 44, 100, 1},
      {80, 200, 47, 200, 0.0005607878673271087},
      // More successes in all (15) than A has trials (10): A's successes
      // range from 0, as B's 20 trials could hold all 15, not from 15 - 10.
      // Computed independently, as the others.
      {10, 10, 5, 20, 0.0001999000499750125},
  };
  for (const FisherCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.successes_a) + "/" + std::to_string(c.trials_a) + " against " +
                 std::to_string(c.successes_b) + "/" + std::to_string(c.trials_b));
    EXPECT_NEAR(FisherExactTest(c.successes_a, c.trials_a, c.successes_b, c.trials_b), c.p,
                c.p * 1e-9);
    EXPECT_NEAR(FisherExactTest(c.successes_b, c.trials_b, c.successes_a, c.trials_a), c.p,
                c.p * 1e-9)
        << "the test is symmetric in the two sets";
  }
}

TEST(HypothesisTestsTest, FisherStaysFiniteForTheLargestStudies) {
  const double p = FisherExactTest(999999, 1000000, 1000000, 1000000);
  EXPECT_GT(p, 0);
  EXPECT_LE(p, 1);
  EXPECT_EQ(FisherExactTest(500000, 1000000, 500000, 1000000), 1);
  EXPECT_LT(FisherExactTest(400000, 1000000, 600000, 1000000), 1e-300);
}

struct RankCase {
  ScoreCounts a;
  ScoreCounts b;
  double p;    // Mann-Whitney, two-sided
  double a12;  // the chance that A scores lower, a tie as half
};

// From a side calculation in Python: U from the midranks of the expanded
// samples with exact fractions, the tie term from the group sizes, then
// erfc; A12 by comparing every pair. Most best scores are 0, as in a study.
TEST(HypothesisTestsTest, MannWhitneyAndA12FollowFromTheScoreCountsWithHeavyTies) {
  const RankCase cases[] = {
      {{{0, 180}, {2, 10}, {5, 6}, {9, 4}},
       {{0, 150}, {1, 20}, {3, 20}, {7, 10}},
       0.00018674863437990864,
       1143.0 / 2000},
      {{{0, 195}, {3, 3}, {12, 2}},
       {{0, 170}, {2, 12}, {6, 10}, {20, 8}},
       1.0686097780580139e-05,
       4499.0 / 8000},
      {{{0, 198}, {4, 2}}, {{0, 200}}, 0.15781776046681126, 99.0 / 200},
      {{{0, 3}, {1, 1}}, {{0, 1}, {2, 3}}, 0.11384629800665812, 27.0 / 32},
      {{{0, 2}}, {{0, 1}, {1, 1}}, 0.6170750774519738, 0.75},
      // |U - n1 n2 / 2| = 0: the corrected z is below 0, and p stops at 1.
      {{{1, 1}, {3, 1}}, {{2, 2}}, 1, 0.5},
      // Every score the same: sigma = 0.
      {{{5, 4}}, {{5, 7}}, 1, 0.5},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " against " + testing::PrintToString(c.b));
    const ValueCounts a = Counted(c.a);
    const ValueCounts b = Counted(c.b);
    EXPECT_NEAR(MannWhitneyTest(a, b), c.p, c.p * 1e-9);
    EXPECT_NEAR(MannWhitneyTest(b, a), c.p, c.p * 1e-9);
    EXPECT_DOUBLE_EQ(VarghaDelaneyLower(a, b), c.a12);
    EXPECT_DOUBLE_EQ(VarghaDelaneyLower(b, a), 1 - c.a12);
  }
}

ScoreCounts Once(const std::vector<int>& scores) {
  ScoreCounts counts;
  for (const int score : scores) {
    counts[score] = 1;
  }
  return counts;
}

std::vector<int> Stepped(int first, int last, int step) {
  std::vector<int> values;
  for (int value = first; value <= last; value += step) {
    values.push_back(value);
  }
  return values;
}

// Without ties and with at most 50 runs a side the test is exact. The
// values were computed independently in Python with exact integers: by
// enumerating every placing of A's runs among all the runs for the small
// samples, and from the Gaussian binomial coefficient's product formula for
// 50 a side; with 51 runs on one side the normal approximation holds, its
// value from erfc.
TEST(HypothesisTestsTest, MannWhitneyIsExactWithoutTiesUpToFiftyRunsASide) {
  std::vector<int> evens = Stepped(0, 98, 2);
  std::vector<int> evens_and_more = evens;
  evens_and_more.push_back(200);
  const struct {
    std::vector<int> a;
    std::vector<int> b;
    double p;
  } cases[] = {
      {{1}, {2}, 1},
      // U = 0 of 4: 1 order in 6 at either end, p = 2 / 6.
      {{0, 1}, {2, 3}, 1.0 / 3},
      {{5, 9, 12}, {1, 2, 3, 4}, 2.0 / 35},
      {{0, 3, 4, 8, 10}, {1, 2, 6, 7, 9, 11, 12}, 35.0 / 66},
      {evens, Stepped(21, 119, 2), 0.0010550164711136758},
      {evens_and_more, Stepped(21, 119, 2), 0.002534412444714582},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " against " + testing::PrintToString(c.b));
    const ValueCounts a = Counted(Once(c.a));
    const ValueCounts b = Counted(Once(c.b));
    EXPECT_NEAR(MannWhitneyTest(a, b), c.p, c.p * 1e-9);
    EXPECT_NEAR(MannWhitneyTest(b, a), c.p, c.p * 1e-9);
  }
}

TEST(HypothesisTestsTest, TwoEqualSamplesShowNoDifference) {
  const ValueCounts same = Counted({{0, 10}, {1, 5}, {7, 2}});
  EXPECT_EQ(MannWhitneyTest(same, same), 1);
  EXPECT_EQ(VarghaDelaneyLower(same, same), 0.5);
}

struct HolmCase {
  std::vector<double> p;
  std::vector<double> adjusted;
};

TEST(HypothesisTestsTest, HolmScalesTheSortedValuesAndKeepsTheirOrder) {
  const HolmCase cases[] = {
      // Sorted 0.005, 0.01, 0.03, 0.04 times 4, 3, 2, 1: 0.02, 0.03, 0.06,
      // then 0.04 raised to the 0.06 before it.
      {{0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
      {{0.5, 0.6}, {1, 1}},
      // Equal values get equal adjustments: 0.04 raised to the first's 0.06.
      {{0.02, 0.5, 0.02}, {0.06, 0.5, 0.06}},
      {{1, 1, 1}, {1, 1, 1}},
      {{0.2}, {0.2}},
      {{}, {}},
  };
  for (const HolmCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.p));
    const std::vector<double> adjusted = HolmAdjust(c.p);
    ASSERT_EQ(adjusted.size(), c.adjusted.size());
    for (std::size_t i = 0; i < adjusted.size(); ++i) {
      EXPECT_DOUBLE_EQ(adjusted[i], c.adjusted[i]) << i;
    }
  }
}

struct McNemarCase {
  std::int64_t only_a, only_b;
  double p;
};

// The first cases are worked by hand; the rest were computed independently
// in Python with exact integer sums of binomial coefficients, divided by
// 2^n with correct rounding.
TEST(HypothesisTestsTest, McNemarDoublesTheBinomialTailOfTheDiscordantPairs) {
  const McNemarCase cases[] = {
      {0, 0, 1},         // no discordant pair: nothing to test
      {0, 1, 1},         // one discordant pair: 2 C(1, 0) / 2 = 1
      {0, 5, 0.0625},    // 2 / 2^5
      {1, 5, 0.21875},   // 2 (1 + 6) / 2^6
      {2, 8, 0.109375},  // 2 (1 + 10 + 45) / 2^10
      {3, 3, 1},         // b = c: the tail holds more than half of 2^n, and p stops at 1
      {17, 17, 1},       // b = c again
      {12, 30, 0.007915897334896727},
      {40, 75, 0.0014129574986076687},
      {100, 160, 0.00023894190306814023},
      {480, 520, 0.21744829320414094},
      {4900, 5100, 0.04658552770494739},
  };
  for (const McNemarCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.only_a) + " against " + std::to_string(c.only_b));
    EXPECT_NEAR(McNemarExactTest(c.only_a, c.only_b), c.p, c.p * 1e-12);
    EXPECT_NEAR(McNemarExactTest(c.only_b, c.only_a), c.p, c.p * 1e-12)
        << "the test is symmetric in the two setups";
  }
}

// Computed independently in Python with exact integer sums of binomial
// coefficients, stopped once the rest was provably below 2^-120 of the sum.
TEST(HypothesisTestsTest, McNemarStaysAccurateForAMillionDiscordantPairs) {
  EXPECT_NEAR(McNemarExactTest(499000, 501000), 0.04560829986538208, 0.04560829986538208 * 1e-9);
  EXPECT_NEAR(McNemarExactTest(490000, 510000), 5.5443632876992246e-89,
              5.5443632876992246e-89 * 1e-9);
  EXPECT_EQ(McNemarExactTest(500000, 500000), 1);
  // 2^-999999 is below the smallest double.
  const double none_alike = McNemarExactTest(0, 1000000);
  EXPECT_GE(none_alike, 0);
  EXPECT_LT(none_alike, 1e-300);
}

struct WilcoxonCase {
  std::vector<std::int64_t> differences;
  double p;
};

// The case's p, and the same with the two setups swapped: every difference
// negated.
void ExpectWilcoxonBothWays(const WilcoxonCase& c) {
  EXPECT_NEAR(WilcoxonSignedRankTest(c.differences), c.p, c.p * 1e-9);
  std::vector<std::int64_t> negated;
  for (const std::int64_t d : c.differences) {
    negated.push_back(-d);
  }
  EXPECT_NEAR(WilcoxonSignedRankTest(negated), c.p, c.p * 1e-9)
      << "swapping the two setups leaves p unchanged";
}

// W is the rank sum of the positive differences after the zeros are
// dropped. The values were computed independently in Python from midranks
// in exact fractions and the tie term of the group sizes, then erfc; the
// comments work W and sigma^2 by hand where that is short.
TEST(HypothesisTestsTest, WilcoxonRanksTheNonzeroDifferencesWithMeanRanksForTies) {
  const WilcoxonCase cases[] = {
      // Five left; the three 2s share rank 3, W = 3 + 3 + 5 = 11 against
      // 7.5, sigma^2 = 5 6 11 / 24 - (27 - 3) / 48 = 13.25.
      {{0, 0, 2, -2, 2, 5, -1, 0}, 0.4098467293684632},
      // All tied: every rank 3, W = 15 against 7.5, sigma^2 = 13.75 - 2.5.
      {{3, 3, 3, 3, 3}, 0.03688842570704988},
      // One difference: |W - 0.5| = 0.5, so the corrected z is 0.
      {{4}, 1},
      {{-4}, 1},
      // W equals its mean.
      {{1, -1}, 1},
      {{2, -2, 2, -2}, 1},
      // Nothing left once the zeros are dropped.
      {{0, 0, 0}, 1},
      {{}, 1},
      // The continuity correction matters: without it p would be 0.0498.
      {{4, 5, 6, 6, -4, 3, 6}, 0.06063244747062041},
      {{0, 1, 0, 2, 3, -1, 0, 4, 5, 2, -3, 6, 1, 0, 7, 2}, 0.02243843304220802},
      {{-6, 0, -3, -3, 1, -10, -2, 0, -4, -1, -2, 5, -3, 0, -8, -1, 2, -5, 0, -2},
       0.01373951435690574},
  };
  for (const WilcoxonCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.differences));
    ExpectWilcoxonBothWays(c);
    const std::vector<std::int64_t> reversed(c.differences.rbegin(), c.differences.rend());
    EXPECT_NEAR(WilcoxonSignedRankTest(reversed), c.p, c.p * 1e-9)
        << "the order of the seeds does not matter";
  }
}

// Without ties and with at most 50 nonzero differences the test is exact.
// The values were computed independently in Python with exact integers: by
// enumerating all 2^n sign patterns up to n = 16, and from the coefficients
// of (1 + q)(1 + q^2)...(1 + q^n) for n = 50; past 50, or with a tie, the
// normal approximation holds, its value from erfc as above.
TEST(HypothesisTestsTest, WilcoxonIsExactWithoutTiesUpToFiftyDifferences) {
  std::vector<std::int64_t> fifty = {29,  17, 4,  34, 7,  -28, 46, 20,  -14, 24, -18, 25,  6,
                                     -49, 1,  12, 13, 26, 15,  19, 38,  -44, 31, 2,   -48, 39,
                                     35,  16, 9,  41, 42, 40,  30, -43, -23, 45, -21, -37, 36,
                                     50,  3,  47, 32, 10, 22,  11, 27,  33,  8,  5};
  std::vector<std::int64_t> fifty_one = fifty;
  fifty_one.push_back(-51);
  const WilcoxonCase cases[] = {
      // W = 3 of at most 3: 1 pattern in 4 reaches it, p = 2 / 4, where the
      // approximation gives 0.371.
      {{5, 7}, 0.5},
      // W = 8: the subsets {1, 3, 4}, {2, 3, 4} and {1, 2, 3, 4} reach it.
      {{1, -2, 3, 4}, 6.0 / 16},
      {{4}, 1},
      {{3, -1}, 1},
      {{0, 0, 2, -9}, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, -10, 11, 12}, 43.0 / 2048},
      {{-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11, 12, -13, 14, -15, 16}, 28189.0 / 32768},
      {fifty, 0.0021224348550905603},
      {fifty_one, 0.00724217523600344},
  };
  for (const WilcoxonCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.differences));
    ExpectWilcoxonBothWays(c);
  }
}

// One hundred thousand pairs with differences from -6 to 6, every fortieth
// raised by one; p computed independently in Python as above.
TEST(HypothesisTestsTest, WilcoxonHandlesAHundredThousandPairs) {
  std::vector<std::int64_t> differences;
  for (std::int64_t i = 0; i < 100000; ++i) {
    differences.push_back(i % 13 - 6 + (i % 40 == 0 ? 1 : 0));
  }
  EXPECT_NEAR(WilcoxonSignedRankTest(differences), 0.036486022021002096,
              0.036486022021002096 * 1e-9);
  // Only the order of the absolute values counts, so scaling every
  // difference keeps p, even where |d| needs more than 32 bits.
  std::vector<std::int64_t> scaled;
  scaled.reserve(differences.size());
  for (const std::int64_t d : differences) {
    scaled.push_back(d * 1000000000000);
  }
  EXPECT_EQ(WilcoxonSignedRankTest(scaled), WilcoxonSignedRankTest(differences));
}

// A setup set against itself on the same seeds: no discordant seed, every
// difference zero, and Holm's adjustment of such a family stays at 1.
TEST(HypothesisTestsTest, PairedTestsOfASetupAgainstItselfShowNoDifference) {
  const std::vector<double> family = {McNemarExactTest(0, 0),
                                      WilcoxonSignedRankTest(std::vector<std::int64_t>(500, 0))};
  EXPECT_EQ(HolmAdjust(family), std::vector<double>({1, 1}));
}

struct ShiftCase {
  std::vector<std::int64_t> differences;
  double value, low, high;
};

// The references come from tests/data/paired_effects.py, plain Python with
// no statistics package: it lists every Walsh average and sorts them, and
// finds the interval's rank k by enumerating all 2^n sign patterns of the
// ranks 1 to n (n <= 20), or from statistics.NormalDist's 0.975 quantile for
// n = 60 and 300. For the ten distinct differences k = 9, the textbook critical
// value of the signed-rank test at n = 10 (P(W <= 8) = 25/1024).
TEST(HypothesisTestsTest, HodgesLehmannIsTheMedianWalshAverageWithTheSignedRankInterval) {
  std::vector<std::int64_t> sixty;
  for (std::int64_t i = 0; i < 60; ++i) {
    sixty.push_back(i * 37 % 23 - 9);
  }
  std::vector<std::int64_t> squares;
  for (std::int64_t i = 0; i < 300; ++i) {
    squares.push_back(i * i % 17 - 5);
  }
  const ShiftCase cases[] = {
      // Below n = 6 the interval spans every Walsh average.
      {{-9, -2, 0, 0}, -1.5, -9, 0},
      {{5}, 5, 5, 5},
      {{-3, 5, 8, -1, 12, 7, 4, 10, -6, 2}, 4, -0.5, 8},
      // Zeros and ties count among the differences; k = 14 at n = 12.
      {{0, 0, 0, -2, -2, 1, 3, -5, 0, 4, -2, 7}, 0, -2, 2.5},
      // The normal approximation, k = 649 at n = 60.
      {sixty, 2, 0, 3.5},
      {squares, 3.5, 2.5, 3.5},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.differences));
    const ShiftEstimate estimate = HodgesLehmann(c.differences);
    EXPECT_EQ(estimate.value, c.value);
    EXPECT_EQ(estimate.low, c.low);
    EXPECT_EQ(estimate.high, c.high);
    std::vector<std::int64_t> negated;
    for (const std::int64_t d : c.differences) {
      negated.push_back(-d);
    }
    const ShiftEstimate mirrored = HodgesLehmann(negated);
    EXPECT_EQ(mirrored.value, -c.value) << "the sign convention only mirrors it";
    EXPECT_EQ(mirrored.low, -c.high);
    EXPECT_EQ(mirrored.high, -c.low);
  }
}

// Differences symmetric about 7, far too many Walsh averages to list for
// the larger sample: the estimate is the centre, the interval symmetric
// about it, and it narrows as the pairs grow; the 2,050 pairs' figures are
// tests/data/paired_effects.py's, from its 2,101,275 Walsh averages.
TEST(HypothesisTestsTest, HodgesLehmannOfSymmetricDifferencesIsTheirCentre) {
  const auto symmetric = [](std::int64_t n) {
    std::vector<std::int64_t> differences;
    for (std::int64_t i = 0; i < n; ++i) {
      differences.push_back(7 + i % 41 - 20);
    }
    return HodgesLehmann(differences);
  };
  const ShiftEstimate some = symmetric(std::int64_t{41} * 50);
  EXPECT_EQ(some.value, 7);
  EXPECT_EQ(some.low, 6.5);
  EXPECT_EQ(some.high, 7.5);
  const ShiftEstimate many = symmetric(std::int64_t{41} * 5000);
  EXPECT_EQ(many.value, 7);
  EXPECT_EQ(many.low, 7) << "the Walsh averages tie at 7 across the interval";
  EXPECT_EQ(many.high, 7);
}

}  // namespace
}  // namespace study
