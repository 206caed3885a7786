#ifndef QUORVANE_STUDY_APP_EXPERIMENTMERGE_H_
#define QUORVANE_STUDY_APP_EXPERIMENTMERGE_H_

#include <map>
#include <string>
#include <vector>

#include "app/StudyFiles.h"
#include "app/StudyOptions.h"
#include "posix/Status.h"
#include "record/RunRecord.h"
#include "report/PairedRuns.h"
#include "report/SummaryCounts.h"

namespace study {

// An experiment's runs as a merge reads them from per-run files with the
// setup column: grouped by setup, the setups in the order they first
// appear, so the first file's first setup is the control. Keeps each
// setup's counts and, for the paired tests, each run's best scores by seed.
// Owns what it holds; built by Add alone.
class MergedExperiment {
 public:
  // REQUIRES: run.setup is not empty; `settings` are those of every run of
  // that setup; no run of that setup and seed was added.
  void Add(const RunRecord& run, const StudySettings& settings);

  bool Empty() const { return setups_.empty(); }

  // Delivers the merge as RunExperiment delivers an experiment, under a
  // header that counts the setups, the runs and the files. Bad input,
  // writing nothing, when a setup's seeds are not the control's, or an
  // output is one an experiment does not write.
  Status Deliver(const StudyOptions& options, StudyFiles& files) const;

 private:
  struct Setup {
    std::string name;
    SummaryCounts counts;
    std::map<unsigned, RunRecord> bests;  // by seed: each run's generations alone
  };

  // Each setup's best scores by seed, in the seeds' order. Bad input when
  // a setup's seeds are not the control's.
  Status PairBests(std::vector<SetupBests>* bests) const;

  std::vector<Setup> setups_;
};

}  // namespace study

#endif  // QUORVANE_STUDY_APP_EXPERIMENTMERGE_H_
