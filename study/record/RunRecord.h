#ifndef QUORVANE_STUDY_RECORD_RUNRECORD_H_
#define QUORVANE_STUDY_RECORD_RUNRECORD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Run.h"
#include "TreeNode.h"
#include "record/Generality.h"
#include "record/Simplify.h"
#include "record/StudySettings.h"

namespace study {

// What one run of a study yields, per generation from 0 (the initial, scored
// population) to the last. Every statistic of a study is computed from these
// records alone, so records read back from a file summarise exactly like the
// ones the workers sent.
struct GenerationRecord {
  int average = 0;  // the population's average score
  int best = 0;     // the best program's score
  int size = 0;     // the best program's node count
  // The test lists of each length that the best program sorts; all zero
  // when generality is not measured.
  GeneralityCounts sorted{};
  // The population's sizes, its mean rounded to hundredths of a node as
  // the per-run file gives it, and its distinct trees; none in a record
  // read from a file written before they were recorded.
  std::optional<PopulationFigures> population;
  // The best program as pre-order kinds, "PROC2 SR MR", so a lineage can be
  // followed without replaying; empty in a record read from a file written
  // before it was recorded, and from the generation on where a run's
  // programs passed kRunProgramsLimit (RunRecord::programs_cut).
  std::string program;
};

// The most bytes of best programs' text one run's record keeps: far more
// than a per-run file takes of one run (kRunsRunLimit), so a run whose
// programs pass it cannot be written anyway, and its record stops keeping
// them rather than hold them all in memory.
constexpr std::size_t kRunProgramsLimit = std::size_t{64} << 20;

struct RunRecord {
  unsigned seed = 0;
  std::vector<GenerationRecord> generations;  // generation g at index g
  std::string final_tree;  // the last best tree as pre-order kinds, "PROC2 SR MR"
  // When simplified: the final tree simplified (record/Simplify.h), as
  // pre-order kinds, and the test lists of each length that it sorts, the
  // same as the final tree's for the lengths of the equivalence. Empty and
  // all zero otherwise.
  std::string simplified_tree;
  GeneralityCounts simplified_sorted{};
  // The name of the experiment's setup that made it; empty outside an
  // experiment.
  std::string setup;
  // The first generation whose program the record did not keep, its
  // programs having passed kRunProgramsLimit; none when it kept them all.
  std::optional<int> programs_cut;
};

// The longest name a setup of an experiment may have.
constexpr std::size_t kMaxSetupName = 16;

// Whether `name` has the form of a setup's name, whatever its length: a
// word of letters, digits, '-' and '_' that starts with a letter.
bool IsSetupWord(const std::string& name);

// Makes the run with this seed, population and generations and records it,
// measuring every generation's best program on `suite` unless it is null.
// An exception from the engine propagates.
// REQUIRES: population >= 1; generations >= 0.
RunRecord RecordRun(unsigned seed, int population, int generations, const GeneralitySuite* suite);
// The same run under `settings`; settings that CheckSettings finds fault
// with throw std::invalid_argument before any draw, as RunEvolution does.
RunRecord RecordRun(unsigned seed, const SearchSettings& settings, const GeneralitySuite* suite);
// The same measuring through `cache`, which keeps its measurements for the
// runs after this one, unless it is null.
RunRecord RecordCachedRun(unsigned seed, const SearchSettings& settings, GeneralityCache* cache);

// Simplifies the record's final tree into `simplified_tree` and measures it
// on `suite` unless that is null. REQUIRES: `final_tree` is one whole tree.
void AddSimplifiedProgram(RunRecord* record, const GeneralitySuite* suite);
// The same measuring within `passes` passes, as a run of that many passes
// per list measures its programs. REQUIRES: as above; `passes` >= 1.
void AddSimplifiedProgram(RunRecord* record, const GeneralitySuite* suite, int passes);
// The same telling `observe` how the simplification goes.
void AddSimplifiedProgram(RunRecord* record, const GeneralitySuite* suite, int passes,
                          const SimplifyObserver& observe);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_RUNRECORD_H_
