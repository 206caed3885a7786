#ifndef QUORVANE_STUDY_REPORT_PAIREDRUNS_H_
#define QUORVANE_STUDY_REPORT_PAIREDRUNS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "record/RunRecord.h"
#include "report/HypothesisTests.h"
#include "report/Statistics.h"

namespace study {

// What the paired tests need of one setup's runs in an experiment, where
// every setup runs the same seed list: the best score of each run at each
// generation, by the place of the run's seed in the list. Fed one run at a
// time, in any order. Owns its scores; a plain value.
class SetupBests {
 public:
  // `generations` is the setup's last generation.
  SetupBests(std::size_t seeds, int generations);

  // REQUIRES: place < Seeds(); `run` holds Generations() + 1 generations.
  void Add(std::size_t place, const RunRecord& run);

  std::size_t Seeds() const { return bests_.size(); }
  int Generations() const { return generations_; }
  // REQUIRES: place < Seeds(), the run there added; 0 <= generation <= Generations().
  int Best(std::size_t place, int generation) const;
  // Whether the run's best score was 0 at `generation` or before.
  // REQUIRES: as for Best.
  bool SolvedBy(std::size_t place, int generation) const;

 private:
  int generations_;
  std::vector<std::vector<int>> bests_;  // [place][generation]
  std::vector<int> first_solved_;        // per place; Generations() + 1: never
};

// A setup's paired tests against the control, run on the same seeds, the
// setup at one generation and the control at another: McNemar's exact test
// of the seeds solved by one of them only, and Wilcoxon's signed-rank test
// of the per-seed differences of best scores, both two-sided; and their
// effect sizes with 95% intervals: the setup's share of seeds solved minus
// the control's (PairedProportionDifference), and the Hodges-Lehmann shift
// of the setup's best scores minus the control's (HodgesLehmann), below 0
// where the setup scores better.
struct PairedTests {
  std::int64_t solved_only = 0;   // seeds the setup alone solved
  std::int64_t control_only = 0;  // seeds the control alone solved
  double p_solved = 1;
  double p_best = 1;
  Estimate solved_difference = {0, {0, 0}};
  ShiftEstimate best_shift = {0, 0, 0};
};
// REQUIRES: both hold every seed of one list; each generation within its side's.
PairedTests TestPaired(const SetupBests& setup, int setup_generation, const SetupBests& control,
                       int control_generation);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_PAIREDRUNS_H_
