#include "report/SummaryCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "StudySupport.h"
#include "report/Statistics.h"
#include "report/Summary.h"

namespace study {
namespace {

// Random runs over few values, so ties in every column, with a tree of
// one leaf; generality counts up to each length's total.
std::vector<RunRecord> RandomRuns(std::size_t count, const StudySettings& settings,
                                  std::mt19937* draw) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  std::vector<RunRecord> runs(count);
  for (std::size_t r = 0; r < count; ++r) {
    runs[r].seed = static_cast<unsigned>(1000 - r);
    for (int g = 0; g <= settings.generations; ++g) {
      GenerationRecord figures;
      figures.average = static_cast<int>((*draw)() % 5) + 20;
      figures.best = static_cast<int>((*draw)() % 4);
      figures.size = 1;
      for (std::size_t i = 0; i < totals.size(); ++i) {
        // Often all of a length, so some runs are general.
        const int total = settings.generality > 0 ? totals[i] : 0;
        figures.sorted[i] = (*draw)() % 3 == 0 ? total : static_cast<int>((*draw)() % (total + 1));
      }
      runs[r].generations.push_back(figures);
    }
    runs[r].final_tree = "SR";
  }
  return runs;
}

// The summary as the statistics over all records held in memory would give
// it, column by column, computed here from the records directly.
void ExpectInMemoryFigures(const std::vector<RunRecord>& runs, const StudySettings& settings,
                           const std::vector<SummaryRow>& rows) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(settings.generations) + 1);
  for (std::size_t g = 0; g < rows.size(); ++g) {
    SCOPED_TRACE(g);
    std::vector<double> averages;
    std::vector<double> bests;
    std::vector<double> trained;
    std::vector<double> beyond;
    int solved = 0;
    int general = 0;
    for (const RunRecord& run : runs) {
      averages.push_back(run.generations[g].average);
      bests.push_back(run.generations[g].best);
      bool ever_solved = false;
      bool ever_general = false;
      for (std::size_t h = 0; h <= g; ++h) {
        ever_solved = ever_solved || run.generations[h].best == 0;
        ever_general = ever_general || (settings.generality > 0 &&
                                        SortsEveryTrainedList(run.generations[h], totals));
      }
      solved += ever_solved ? 1 : 0;
      general += ever_general ? 1 : 0;
      if (settings.generality > 0) {
        trained.push_back(MeanGenerality(run.generations[g].sorted, totals, kTrainedFirstLength,
                                         kTrainedLastLength));
        beyond.push_back(MeanGenerality(run.generations[g].sorted, totals, kBeyondFirstLength,
                                        kBeyondLastLength));
      }
    }
    const SummaryRow& row = rows[g];
    EXPECT_EQ(row.runs, static_cast<int>(runs.size()));
    EXPECT_EQ(row.average_median, Quantile(averages, 0.5));
    EXPECT_EQ(row.best_min, Quantile(bests, 0));
    EXPECT_EQ(row.best_q1, Quantile(bests, 0.25));
    EXPECT_EQ(row.best_median, Quantile(bests, 0.5));
    EXPECT_EQ(row.best_q3, Quantile(bests, 0.75));
    EXPECT_EQ(row.best_max, Quantile(bests, 1));
    EXPECT_EQ(row.solved, solved);
    EXPECT_EQ(row.effort, KozaEffort(settings.population, static_cast<int>(g), solved,
                                     static_cast<int>(runs.size())));
    EXPECT_EQ(row.size_median, 1);
    ASSERT_EQ(row.generality.has_value(), settings.generality > 0);
    if (row.generality) {
      EXPECT_EQ(row.generality->general_median, Quantile(trained, 0.5));
      EXPECT_EQ(row.generality->beyond_median, Quantile(beyond, 0.5));
      EXPECT_EQ(row.generality->general_runs, general);
    }
  }
}

// Odd and even run counts, one run, and more runs than a batch holds, with
// and without generality; the runs added in two orders.
TEST(SummaryCountsTest, CountsGiveTheSummaryOfTheRecordsInAnyOrder) {
  std::mt19937 draw(5);
  for (const StudySettings& settings : {SettingsOf(10, 3, 0), SettingsOf(10, 2, 3)}) {
    for (const std::size_t count : {1U, 2U, 3U, 4U, 7U, 10U, 1100U}) {
      SCOPED_TRACE(testing::Message() << count << " runs, generality " << settings.generality);
      std::vector<RunRecord> runs = RandomRuns(count, settings, &draw);
      SummaryCounts counts(settings);
      SummaryCounts reversed(settings);
      for (std::size_t r = 0; r < runs.size(); ++r) {
        counts.Add(runs[r]);
        reversed.Add(runs[runs.size() - 1 - r]);
      }
      const std::vector<SummaryRow> rows = Summarize(counts);
      ExpectInMemoryFigures(runs, settings, rows);
      EXPECT_EQ(SummaryCells(Summarize(reversed).back()), SummaryCells(rows.back()));
      EXPECT_EQ(counts.BestRun().seed, runs[ChooseBestRun(runs, settings)].seed);
      EXPECT_EQ(reversed.BestRun().seed, counts.BestRun().seed);
    }
  }
}

// A worked example: one run of 3 lists per length (2 of length 2). At
// generation 0 its best program sorts every list of lengths 4 to 11 and none
// of lengths 2, 3 and 12; at generation 1 every list of lengths 3 to 11. Of
// lengths 5 to 9 it is general from generation 0, with the shares 1 of them
// and 2/3 of lengths 10 to 12; of lengths 3 to 11 only from generation 1,
// with the shares 8/9 and then 1 of them and 0 of length 12.
TEST(SummaryCountsTest, TheTrainedAndBeyondLengthsAreTheSettings) {
  GenerationRecord first{20, 1, 1, {0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 0}, std::nullopt, ""};
  GenerationRecord second{20, 1, 1, {0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0}, std::nullopt, ""};
  RunRecord run;
  run.seed = 1;
  run.generations = {first, second};
  run.final_tree = "SR";
  StudySettings wide = SettingsOf(10, 1, 3);
  wide.min_length = 3;
  wide.max_length = 11;
  const struct {
    StudySettings settings;
    std::vector<int> general_runs;
    std::vector<double> trained;
    std::vector<double> beyond;
  } cases[] = {
      {SettingsOf(10, 1, 3), {1, 1}, {1, 1}, {2.0 / 3, 2.0 / 3}},
      {wide, {0, 1}, {8.0 / 9, 1}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SettingsText(c.settings));
    SummaryCounts counts(c.settings);
    counts.Add(run);
    const std::vector<SummaryRow> rows = Summarize(counts);
    ASSERT_EQ(rows.size(), 2U);
    for (std::size_t g = 0; g < rows.size(); ++g) {
      ASSERT_TRUE(rows[g].generality.has_value());
      EXPECT_EQ(rows[g].generality->general_runs, c.general_runs[g]) << g;
      EXPECT_DOUBLE_EQ(rows[g].generality->general_median, c.trained[g]) << g;
      EXPECT_DOUBLE_EQ(rows[g].generality->beyond_median, c.beyond[g]) << g;
    }
  }
}

}  // namespace
}  // namespace study
