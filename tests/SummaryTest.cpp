#include "Summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

RunRecord Run(unsigned seed, std::vector<int> averages, std::vector<int> bests,
              std::vector<int> sizes) {
  RunRecord record;
  record.seed = seed;
  for (std::size_t g = 0; g < bests.size(); ++g) {
    record.generations.push_back({averages[g], bests[g], sizes[g], {}});
  }
  record.final_tree = "SR";
  return record;
}

// Four runs over generations 0 to 2 with a population of 10. Run 1 reaches 0
// at generation 1 and loses it again; run 2 reaches it at generation 2.
std::vector<RunRecord> FourRuns() {
  return {Run(1, {50, 40, 30}, {5, 0, 2}, {7, 9, 11}), Run(2, {60, 45, 20}, {8, 4, 0}, {3, 5, 5}),
          Run(3, {70, 50, 40}, {9, 6, 3}, {1, 1, 1}),
          Run(4, {80, 80, 80}, {10, 10, 10}, {15, 15, 21})};
}

const StudySettings kSettings{10, 2};

TEST(SummaryTest, OneRowPerGenerationWithTheSpreadOfTheBestScores) {
  const std::vector<SummaryRow> rows = Summarize(FourRuns(), kSettings);
  ASSERT_EQ(rows.size(), 3U);
  // Generation 0, bests 5 8 9 10: quartile positions 0.75, 1.5 and 2.25.
  EXPECT_EQ(rows[0].generation, 0);
  EXPECT_EQ(rows[0].runs, 4);
  EXPECT_DOUBLE_EQ(rows[0].average_median, 65);
  EXPECT_EQ(rows[0].best_min, 5);
  EXPECT_DOUBLE_EQ(rows[0].best_q1, 7.25);
  EXPECT_DOUBLE_EQ(rows[0].best_median, 8.5);
  EXPECT_DOUBLE_EQ(rows[0].best_q3, 9.25);
  EXPECT_EQ(rows[0].best_max, 10);
  EXPECT_DOUBLE_EQ(rows[0].size_median, 5);
  // Generation 2, bests 0 2 3 10 and sizes 1 5 11 21.
  EXPECT_DOUBLE_EQ(rows[2].average_median, 35);
  EXPECT_EQ(rows[2].best_min, 0);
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
  EXPECT_EQ(rows[2].solved, 2);
  EXPECT_DOUBLE_EQ(rows[0].p_solved, 0);
  EXPECT_DOUBLE_EQ(rows[1].p_solved, 0.25);
  EXPECT_DOUBLE_EQ(rows[2].p_solved, 0.5);
  EXPECT_FALSE(rows[0].effort.has_value());
  EXPECT_EQ(rows[1].effort, 340);
  EXPECT_EQ(rows[2].effort, 210);
  EXPECT_DOUBLE_EQ(rows[0].p_low, 0);
  EXPECT_GT(rows[0].p_high, 0);
  EXPECT_LT(rows[2].p_low, 0.5);
  EXPECT_GT(rows[2].p_high, 0.5);

  const std::optional<MinimumEffort> minimum = FindMinimumEffort(rows);
  ASSERT_TRUE(minimum.has_value());
  EXPECT_EQ(minimum->effort, 210);
  EXPECT_EQ(minimum->generation, 2);
}

TEST(SummaryTest, TheRowsDependOnTheRecordsNotOnTheirOrder) {
  std::vector<RunRecord> runs = FourRuns();
  const std::vector<std::string> first = SummaryCells(Summarize(runs, kSettings)[2]);
  std::reverse(runs.begin(), runs.end());
  std::rotate(runs.begin(), runs.begin() + 1, runs.end());
  EXPECT_EQ(SummaryCells(Summarize(runs, kSettings)[2]), first);
}

TEST(SummaryTest, TheMinimumEffortGoesToTheEarliestGenerationOnATie) {
  std::vector<SummaryRow> rows(4);
  for (int g = 0; g < 4; ++g) {
    rows[static_cast<std::size_t>(g)].generation = g;
  }
  EXPECT_FALSE(FindMinimumEffort(rows).has_value());
  rows[1].effort = 600;
  rows[2].effort = 500;
  rows[3].effort = 500;
  const std::optional<MinimumEffort> minimum = FindMinimumEffort(rows);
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
  row.p_low = 0.0000004;
  row.p_high = 0.9999996;
  row.size_median = 17;
  const std::vector<std::string> empty_effort = {
      "20", "100", "41.500000", "0",        "0.250000", "1.000000", "2.750000",
      "36", "1",   "0.333333",  "0.000000", "1.000000", "",         "17.000000"};
  EXPECT_EQ(SummaryCells(row), empty_effort);
  row.effort = 25200000000LL;
  EXPECT_EQ(SummaryCells(row)[12], "25200000000");
  EXPECT_EQ(SummaryColumns().size(), empty_effort.size());
}

}  // namespace
