#ifndef QUORVANE_STUDY_REPORT_SUMMARY_H_
#define QUORVANE_STUDY_REPORT_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Evolution.h"
#include "record/Generality.h"
#include "record/RunRecord.h"
#include "report/Statistics.h"
#include "report/Table.h"

namespace study {

class SummaryCounts;

// The list lengths that scoring draws its test lists from by default, and
// the longer ones a program is then never scored on.
constexpr int kTrainedFirstLength = kMinListLength;
constexpr int kTrainedLastLength = kMaxListLength;
constexpr int kBeyondFirstLength = kMaxListLength + 1;
constexpr int kBeyondLastLength = kMaxGeneralityLength;

// The generality part of a summary row. A run is general by generation g
// when its best program sorted every test list of the trained lengths at some
// generation up to g.
struct GeneralityRow {
  double general_median = 0;  // over runs: the mean share sorted over the trained lengths
  double beyond_median = 0;   // the same over the lengths beyond them
  int general_runs = 0;
  double p_general = 0;
  double pg_low = 0;  // the 95% Wilson interval of p_general
  double pg_high = 0;
  std::optional<std::int64_t> effort_general;      // Koza's effort for being general
  std::optional<std::int64_t> effort_general_low;  // its interval from pg_low and pg_high
  std::optional<std::int64_t> effort_general_high;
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
  std::optional<std::int64_t> effort;      // Koza's I(M, i, 0.99); none when nobody solved
  std::optional<std::int64_t> effort_low;  // its interval from p_low and p_high
  std::optional<std::int64_t> effort_high;
  double size_median = 0;
  // Over runs, the population's mean and largest sizes and distinct trees;
  // none unless every run holds its population's figures.
  std::optional<double> mean_size_median;
  std::optional<double> largest_size_median;
  std::optional<double> distinct_median;
  std::optional<GeneralityRow> generality;  // none when generality is not measured
};

// The rows for generations 0 to `settings.generations`, a pure function of
// its arguments: the same records give the same rows in any order of
// completion, and records read back from a file give the same rows as the
// ones first made.
// REQUIRES: `runs` is not empty; each record holds `settings.generations` + 1
// generations.
std::vector<SummaryRow> Summarize(const std::vector<RunRecord>& runs,
                                  const StudySettings& settings);
// The same rows from the runs' counts, which give them exactly.
// REQUIRES: counts.Runs() > 0.
std::vector<SummaryRow> Summarize(const SummaryCounts& counts);

// What counts as a run's success in Koza's effort: a best score of 0, or a
// best program that is general.
enum class Success { kSolved, kGeneral };

// Koza's minimum effort E over the generations, the earliest generation
// that reaches it, and the effort's interval at that generation.
struct MinimumEffort {
  std::int64_t effort;
  int generation;
  EffortInterval interval;
};
// None when no run succeeded in any generation, or, for kGeneral, when
// generality was not measured.
std::optional<MinimumEffort> FindMinimumEffort(const std::vector<SummaryRow>& rows,
                                               Success success);

// The lengths from `first` to `last`; none when `first` > `last`.
struct LengthSpan {
  int first;
  int last;
};
// The lengths a study's programs are scored on, the settings' shortest to
// longest list, and the longer ones up to kMaxGeneralityLength, which may
// be none.
LengthSpan TrainedSpan(const StudySettings& settings);
LengthSpan BeyondSpan(const StudySettings& settings);

// Whether the best program of `figures` sorted every test list of lengths 5
// to 9, of which there are `totals`.
bool SortsEveryTrainedList(const GenerationRecord& figures, const GeneralityCounts& totals);
// The same for the lengths of `trained`.
bool SortsEveryTrainedList(const GenerationRecord& figures, const GeneralityCounts& totals,
                           LengthSpan trained);

// The mean over lengths `first` to `last` of the share of each length's
// test lists that `sorted` counts, 0 over no lengths.
// REQUIRES: every total in the range >= 1.
double MeanGenerality(const GeneralityCounts& sorted, const GeneralityCounts& totals, int first,
                      int last);

// The index of the run whose final best program stands for the study: the
// lowest final score, then the highest mean generality over lengths 5 to
// 12, then the fewest nodes, then the lowest seed. A pure function of its
// arguments, like Summarize. REQUIRES: as for Summarize.
std::size_t ChooseBestRun(const std::vector<RunRecord>& runs, const StudySettings& settings);
// Whether `run` ranks before `other` in that order. REQUIRES: both hold
// their generations.
bool BetterFinalRun(const RunRecord& run, const RunRecord& other, const StudySettings& settings);

// The column names of a summary row, and a row's values as text in the same
// order, each written by its column's format: integers as counts, fractions
// with 6 digits after the point, an effort that does not exist and the
// generality of a row without it as the empty string.
const std::vector<std::string>& SummaryColumns();
std::vector<std::string> SummaryCells(const SummaryRow& row);

// The rows as one result: the summary's columns, the generation and the
// runs' scores, solved runs, efforts and sizes in the scores group, the
// rest in the generality group, which holds something when generality was
// measured. The tables, the summary CSV and the page show this one value.
ResultTable SummaryResult(const std::vector<SummaryRow>& rows);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_SUMMARY_H_
