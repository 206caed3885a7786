/*
 * Reduces each run to its best scores and the generation it first solved, then compares two setups
 * seed by seed. SetupBests::Add must fill every place on both sides before TestPaired reads them,
 * since a place is what pairs a setup's run with the control's.
 */
#include "report/PairedRuns.h"

#include "report/HypothesisTests.h"

namespace study {

SetupBests::SetupBests(std::size_t seeds, int generations)
    : generations_(generations), bests_(seeds), first_solved_(seeds, generations + 1) {}

void SetupBests::Add(std::size_t place, const RunRecord& run) {
  std::vector<int>& bests = bests_[place];
  bests.clear();
  first_solved_[place] = generations_ + 1;
  for (const GenerationRecord& generation : run.generations) {
    // Above generations_ means not solved yet, so only the first 0 counts, and the size before the
    // push is its generation. Bests 3, 0, 2 give 1, so SolvedBy(place, 2) holds although the score
    // rose again.
    if (generation.best == 0 && first_solved_[place] > generations_) {
      first_solved_[place] = static_cast<int>(bests.size());
    }
    bests.push_back(generation.best);
  }
}

int SetupBests::Best(std::size_t place, int generation) const {
  return bests_[place][static_cast<std::size_t>(generation)];
}

bool SetupBests::SolvedBy(std::size_t place, int generation) const {
  return first_solved_[place] <= generation;
}

PairedTests TestPaired(const SetupBests& setup, int setup_generation, const SetupBests& control,
                       int control_generation) {
  PairedTests tests;
  std::int64_t both = 0;
  std::vector<std::int64_t> differences;
  differences.reserve(setup.Seeds());
  for (std::size_t place = 0; place < setup.Seeds(); ++place) {
    const bool by_setup = setup.SolvedBy(place, setup_generation);
    const bool by_control = control.SolvedBy(place, control_generation);
    both += by_setup && by_control ? 1 : 0;
    tests.solved_only += by_setup && !by_control ? 1 : 0;
    tests.control_only += by_control && !by_setup ? 1 : 0;
    // Widened before subtracting, so two far-apart ints cannot overflow. A setup's 2 against the
    // control's 5 gives -3.
    differences.push_back(std::int64_t{setup.Best(place, setup_generation)} -
                          control.Best(place, control_generation));
  }
  tests.p_solved = McNemarExactTest(tests.solved_only, tests.control_only);
  tests.p_best = WilcoxonSignedRankTest(differences);
  const auto seeds = static_cast<std::int64_t>(setup.Seeds());
  // The last count is the seeds neither solved: of 10, with 4, 3 and 1 in the other groups, 2.
  tests.solved_difference =
      PairedProportionDifference(both, tests.solved_only, tests.control_only,
                                 seeds - both - tests.solved_only - tests.control_only);
  tests.best_shift = HodgesLehmann(differences);
  return tests;
}

}  // namespace study
