#ifndef QUORVANE_STUDY_REPORT_EXPERIMENTTABLE_H_
#define QUORVANE_STUDY_REPORT_EXPERIMENTTABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/PairedRuns.h"
#include "report/Summary.h"
#include "report/SummaryCounts.h"
#include "report/Table.h"

namespace study {

// What an experiment reports beyond each setup's own summary: the summary
// rows of every setup in one file, with the paired tests against the
// control per generation, and the experiment table, one row per setup at its
// last generation and at the control's cost.

// One setup's part of an experiment. The first of an experiment's setups is
// the control. Refers to the command's counts and scores, which must
// outlive it.
struct SetupResults {
  std::string name;
  const SummaryCounts* counts;
  const SetupBests* bests;
  std::vector<SummaryRow> rows;  // Summarize(*counts)
};

// The passes a setup's runs have made after generation g: population x (g +
// 1) x test lists x passes per list, its cost.
// Within the settings' ranges it is at most about 10^18, which an
// int64_t holds.
std::int64_t PassesRun(const StudySettings& settings, int generation);
// Koza's effort `effort`, in programs, as passes: effort x test lists x
// passes per list, which may pass what an int64_t holds (an effort of 10^11
// programs at the most lists and passes is 10^19 passes), so in a double.
double EffortPasses(std::int64_t effort, const StudySettings& settings);

// The columns "setup", SummaryColumns(), then p_solved_paired,
// p_solved_paired_holm, p_best_paired, p_best_paired_holm and a12_best: one
// block of rows per setup, in order, generations ascending. The paired
// cells compare a setup with the control at the same generation, by
// TestPaired and VarghaDelaneyLower (the setup as A); they are empty in the
// control's rows and where the control has no such generation. Each p-value
// is Holm-adjusted over all the setups' rows that have one.
// REQUIRES: every setup holds runs of the same seeds.
ResultTable ExperimentSummaryResult(const std::vector<SetupResults>& setups);

// How an experiment's table reads its setups: at which generation, and
// whether every pair of setups is tested as well as each against the control.
struct ExperimentView {
  std::optional<int> generation;  // none: each setup's last
  bool all_pairs = false;
};

// How the tables' titles name the generation read: "at their last
// generations" or "at generation G".
std::string GenerationPhrase(const ExperimentView& view);

// How titles name the control setup `name`: "the control", or "the
// control, base" for one of another name than "control".
std::string ControlPhrase(const std::string& name);

// One row per setup: its name, its settings where they differ from the
// control's ("control" for the control) and its settings in full.
ResultTable SetupsResult(const std::vector<SetupResults>& setups);

// One row per setup at its last generation, or at `generation` when given:
// its settings where they differ from the control's, runs, solved runs with
// P(solved) and its Wilson interval, Koza's minimum effort E in programs
// with its interval and in passes (over the generations up to the one
// read), the median best score and size, P(general) and the median
// generality beyond the trained lengths, and against the control at its
// last generation, or at `generation`, the paired tests and A12 with each
// p-value Holm-adjusted over the setups of the table, and in the effects
// part the paired effect sizes. A setup that has no `generation` has its
// name alone.
// REQUIRES: as for ExperimentSummaryResult; the control has `generation`.
ResultTable ExperimentResult(const std::vector<SetupResults>& setups,
                             std::optional<int> generation = std::nullopt);

// One row per pair of setups, A before B in the setups' order (so the
// control's pairs first): "setup" (A), "against" (B), then the paired tests
// and A12 of A against B, seed by seed, each at its last generation or at
// `generation`, each p-value Holm-adjusted over all the pairs' tests, and
// their effect sizes, the seeds solved by one alone named setup_only and
// against_only; a pair of which a setup has no `generation` is left out of
// the rows and of the family.
// REQUIRES: as for ExperimentResult.
ResultTable PairsResult(const std::vector<SetupResults>& setups, std::optional<int> generation);

// One row per setup at the first of its generations whose cost reaches the
// control's final cost: the generation and its cost, P(solved) there, and
// the paired tests against the control's last generation, Holm-adjusted
// over the setups; empty for a setup whose runs never cost as much.
// REQUIRES: as for ExperimentSummaryResult.
ResultTable EqualCostResult(const std::vector<SetupResults>& setups);

// The plot's data (see DrawExperimentPlot): one block per setup, in order,
// each a header row generation,passes,p_solved,p_low,p_high,best_q1,
// best_median,best_q3,size_median and one row per generation, two empty
// lines between blocks.
std::string ExperimentPlotData(const std::vector<SetupResults>& setups);

// Whether the passes of the setups' runs, from the least after the first
// generation to the most after the last, span more than ten times.
bool CostsSpanTenfold(const std::vector<SetupResults>& setups);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_EXPERIMENTTABLE_H_
