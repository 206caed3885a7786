/*
 * Checks summary rows, the minimum effort, the printed cells and the choice of the best run
 * against figures worked out by hand. Most tests start from the same four short runs, which
 * Summarize turns into one row per generation; FindMinimumEffort and SummaryCells then take those
 * rows. The generality tests lay counts of sorted lists over the same runs, so their best scores
 * and sizes stay as they were. Settings are passed beside the records and decide whether
 * generality is reported at all. Changing a figure in a shared run therefore moves the expected
 * values of several tests.
 */
#include "report/Summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "StudySupport.h"
#include "report/Statistics.h"

namespace study {
namespace {

// The length of `bests` sets the number of generations, and `averages` and `sizes` are indexed
// alongside it, so they need at least as many entries. The counts of sorted lists start at zero,
// and GeneralityRuns fills them in later.
RunRecord Run(unsigned seed, std::vector<int> averages, std::vector<int> bests,
              std::vector<int> sizes) {
  RunRecord record;
  record.seed = seed;
  for (std::size_t g = 0; g < bests.size(); ++g) {
    record.generations.push_back({averages[g], bests[g], sizes[g], {}, std::nullopt, ""});
  }
  record.final_tree = "SR";
  return record;
}

// Four runs over generations 0 to 2 with a population of 10. Run 1 reaches 0
// at generation 1 and loses it again; run 2 reaches it at generation 2.
std::vector<RunRecord> FourRuns() {
  // Runs 3 and 4 never reach 0, so at most 2 of the 4 runs are ever solved. With an even number of
  // runs each median falls halfway between two values.
  return {Run(1, {50, 40, 30}, {5, 0, 2}, {7, 9, 11}), Run(2, {60, 45, 20}, {8, 4, 0}, {3, 5, 5}),
          Run(3, {70, 50, 40}, {9, 6, 3}, {1, 1, 1}),
          Run(4, {80, 80, 80}, {10, 10, 10}, {15, 15, 21})};
}

// A population of 10, 2 generations bred, generality not measured.
const StudySettings kSettings = SettingsOf(10, 2, 0);

TEST(SummaryTest, OneRowPerGenerationWithTheSpreadOfTheBestScores) {
  const std::vector<SummaryRow> rows = Summarize(FourRuns(), kSettings);
  ASSERT_EQ(rows.size(), 3U);
  // Generation 0, bests 5 8 9 10: quartile positions 0.75, 1.5 and 2.25.
  EXPECT_EQ(rows[0].generation, 0);
  EXPECT_EQ(rows[0].runs, 4);
  // The averages 50 60 70 80 have their middle between 60 and 70.
  EXPECT_DOUBLE_EQ(rows[0].average_median, 65);
  EXPECT_EQ(rows[0].best_min, 5);
  // A quantile q lies at position q * (n - 1) of the sorted values and is interpolated between its
  // neighbours: position 0.75 gives 5 + 0.75 * (8 - 5) = 7.25, and position 2.25 gives 9 + 0.25 *
  // (10 - 9) = 9.25.
  EXPECT_DOUBLE_EQ(rows[0].best_q1, 7.25);
  EXPECT_DOUBLE_EQ(rows[0].best_median, 8.5);
  EXPECT_DOUBLE_EQ(rows[0].best_q3, 9.25);
  EXPECT_EQ(rows[0].best_max, 10);
  // The sizes 7 3 1 15 are not in order, so this also needs them sorted first: 1 3 7 15 gives (3 +
  // 7) / 2.
  EXPECT_DOUBLE_EQ(rows[0].size_median, 5);
  // Generation 2, bests 0 2 3 10 and sizes 1 5 11 21.
  EXPECT_DOUBLE_EQ(rows[2].average_median, 35);
  EXPECT_EQ(rows[2].best_min, 0);
  // The same positions as above: 0 + 0.75 * 2 = 1.5 and 3 + 0.25 * 7 = 4.75.
  EXPECT_DOUBLE_EQ(rows[2].best_q1, 1.5);
  EXPECT_DOUBLE_EQ(rows[2].best_median, 2.5);
  EXPECT_DOUBLE_EQ(rows[2].best_q3, 4.75);
  EXPECT_EQ(rows[2].best_max, 10);
  EXPECT_DOUBLE_EQ(rows[2].size_median, 8);
}

// P = 0, 1/4 and 1/2; R = none, 17 (0.75^16 = 0.0100 > 0.01 >= 0.75^17 =
// 0.0075) and 7; effort M (i + 1) R = none, 10 * 2 * 17 and 10 * 3 * 7.
TEST(SummaryTest, ARunCountsAsSolvedFromItsFirstBestScoreOfZero) {
  const std::vector<SummaryRow> rows = Summarize(FourRuns(), kSettings);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].solved, 0);
  EXPECT_EQ(rows[1].solved, 1);
  // Run 1 is back at a best score of 2 here and still counts, together with run 2. Counting only
  // the scores of this generation would give 1.
  EXPECT_EQ(rows[2].solved, 2);
  EXPECT_DOUBLE_EQ(rows[0].p_solved, 0);
  EXPECT_DOUBLE_EQ(rows[1].p_solved, 0.25);
  EXPECT_DOUBLE_EQ(rows[2].p_solved, 0.5);
  // With no run solved there is no number of runs that would be enough, so the effort is empty
  // rather than 0.
  EXPECT_FALSE(rows[0].effort.has_value());
  EXPECT_EQ(rows[1].effort, 340);
  EXPECT_EQ(rows[2].effort, 210);
  // The interval from the Wilson limits: R of 7 and none, 4 and 99, 3 and
  // 29 (a side calculation in Python).
  EXPECT_EQ(rows[0].effort_low, 70);
  EXPECT_FALSE(rows[0].effort_high.has_value());
  // Each limit is the population times (generation + 1) times R: 10 * 2 * 4 = 80 and 10 * 2 * 99 =
  // 1980, then 10 * 3 * 3 = 90 and 10 * 3 * 29 = 870.
  EXPECT_EQ(rows[1].effort_low, 80);
  EXPECT_EQ(rows[1].effort_high, 1980);
  EXPECT_EQ(rows[2].effort_low, 90);
  EXPECT_EQ(rows[2].effort_high, 870);
  EXPECT_DOUBLE_EQ(rows[0].p_low, 0);
  EXPECT_GT(rows[0].p_high, 0);
  EXPECT_LT(rows[2].p_low, 0.5);
  EXPECT_GT(rows[2].p_high, 0.5);

  // Generation 0 has no effort and drops out, and 210 is below 340. The interval that comes with
  // the minimum is the one of the same row.
  const std::optional<MinimumEffort> minimum = FindMinimumEffort(rows, Success::kSolved);
  ASSERT_TRUE(minimum.has_value());
  EXPECT_EQ(minimum->effort, 210);
  EXPECT_EQ(minimum->generation, 2);
  EXPECT_EQ(minimum->interval.low, 90);
  EXPECT_EQ(minimum->interval.high, 870);
}

// Compares the printed cells of the last generation, which covers every column at once.
TEST(SummaryTest, TheRowsDependOnTheRecordsNotOnTheirOrder) {
  std::vector<RunRecord> runs = FourRuns();
  const std::vector<std::string> first = SummaryCells(Summarize(runs, kSettings)[2]);
  std::reverse(runs.begin(), runs.end());
  // Reversing gives the runs 4 3 2 1 and the rotation 3 2 1 4, an order that is neither the first
  // one nor its mirror image.
  std::rotate(runs.begin(), runs.begin() + 1, runs.end());
  EXPECT_EQ(SummaryCells(Summarize(runs, kSettings)[2]), first);
}

// Rows are filled in by hand, since only the generation and the effort matter here. As long as no
// row has an effort there is no minimum; then 500 stands at generations 2 and 3, and 2 must win.
TEST(SummaryTest, TheMinimumEffortGoesToTheEarliestGenerationOnATie) {
  std::vector<SummaryRow> rows(4);
  for (int g = 0; g < 4; ++g) {
    rows[static_cast<std::size_t>(g)].generation = g;
  }
  EXPECT_FALSE(FindMinimumEffort(rows, Success::kSolved).has_value());
  rows[1].effort = 600;
  rows[2].effort = 500;
  rows[3].effort = 500;
  const std::optional<MinimumEffort> minimum = FindMinimumEffort(rows, Success::kSolved);
  ASSERT_TRUE(minimum.has_value());
  EXPECT_EQ(minimum->effort, 500);
  EXPECT_EQ(minimum->generation, 2);
}

TEST(SummaryTest, CellsPrintIntegersPlainAndFractionsWithSixDigits) {
  SummaryRow row;
  row.generation = 20;
  row.runs = 100;
  row.average_median = 41.5;
  row.best_min = 0;
  row.best_q1 = 0.25;
  row.best_median = 1;
  row.best_q3 = 2.75;
  row.best_max = 36;
  row.solved = 1;
  row.p_solved = 1.0 / 3;
  // These two lie closer to 0 and 1 than six decimals can show, so they print as 0.000000 and
  // 1.000000.
  row.p_low = 0.0000004;
  row.p_high = 0.9999996;
  row.size_median = 17;
  // An effort without a value and the parts not measured print as empty cells, so the row keeps
  // its 28 cells and each stays under its column name.
  const std::vector<std::string> empty_effort = {
      "20", "100",       "41.500000", "0",        "0.250000", "1.000000", "2.750000",
      "36", "1",         "0.333333",  "0.000000", "1.000000", "",         "",
      "",   "17.000000", "",          "",         "",         "",         "",
      "",   "",          "",          "",         "",         "",         ""};
  EXPECT_EQ(SummaryCells(row), empty_effort);
  // Too large for 32 bits, so a narrower type anywhere on the way to the cell would show. The
  // three values differ in the last digit to tell the cells 12, 13 and 14 apart.
  row.effort = 25200000000LL;
  row.effort_low = 25200000001LL;
  row.effort_high = 25200000002LL;
  EXPECT_EQ(SummaryCells(row)[12], "25200000000");
  EXPECT_EQ(SummaryCells(row)[13], "25200000001");
  EXPECT_EQ(SummaryCells(row)[14], "25200000002");
  // Names and cells must agree in number, so a new column has to be added to both.
  EXPECT_EQ(SummaryColumns().size(), empty_effort.size());

  row.generality =
      GeneralityRow{0.9999995, 2.0 / 3, 7, 0.07, 0.03, 0.125, 4200, std::nullopt, 3000};
  const std::vector<std::string> generality = {"1.000000", "0.666667", "7", "0.070000", "0.030000",
                                               "0.125000", "4200",     "",  "3000"};
  std::vector<std::string> cells = SummaryCells(row);
  // The last twelve cells are nine of generality and then three that are set further down. One
  // effort limit is left empty to show that it keeps its place among the nine.
  EXPECT_EQ(std::vector<std::string>(cells.end() - 12, cells.end() - 3), generality);

  row.mean_size_median = 7.125;
  row.largest_size_median = 31;
  row.distinct_median = 402.5;
  cells = SummaryCells(row);
  EXPECT_EQ(std::vector<std::string>(cells.end() - 3, cells.end()),
            (std::vector<std::string>{"7.125000", "31.000000", "402.500000"}));
}

// Test lists of lengths 5 to 9 sorted, then of lengths 10 to 12; with
// three lists of each length in kGeneralitySettings.
GeneralityCounts Sorted(std::vector<int> trained, std::vector<int> beyond) {
  // Lengths below 5 stay at zero. The index is the length less the shortest one, 2, so length 5
  // goes to index 3 and length 10 to index 8; `trained` needs five entries and `beyond` three.
  GeneralityCounts sorted{};
  for (std::size_t i = 0; i < 5; ++i) {
    sorted[static_cast<std::size_t>(kTrainedFirstLength - kMinGeneralityLength) + i] = trained[i];
  }
  for (std::size_t i = 0; i < 3; ++i) {
    sorted[static_cast<std::size_t>(kBeyondFirstLength - kMinGeneralityLength) + i] = beyond[i];
  }
  return sorted;
}

// Three lists of each length: min(L!, 3) is 2 for length 2 and 3 beyond.
const StudySettings kGeneralitySettings = SettingsOf(10, 2, 3);

// Run 1 is general at generation 0, sorts one list fewer of length 9 at
// generation 1 and stays general; run 2 becomes general at generation 1;
// run 3 comes close; run 4 sorts nothing.
std::vector<RunRecord> GeneralityRuns() {
  std::vector<RunRecord> runs = FourRuns();
  const std::vector<int> none = {0, 0, 0, 0, 0};
  const std::vector<int> all = {3, 3, 3, 3, 3};
  // Indexed by run, then by generation, in the order of FourRuns.
  const GeneralityCounts sorted[4][3] = {
      {Sorted(all, {3, 0, 0}), Sorted({3, 3, 3, 3, 2}, {0, 0, 0}), Sorted(all, {3, 3, 3})},
      {Sorted(none, {0, 0, 0}), Sorted(all, {3, 3, 0}), Sorted(all, {3, 3, 0})},
      {Sorted({1, 1, 1, 1, 1}, {0, 0, 0}), Sorted({2, 2, 2, 2, 2}, {0, 0, 0}),
       Sorted({3, 3, 3, 3, 0}, {0, 0, 0})},
      {Sorted(none, {0, 0, 0}), Sorted(none, {0, 0, 0}), Sorted(none, {0, 0, 0})},
  };
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t g = 0; g < 3; ++g) {
      runs[r].generations[g].sorted = sorted[r][g];
    }
  }
  return runs;
}

// Mean shares over lengths 5 to 9 per generation: {1, 0, 1/3, 0},
// {14/15, 1, 2/3, 0} and {1, 1, 4/5, 0}; over 10 to 12: {1/3, 0, 0, 0},
// {0, 2/3, 0, 0} and {1, 2/3, 0, 0}. General runs 1, 2, 2 of 4: R = 17, 7
// and 7, so effort 10 * 1 * 17, 10 * 2 * 7 and 10 * 3 * 7.
TEST(SummaryTest, GeneralityIsTheMedianShareSortedAndRunsThatSortEveryTrainedList) {
  const std::vector<SummaryRow> rows = Summarize(GeneralityRuns(), kGeneralitySettings);
  ASSERT_EQ(rows.size(), 3U);
  // Medians of the shares listed above: generation 0 gives (0 + 1/3) / 2 = 1/6, generation 1 (2/3
  // + 14/15) / 2 = 0.8 and generation 2 (4/5 + 1) / 2 = 0.9.
  const double general_median[] = {1.0 / 6, 0.8, 0.9};
  const double beyond_median[] = {0, 0, 1.0 / 3};
  // Run 1 sorts only 14 of 15 lists at generation 1 but was general before, so it counts there
  // beside run 2.
  const int general_runs[] = {1, 2, 2};
  const std::int64_t effort[] = {170, 140, 210};
  for (std::size_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    ASSERT_TRUE(rows[g].generality.has_value());
    const GeneralityRow& row = *rows[g].generality;
    EXPECT_DOUBLE_EQ(row.general_median, general_median[g]);
    EXPECT_DOUBLE_EQ(row.beyond_median, beyond_median[g]);
    EXPECT_EQ(row.general_runs, general_runs[g]);
    EXPECT_DOUBLE_EQ(row.p_general, general_runs[g] / 4.0);
    // The expected limits come from the same statistics functions, so this checks that the row is
    // given the right count, population and generation, not the formulas themselves.
    const Interval interval = WilsonInterval(general_runs[g], 4);
    EXPECT_DOUBLE_EQ(row.pg_low, interval.low);
    EXPECT_DOUBLE_EQ(row.pg_high, interval.high);
    EXPECT_EQ(row.effort_general, effort[g]);
    const EffortInterval expected = KozaEffortInterval(10, static_cast<int>(g), general_runs[g], 4);
    EXPECT_EQ(row.effort_general_low, expected.low);
    EXPECT_EQ(row.effort_general_high, expected.high);
  }
  // The lowest effort is at the middle generation, while the effort for solving these same runs is
  // lowest at generation 2, so a mix-up of the two kinds of success would show.
  const std::optional<MinimumEffort> minimum = FindMinimumEffort(rows, Success::kGeneral);
  ASSERT_TRUE(minimum.has_value());
  EXPECT_EQ(minimum->effort, 140);
  EXPECT_EQ(minimum->generation, 1);
}

// The records do hold counts of sorted lists here; the setting of 0 alone has to keep them out of
// the rows.
TEST(SummaryTest, WithoutGeneralityThereIsNoGeneralityPartNorItsEffort) {
  const std::vector<SummaryRow> rows = Summarize(GeneralityRuns(), kSettings);
  for (const SummaryRow& row : rows) {
    EXPECT_FALSE(row.generality.has_value());
  }
  EXPECT_FALSE(FindMinimumEffort(rows, Success::kGeneral).has_value());
  EXPECT_TRUE(FindMinimumEffort(rows, Success::kSolved).has_value());
}

// Final figures: score, lists of lengths 5 to 12 sorted of three each, size.
RunRecord Final(unsigned seed, int best, int sorted, int size) {
  RunRecord run;
  run.seed = seed;
  // Generations 0 and 1 keep their defaults; index 2 is the last generation under both settings
  // used below.
  run.generations.resize(3);
  run.generations[2].best = best;
  run.generations[2].size = size;
  // Fills the lengths from the shortest up, three lists at a time: 23 gives 3 for each of lengths
  // 5 to 11 and 2 for length 12.
  for (int length = kTrainedFirstLength; length <= kBeyondLastLength && sorted > 0; ++length) {
    const int here = std::min(sorted, 3);
    run.generations[2].sorted[static_cast<std::size_t>(length - kMinGeneralityLength)] = here;
    sorted -= here;
  }
  return run;
}

// Each pair differs in the rule under test, with the winner placed second so that simply taking
// the first run fails. The counts 22 and 23 differ only at length 12, so lengths beyond the
// trained ones must count as well. The unsolved run sorts every list with the fewest nodes and
// still loses on its score.
TEST(SummaryTest, TheBestRunHasTheLowestScoreThenTheMostGeneralityThenFewestNodesThenLowestSeed) {
  const RunRecord unsolved = Final(5, 1, 24, 3);
  const RunRecord less_general = Final(9, 0, 22, 7);
  const RunRecord more_general = Final(3, 0, 23, 30);
  const RunRecord smaller = Final(8, 0, 23, 12);
  const RunRecord lower_seed = Final(2, 0, 23, 12);
  const struct {
    const char* why;
    std::vector<RunRecord> runs;
    std::size_t best;
  } cases[] = {
      {"the lower score", {unsolved, less_general}, 1},
      {"the greater generality, though larger", {less_general, more_general}, 1},
      {"the fewer nodes, though a higher seed", {more_general, smaller}, 1},
      {"the lower seed", {smaller, lower_seed}, 1},
      {"all of them", {unsolved, smaller, lower_seed, more_general, less_general}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ChooseBestRun(c.runs, kGeneralitySettings), c.best);
  }
  // Both runs have the score 0, so once generality is ignored 7 nodes beat 30 and the first run
  // wins.
  EXPECT_EQ(ChooseBestRun({less_general, more_general}, kSettings), 0U)
      << "without generality the fewer nodes decide";
}

}  // namespace
}  // namespace study
