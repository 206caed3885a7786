#ifndef QUORVANE_STUDY_SUMMARY_H_
#define QUORVANE_STUDY_SUMMARY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RunRecord.h"

// The settings a study's records were made with: all the summary needs
// besides the records themselves.
struct StudySettings {
  int population = 600;
  int generations = 20;
};

// One generation of a study's summary, over all its runs. A run has solved
// the problem by generation g when its best score was 0 at some generation
// up to g.
struct SummaryRow {
  int generation = 0;
  int runs = 0;
  double average_median = 0;
  int best_min = 0;
  double best_q1 = 0;
  double best_median = 0;
  double best_q3 = 0;
  int best_max = 0;
  int solved = 0;
  double p_solved = 0;
  double p_low = 0;  // the 95% Wilson interval of p_solved
  double p_high = 0;
  std::optional<std::int64_t> effort;  // Koza's I(M, i, 0.99); none when nobody solved
  double size_median = 0;
};

// The rows for generations 0 to `settings.generations`, a pure function of
// its arguments: the same records give the same rows in any order of
// completion, and records read back from a file give the same rows as the
// ones first made.
// REQUIRES: `runs` is not empty; each record holds `settings.generations` + 1
// generations.
std::vector<SummaryRow> Summarize(const std::vector<RunRecord>& runs,
                                  const StudySettings& settings);

// Koza's minimum effort E over the generations and the earliest generation
// that reaches it.
struct MinimumEffort {
  std::int64_t effort;
  int generation;
};
// None when no run solved the problem in any generation.
std::optional<MinimumEffort> FindMinimumEffort(const std::vector<SummaryRow>& rows);

// The column names of a summary row, and a row's values as text in the same
// order: integers in plain decimal, fractions with 6 digits after the point,
// an effort that does not exist as the empty string. The table and the CSV
// file print these same cells.
const std::vector<std::string>& SummaryColumns();
std::vector<std::string> SummaryCells(const SummaryRow& row);

// A fraction as the study prints it: "%.6f".
std::string FormatFraction(double value);

#endif  // QUORVANE_STUDY_SUMMARY_H_
