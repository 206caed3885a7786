#ifndef QUORVANE_STUDY_APP_EXPERIMENT_H_
#define QUORVANE_STUDY_APP_EXPERIMENT_H_

#include "app/StudyOptions.h"
#include "posix/Status.h"

namespace study {

// Runs the experiment of `options.experiment` (see ExperimentFile.h): every
// seed of the list under every setup, all the (setup, seed) tasks in one
// pool of `options.jobs` workers, so that each setup's runs are those its
// own study would make, whatever the jobs. Writes the per-run file with the
// setup column, setups in the file's order and seeds in the list's within
// each; the summary with one block per setup and the paired tests against
// the control; and prints each setup's tables and the experiment's, or,
// for an experiment of one setup, that setup's study's tables. Returns as
// RunStudy does, and bad input, writing nothing, for an experiment file
// ExperimentFile refuses, for more runs than a study may make, and for an
// option an experiment does not take (--checkpoint, --shard, --dot,
// --algorithms-csv, --plot, --report).
Status RunExperiment(const StudyOptions& options);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_EXPERIMENT_H_
