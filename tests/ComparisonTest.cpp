/*
 * Checks the figures of a comparison between two sets of runs, from raw best scores to printed
 * cells. Counts turns tables of scores into run records through Run and adds them to a
 * SummaryCounts, and Compare takes two of those and gives a row for each generation they share.
 * The expected values are worked out from the small tables kBestsA and kBestsB, so a change to
 * either table invalidates the figures in several tests. GeneralityComparable decides from the
 * settings whether the rows carry a generality comparison.
 */
#include "StudySupport.h"
#include "report/Comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace study {
namespace {

// A run with these best scores per generation; its best program sorts
// every test list at the generations `general` marks, and none elsewhere.
RunRecord Run(const std::vector<int>& bests, const std::vector<bool>& general,
              const StudySettings& settings) {
  RunRecord run;
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  for (std::size_t g = 0; g < bests.size(); ++g) {
    GenerationRecord figures{50, bests[g], 3, {}, std::nullopt, ""};
    // `general` may be shorter than `bests`; the generations past its end count as not general,
    // which lets callers list only the marks they need.
    if (g < general.size() && general[g]) {
      figures.sorted = totals;
    }
    run.generations.push_back(figures);
  }
  return run;
}

SummaryCounts Counts(const std::vector<std::vector<int>>& bests, const StudySettings& settings,
                     const std::vector<std::vector<bool>>& general = {}) {
  SummaryCounts counts(settings);
  for (std::size_t r = 0; r < bests.size(); ++r) {
    // Runs without an entry in `general` get an empty list of marks, so a call can describe the
    // first few runs only.
    RunRecord run = Run(bests[r], r < general.size() ? general[r] : std::vector<bool>{}, settings);
    // Seeds count up from 1, so no two runs in a set share one.
    run.seed = static_cast<unsigned>(r + 1);
    counts.Add(run);
  }
  return counts;
}

// A: population 10 over generations 0 to 2; B: population 5 over 0 to 3.
const StudySettings kSettingsA = SettingsOf(10, 2, 0);
const StudySettings kSettingsB = SettingsOf(5, 3, 0);
// One inner list is one run, and a score of 0 means solved. In A the first and third runs solve at
// generation 1 and the second at generation 2, giving 0, 2 and 3 solved runs; in B only the first
// run has solved by generation 2.
const std::vector<std::vector<int>> kBestsA = {{5, 0, 0}, {7, 3, 0}, {9, 0, 0}, {6, 6, 5}};
const std::vector<std::vector<int>> kBestsB = {
    {4, 4, 0, 0}, {8, 3, 3, 1}, {6, 6, 4, 0}, {9, 9, 6, 6}};

// Worked by hand from kBestsA and the generations each run is general at.
TEST(ComparisonTest, RowsCountEachGenerationsScoresAndTheRunsSucceededByThen) {
  const StudySettings settings = SettingsOf(10, 2, 3);
  const SummaryCounts counts =
      Counts(kBestsA, settings, {{false, true, false}, {}, {true, true, true}, {false, false}});
  const std::vector<ComparisonRow> rows = Compare(counts, counts);
  ASSERT_EQ(rows.size(), 3U);
  const std::int64_t solved[] = {0, 2, 3};
  // The third run is general from generation 0 and the first joins at generation 1. The first is
  // not marked at generation 2 but still counts there, hence 1, 2, 2.
  const std::int64_t general[] = {1, 2, 2};  // a run stays general once it was
  // Pairs of a score and the number of runs that have it, in rising order of score. Unlike the
  // counts above, these describe the one generation alone.
  const std::vector<std::pair<double, std::int64_t>> best[] = {
      {{5, 1}, {6, 1}, {7, 1}, {9, 1}}, {{0, 2}, {3, 1}, {6, 1}}, {{0, 3}, {5, 1}}};
  for (std::size_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(rows[g].solved.successes_a, solved[g]);
    ASSERT_TRUE(rows[g].general.has_value());
    EXPECT_EQ(rows[g].general->successes_a, general[g]);
    EXPECT_EQ(counts.Generations()[g].bests.Counts(), best[g]);
  }
  // The marks are given on purpose, to show that they have no effect when the settings do not
  // measure generality.
  const SummaryCounts unmeasured = Counts(kBestsA, kSettingsA, {{true, true, true}});
  for (const SummaryCounts::Generation& generation : unmeasured.Generations()) {
    EXPECT_EQ(generation.first_general, 0) << "no generality without the measure";
  }
}

// Reference values: Fisher worked by hand (generation 1: margins 2 and 4
// of 8, tables weighing 15, 40, 15 of 70; generation 2: 1, 16, 36, 16, 1
// of 70), Mann-Whitney and A12 from the side calculation in Python that
// HypothesisTestsTest describes, Holm by hand from those.
TEST(ComparisonTest, RowsCoverTheGenerationsOfBothAndTestEachOne) {
  const std::vector<ComparisonRow> rows =
      Compare(Counts(kBestsA, kSettingsA), Counts(kBestsB, kSettingsB));
  ASSERT_EQ(rows.size(), 3U) << "generations 0 to 2, the last that A has";
  const std::int64_t solved_a[] = {0, 2, 3};
  const std::int64_t solved_b[] = {0, 0, 1};
  // The two-sided p adds the tables weighing no more than the observed one: 15 + 15 = 30 at
  // generation 1, and 1 + 16 + 16 + 1 = 34 at generation 2.
  const double p_solved[] = {1, 30.0 / 70, 34.0 / 70};
  const double median_a[] = {6.5, 1.5, 0};
  const double median_b[] = {7, 5, 3.5};
  const double p_best[] = {1, 0.18587673236587593, 0.3561703279493218};
  // Holm multiplies the smallest p by 3, the next by 2 and the largest by 1: 3 * 0.18588 = 0.55763
  // and 2 * 0.35617 = 0.71234.
  const double p_best_holm[] = {1, 0.5576301970976278, 0.7123406558986436};
  // The share of A-B pairs in which A has the lower score, a tie counting half. At generation 1,
  // A's 0, 0, 3, 6 against B's 3, 4, 6, 9 score 4 + 4 + 3.5 + 1.5 = 13 of 16.
  const double a12[] = {0.5, 13.0 / 16, 23.0 / 32};
  for (std::size_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    const ComparisonRow& row = rows[g];
    EXPECT_EQ(row.generation, static_cast<int>(g));
    EXPECT_EQ(row.programs_a, 10 * static_cast<std::int64_t>(g + 1));
    EXPECT_EQ(row.programs_b, 5 * static_cast<std::int64_t>(g + 1));
    EXPECT_EQ(row.runs_a, 4);
    EXPECT_EQ(row.runs_b, 4);
    EXPECT_EQ(row.solved.successes_a, solved_a[g]);
    EXPECT_EQ(row.solved.successes_b, solved_b[g]);
    EXPECT_NEAR(row.solved.p, p_solved[g], 1e-12);
    EXPECT_DOUBLE_EQ(row.solved.p_holm, 1) << "3 p of 0.43 and more";
    EXPECT_DOUBLE_EQ(row.best_median_a, median_a[g]);
    EXPECT_DOUBLE_EQ(row.best_median_b, median_b[g]);
    EXPECT_NEAR(row.p_best, p_best[g], 1e-12);
    EXPECT_NEAR(row.p_best_holm, p_best_holm[g], 1e-12);
    EXPECT_DOUBLE_EQ(row.a12_best, a12[g]);
    EXPECT_FALSE(row.general.has_value());
  }
  // With the longer study first the rows still stop at generation 2, so the shorter one sets the
  // end on either side.
  EXPECT_EQ(Compare(Counts(kBestsB, kSettingsB), Counts(kBestsA, kSettingsA)).size(), 3U);
}

TEST(ComparisonTest, AStudyComparedWithItselfShowsNoDifference) {
  const StudySettings settings = SettingsOf(10, 2, 3);
  const std::vector<std::vector<bool>> general = {{false, true}, {true}, {}, {false, false, true}};
  const SummaryCounts counts = Counts(kBestsA, settings, general);
  const std::vector<ComparisonRow> rows = Compare(counts, counts);
  ASSERT_EQ(rows.size(), 3U);
  for (const ComparisonRow& row : rows) {
    SCOPED_TRACE(row.generation);
    EXPECT_EQ(row.solved.p, 1);
    EXPECT_EQ(row.solved.p_holm, 1);
    EXPECT_EQ(row.p_best, 1);
    EXPECT_EQ(row.p_best_holm, 1);
    EXPECT_EQ(row.a12_best, 0.5);
    ASSERT_TRUE(row.general.has_value());
    EXPECT_EQ(row.general->p, 1);
    EXPECT_EQ(row.general->p_holm, 1);
  }
}

// Lengths or passes that differ make "general" mean different things.
TEST(ComparisonTest, GeneralityIsComparedOnlyUnderTheSameCriterion) {
  const StudySettings a = SettingsOf(10, 2, 3);
  // The pointer to member lets one line below change one field of a copy of `a`, so a refusal can
  // be traced to that field alone.
  const auto changed = [&a](int StudySettings::*field, int value) {
    StudySettings b = a;
    b.*field = value;
    return b;
  };
  EXPECT_TRUE(GeneralityComparable(a, changed(&StudySettings::tournament, 7)));
  EXPECT_FALSE(GeneralityComparable(a, changed(&StudySettings::min_length, 4)));
  EXPECT_FALSE(GeneralityComparable(a, changed(&StudySettings::max_length, 10)));
  EXPECT_FALSE(GeneralityComparable(a, changed(&StudySettings::passes, 2000)));
}

TEST(ComparisonTest, GeneralityIsComparedOnlyOnTheSameTestLists) {
  const struct {
    int a;
    int b;
    bool compared;
  } cases[] = {{3, 3, true}, {3, 4, false}, {0, 0, false}, {3, 0, false}};
  // Equal settings are not enough: 0 against 0 agrees, but neither side measured anything to
  // compare.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " against " + std::to_string(c.b));
    const StudySettings a = SettingsOf(10, 2, c.a);
    const StudySettings b = SettingsOf(5, 3, c.b);
    EXPECT_EQ(GeneralityComparable(a, b), c.compared);
    const std::vector<ComparisonRow> rows =
        Compare(Counts(kBestsA, a, {{true}}), Counts(kBestsB, b, {{}, {false, true}}));
    EXPECT_EQ(rows[1].general.has_value(), c.compared);
    if (c.compared) {
      // A's run was marked at generation 0 only and is still counted at generation 1, while B's
      // second run is marked at generation 1, so row 0 has none for B.
      EXPECT_EQ(rows[1].general->successes_a, 1);
      EXPECT_EQ(rows[1].general->successes_b, 1);
      EXPECT_EQ(rows[0].general->successes_b, 0);
    }
  }
}

TEST(ComparisonTest, CellsPrintCountsFractionsAndPValuesWithSixSignificantDigits) {
  ComparisonRow row;
  row.generation = 20;
  row.programs_a = 12600;
  // Larger than 32 bits can hold, so a narrower count on the way to the cell would show.
  row.programs_b = 25200000000LL;
  row.solved = {200, 195, 0.0609395123, 0.12187902};
  row.best_median_a = 0;
  row.best_median_b = 2.5;
  row.p_best = 1.06860977e-05;
  row.p_best_holm = 1;
  row.a12_best = 0.52;
  // P-values keep six significant digits, so 0.0609395123 becomes 0.0609395 and 1 stays "1", while
  // medians and A12 keep six decimals. The last four cells are empty as long as `general` is
  // unset.
  const std::vector<std::string> cells = {
      "20",       "12600",    "25200000000", "200", "195",      "0.0609395", "0.121879",
      "0.000000", "2.500000", "1.06861e-05", "1",   "0.520000", "",          "",
      "",         ""};
  EXPECT_EQ(ComparisonCells(row), cells);
  EXPECT_EQ(ComparisonColumns().size(), cells.size());
  row.general = RateComparison{199, 183, 0.000105705, 0.000563548};
  const std::vector<std::string> general = ComparisonCells(row);
  EXPECT_EQ(std::vector<std::string>(general.end() - 4, general.end()),
            (std::vector<std::string>{"199", "183", "0.000105705", "0.000563548"}));
}

}  // namespace
}  // namespace study
