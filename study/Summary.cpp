/*
 * Condenses the records of many runs into one row per generation and turns rows into text cells.
 * Summarize first finds when each run was solved, then Row gathers one generation's figures across
 * the runs and derives quantiles, the solved share with its interval, and the effort. The table
 * and the CSV file share the columns and cells defined here, so both show the same digits.
 */
#include "Summary.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "Statistics.h"

namespace {

// The generation at which each run first had a best score of 0, or -1.
std::vector<int> FirstSolved(const std::vector<RunRecord>& runs) {
  std::vector<int> first;
  first.reserve(runs.size());
  for (const RunRecord& run : runs) {
    int found = -1;
    // The loop ends at the first 0, so later generations cannot change the answer.
    for (std::size_t g = 0; g < run.generations.size() && found < 0; ++g) {
      if (run.generations[g].best == 0) {
        found = static_cast<int>(g);
      }
    }
    first.push_back(found);
  }
  return first;
}

SummaryRow Row(const std::vector<RunRecord>& runs, const std::vector<int>& first_solved,
               int generation, const StudySettings& settings) {
  std::vector<double> averages;
  std::vector<double> bests;
  std::vector<double> sizes;
  int solved = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // Relies on each record reaching this generation; the index is not checked.
    const GenerationRecord& figures = runs[r].generations[static_cast<std::size_t>(generation)];
    averages.push_back(figures.average);
    bests.push_back(figures.best);
    sizes.push_back(figures.size);
    // A run first solved at generation 3 counts from row 3 onwards, even if its best score were to
    // rise again. The solved count therefore cannot fall from one row to the next.
    solved += first_solved[r] >= 0 && first_solved[r] <= generation ? 1 : 0;
  }
  const int count = static_cast<int>(runs.size());
  SummaryRow row;
  row.generation = generation;
  row.runs = count;
  row.average_median = Quantile(averages, 0.5);
  // The scores came from ints, which a double holds exactly, so the cast gives the original back.
  // Taking the minimum needs at least one run.
  row.best_min = static_cast<int>(*std::min_element(bests.begin(), bests.end()));
  row.best_q1 = Quantile(bests, 0.25);
  row.best_median = Quantile(bests, 0.5);
  row.best_q3 = Quantile(bests, 0.75);
  row.best_max = static_cast<int>(*std::max_element(bests.begin(), bests.end()));
  row.solved = solved;
  // The cast comes before the division, which would otherwise be done in integers.
  row.p_solved = static_cast<double>(solved) / count;
  const Interval interval = WilsonInterval(solved, count);
  row.p_low = interval.low;
  row.p_high = interval.high;
  row.effort = KozaEffort(settings.population, generation, solved, count);
  row.size_median = Quantile(sizes, 0.5);
  return row;
}

}  // namespace

std::vector<SummaryRow> Summarize(const std::vector<RunRecord>& runs,
                                  const StudySettings& settings) {
  const std::vector<int> first_solved = FirstSolved(runs);
  std::vector<SummaryRow> rows;
  // The setting counts the generations bred after generation 0, so 20 gives 21 rows.
  for (int generation = 0; generation <= settings.generations; ++generation) {
    rows.push_back(Row(runs, first_solved, generation, settings));
  }
  return rows;
}

std::optional<MinimumEffort> FindMinimumEffort(const std::vector<SummaryRow>& rows) {
  std::optional<MinimumEffort> minimum;
  for (const SummaryRow& row : rows) {
    // The strict comparison keeps the earliest of equal efforts: none, 9000, 7000, 7000 gives 7000
    // at generation 2.
    if (row.effort && (!minimum || *row.effort < minimum->effort)) {
      minimum = MinimumEffort{*row.effort, row.generation};
    }
  }
  return minimum;
}

const std::vector<std::string>& SummaryColumns() {
  static const std::vector<std::string> columns = {
      "generation",  "runs",    "average_median", "best_min",   "best_q1",
      "best_median", "best_q3", "best_max",       "solved",     "p_solved",
      "p_low",       "p_high",  "effort",         "size_median"};
  return columns;
}

// The order must match SummaryColumns, as the table and the CSV file pair names and values by
// position. A missing effort still takes up its cell.
std::vector<std::string> SummaryCells(const SummaryRow& row) {
  return {std::to_string(row.generation),
          std::to_string(row.runs),
          FormatFraction(row.average_median),
          std::to_string(row.best_min),
          FormatFraction(row.best_q1),
          FormatFraction(row.best_median),
          FormatFraction(row.best_q3),
          std::to_string(row.best_max),
          std::to_string(row.solved),
          FormatFraction(row.p_solved),
          FormatFraction(row.p_low),
          FormatFraction(row.p_high),
          row.effort ? std::to_string(*row.effort) : std::string(),
          FormatFraction(row.size_median)};
}

std::string FormatFraction(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}
