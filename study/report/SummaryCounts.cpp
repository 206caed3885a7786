/*
 * Accumulates a study's runs one at a time into per-generation counts, so that no list of records
 * has to be kept. Add walks a run's generations in order, then updates the run total, the optional
 * tallies and the best run. Summarize later reads the counts and sums the first successes over
 * generations.
 */
#include "report/SummaryCounts.h"

#include <cstddef>
#include <optional>

#include "report/Summary.h"

namespace study {

SummaryCounts::SummaryCounts(const StudySettings& settings)
    : settings_(settings),
      totals_(GeneralityTotals(settings.generality)),
      generations_(static_cast<std::size_t>(settings.generations) + 1) {
  if (settings.generality > 0) {
    medians_.emplace(settings);
  }
}

namespace {

// Counts a generation's scores and sizes, and its population's figures
// where the run holds them.
void CountScoresAndSizes(const GenerationRecord& figures, SummaryCounts::Generation& counts) {
  counts.averages.Add(figures.average);
  counts.bests.Add(figures.best);
  counts.sizes.Add(figures.size);
  if (const std::optional<PopulationFigures>& population = figures.population) {
    counts.mean_sizes.Add(population->mean_size);
    counts.largest_sizes.Add(population->largest_size);
    counts.distinct_trees.Add(population->distinct_trees);
  }
}

}  // namespace

void SummaryCounts::Add(const RunRecord& run) {
  bool solved = false;
  bool general = false;
  for (std::size_t g = 0; g < generations_.size(); ++g) {
    const GenerationRecord& figures = run.generations[g];
    Generation& counts = generations_[g];
    CountScoresAndSizes(figures, counts);
    // The flag lives as long as the run's walk, so best scores of 3, 0, 2, 0 count once, at
    // generation 1. Counting each 0 would inflate the sums in Summarize.
    if (!solved && figures.best == 0) {
      solved = true;
      ++counts.first_solved;
    }
    // Moves on instead of leaving the loop, because later generations still have scores to count.
    if (settings_.generality == 0) {
      continue;
    }
    const LengthSpan trained = TrainedSpan(settings_);
    const LengthSpan beyond = BeyondSpan(settings_);
    counts.trained.Add(MeanGenerality(figures.sorted, totals_, trained.first, trained.last));
    counts.beyond.Add(MeanGenerality(figures.sorted, totals_, beyond.first, beyond.last));
    if (!general && SortsEveryTrainedList(figures, totals_, trained)) {
      general = true;
      ++counts.first_general;
    }
  }
  ++runs_;
  if (settings_.simplify) {
    algorithms_.Add(run);
  }
  if (medians_) {
    medians_->Add(run);
  }
  if (!best_ || BetterFinalRun(run, *best_, settings_)) {
    // Copies the whole record, so the caller may discard its own.
    best_ = run;
  }
}

}  // namespace study
