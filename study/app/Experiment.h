#ifndef QUORVANE_STUDY_APP_EXPERIMENT_H_
#define QUORVANE_STUDY_APP_EXPERIMENT_H_

#include <string>
#include <vector>

#include "app/StudyFiles.h"
#include "app/StudyOptions.h"
#include "app/StudyPage.h"
#include "posix/Status.h"
#include "report/ExperimentTable.h"

namespace study {

// Runs the experiment of `options.experiment` (see ExperimentFile.h): every
// seed of the list under every setup, all the (setup, seed) tasks in one
// pool of `options.jobs` workers, so that each setup's runs are those its
// own study would make, whatever the jobs. Writes the per-run file with the
// setup column, setups in the file's order and seeds in the list's within
// each; the summary with one block per setup and the paired tests against
// the control; and prints each setup's tables and the experiment's, or,
// for an experiment of one setup, that setup's study's tables. The runs of
// the experiment are setup 0's seeds in order, then setup 1's, and so on:
// --shard cuts that list, and a shard writes its per-run file alone;
// --checkpoint keeps them as a study's checkpoint does. Returns as RunStudy
// does, and bad input, writing nothing, for an experiment file
// ExperimentFile refuses, for more runs than a study may make, for an
// output an experiment does not write (CheckExperimentOutputs) or a shard's
// output other than the per-run file, and for a checkpoint of other runs.
Status RunExperiment(const StudyOptions& options);

// Bad input for an output an experiment does not write: --dot,
// --algorithms-csv.
Status CheckExperimentOutputs(const StudyOptions& options);

// Delivers an experiment's results under the header line `header`: each
// setup's tables and the experiment's, or one setup's study's tables; the
// summary with the paired tests (ExperimentSummaryResult); and the plot of
// every setup on common axes (DrawExperimentPlot), or one setup's study's;
// and the report (ExperimentPage, or one setup's StudyPage), its header
// from `origin`.
// The tables read the setups as `view` asks; bad input, writing nothing,
// for a view the setups cannot give (CheckView).
// REQUIRES: `setups` is not empty, the first the control, all of one seed list.
Status DeliverExperiment(const std::string& header, const PageOrigin& origin,
                         const std::vector<SetupResults>& setups, const ExperimentView& view,
                         StudyFiles& files);

// The view --at-generation and --pairs ask for.
ExperimentView ViewOf(const StudyOptions& options);

// Bad input for --at-generation beyond the control's last generation, and
// for either option with an experiment of one setup, which has no pairs.
Status CheckView(const ExperimentView& view, const StudySettings& control, std::size_t setups);

// The report's facts of the setups: their names, the control first.
std::string SetupsFact(const std::vector<SetupResults>& setups);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_EXPERIMENT_H_
