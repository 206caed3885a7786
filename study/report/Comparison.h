#ifndef QUORVANE_STUDY_REPORT_COMPARISON_H_
#define QUORVANE_STUDY_REPORT_COMPARISON_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/RunRecord.h"
#include "report/HypothesisTests.h"
#include "report/SummaryCounts.h"
#include "report/Table.h"

namespace study {

// The comparison of two studies, A and B, generation by generation: the
// tests made on each study's runs as SummaryCounts gathers them. A run has
// solved the problem by generation g when its best score was 0 at some
// generation up to g, and is general by g when its best program sorted
// every test list of its settings' lengths (5 to 9 by default) at some
// generation up to g, as in the summary.

// Whether the generality of two studies can be compared: both measured it
// on the same number of test lists per length, and both call the same
// programs general: of the same lengths, within the same passes.
bool GeneralityComparable(const StudySettings& a, const StudySettings& b);

// One success criterion at one generation: each study's runs that met it,
// Fisher's exact test of the two counts, and its p-value adjusted by Holm
// over all the compared generations.
struct RateComparison {
  std::int64_t successes_a = 0;
  std::int64_t successes_b = 0;
  double p = 1;
  double p_holm = 1;
};

// One generation present in both studies.
struct ComparisonRow {
  int generation = 0;
  std::int64_t programs_a = 0;  // M (i + 1): what a run has evaluated by then
  std::int64_t programs_b = 0;
  std::int64_t runs_a = 0;
  std::int64_t runs_b = 0;
  RateComparison solved;
  double best_median_a = 0;
  double best_median_b = 0;
  double p_best = 1;  // Mann-Whitney U on the best scores
  double p_best_holm = 1;
  double a12_best = 0.5;                  // the chance that a run of A has the lower best score
  std::optional<RateComparison> general;  // none unless GeneralityComparable
};

// The rows for generations 0 to the smaller of the two last generations.
// REQUIRES: each study counts at least one run.
std::vector<ComparisonRow> Compare(const SummaryCounts& a, const SummaryCounts& b);

// The column names of a comparison row and its values as text in the same
// order, each written by its column's format: counts in plain decimal,
// medians and A12 as fractions, p-values as probabilities, and the
// generality of a row without it as empty cells.
const std::vector<std::string>& ComparisonColumns();
std::vector<std::string> ComparisonCells(const ComparisonRow& row);

// The rows as one result: the generation, the programs, the solved runs
// and the best scores in the scores group, the general runs in the
// generality group, which holds something when generality is compared.
// The tables, the comparison CSV and the page show this one value.
ResultTable ComparisonResult(const std::vector<ComparisonRow>& rows);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_COMPARISON_H_
