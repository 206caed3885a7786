#ifndef QUORVANE_STUDY_REPORT_SUMMARYCOUNTS_H_
#define QUORVANE_STUDY_REPORT_SUMMARYCOUNTS_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "record/RunRecord.h"
#include "report/Algorithms.h"
#include "report/GeneralityMap.h"
#include "report/ValueCounts.h"

namespace study {

// What a study's summary and its best program need of its runs, fed one
// run at a time: per generation the count of each value of the population
// averages, the best scores, the best programs' sizes, the populations'
// mean and largest sizes and distinct trees, the best programs' mean
// generality over the trained lengths and beyond them; how many runs first
// reached a best score of 0, and first became general, at that generation;
// the one run whose final best program stands for the study; and, when the
// runs were simplified, the algorithms their programs found, and the
// medians of the generality map. So a
// study or a merge holds the same amount whatever its number of runs, but
// for the distinct values, and its summary does not depend on the order in
// which the runs are added.
//
// Owns what it has counted; a plain value.
class SummaryCounts {
 public:
  struct Generation {
    ValueCounts averages;
    ValueCounts bests;
    ValueCounts sizes;
    ValueCounts mean_sizes;  // of the runs that hold population figures, as are the two below
    ValueCounts largest_sizes;
    ValueCounts distinct_trees;
    ValueCounts trained;  // empty when generality is not measured
    ValueCounts beyond;
    std::int64_t first_solved = 0;
    std::int64_t first_general = 0;
  };

  explicit SummaryCounts(const StudySettings& settings);

  // REQUIRES: `run` holds settings.generations + 1 generations, a
  // simplified program when settings.simplify, and a seed no run added
  // before holds.
  void Add(const RunRecord& run);

  const StudySettings& Settings() const { return settings_; }
  std::int64_t Runs() const { return runs_; }
  // Generation g at index g.
  const std::vector<Generation>& Generations() const { return generations_; }
  // The run ChooseBestRun (Summary.h) would choose among those added.
  // REQUIRES: Runs() > 0.
  const RunRecord& BestRun() const { return *best_; }
  // The algorithms of the runs' simplified programs; none unless
  // settings.simplify.
  const AlgorithmTally& Algorithms() const { return algorithms_; }
  // The median shares per generation and length, for the generality map;
  // null when generality is not measured.
  const GeneralityMedians* Medians() const { return medians_ ? &*medians_ : nullptr; }

 private:
  const StudySettings settings_;
  const GeneralityCounts totals_;
  std::vector<Generation> generations_;
  std::int64_t runs_ = 0;
  std::optional<RunRecord> best_;
  AlgorithmTally algorithms_;
  std::optional<GeneralityMedians> medians_;
};

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_SUMMARYCOUNTS_H_
