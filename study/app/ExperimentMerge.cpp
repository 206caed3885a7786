/*
 * Groups the runs of several per-run files by setup name and turns them into an experiment's
 * results. Add builds the groups one run at a time; Deliver then checks the options, has PairBests
 * line the setups' runs up by seed, summarizes each setup's counts and hands everything to
 * DeliverExperiment. The group at index 0 is the control, so the first run added decides it, and
 * Deliver needs at least one run to have been added.
 */
#include "app/ExperimentMerge.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "app/Experiment.h"
#include "report/ExperimentTable.h"
#include "report/PairedRuns.h"
#include "report/Summary.h"

namespace study {

namespace {

std::string Runs(std::size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

std::string Files(std::size_t files) {
  return std::to_string(files) + (files == 1 ? " file" : " files");
}

}  // namespace

void MergedExperiment::Add(const RunRecord& run, const StudySettings& settings) {
  auto setup = std::find_if(setups_.begin(), setups_.end(),
                            [&run](const Setup& known) { return known.name == run.setup; });
  if (setup == setups_.end()) {
    setups_.push_back({run.setup, SummaryCounts(settings), {}});
    setup = std::prev(setups_.end());
  }
  setup->counts.Add(run);
  // Only the seed and the generations are copied, so a run's trees are not held here for the rest
  // of the merge.
  RunRecord& kept = setup->bests[run.seed];
  kept.seed = run.seed;
  kept.generations = run.generations;
}

Status MergedExperiment::PairBests(std::vector<SetupBests>* bests) const {
  const Setup& control = setups_[0];
  bests->reserve(setups_.size());
  for (const Setup& setup : setups_) {
    // The maps iterate in ascending seed order, so this compares seed sets, whatever order the
    // files gave: 1, 2, 3 differs from 1, 2 and from 1, 2, 4.
    const bool same_seeds = std::equal(
        setup.bests.begin(), setup.bests.end(), control.bests.begin(), control.bests.end(),
        [](const auto& these, const auto& those) { return these.first == those.first; });
    if (!same_seeds) {
      return Status::BadInput("the runs of setup " + setup.name +
                              " are not of the seeds of the control's, " + control.name);
    }
    bests->emplace_back(setup.bests.size(), setup.counts.Settings().generations);
    std::size_t place = 0;
    for (const auto& [seed, run] : setup.bests) {
      // The seed sets being equal, a place stands for the same seed in every setup.
      bests->back().Add(place++, run);
    }
  }
  return Status::Ok();
}

Status MergedExperiment::Deliver(const StudyOptions& options, StudyFiles& files) const {
  if (Status status = CheckExperimentOutputs(options); !status.ok()) {
    return status;
  }
  std::vector<SetupBests> bests;
  if (Status status = PairBests(&bests); !status.ok()) {
    return status;
  }
  const Setup& control = setups_[0];
  std::vector<SetupResults> results;
  for (std::size_t s = 0; s < setups_.size(); ++s) {
    // The results point into `setups_` and `bests`, so `bests` must be complete by now and stay
    // unchanged until delivery ends.
    results.push_back(
        {setups_[s].name, &setups_[s].counts, &bests[s], Summarize(setups_[s].counts)});
  }
  const std::size_t runs = control.bests.size();
  const std::string header =
      setups_.size() == 1
          ? "Merge of an experiment of 1 setup, " + control.name + ", of " + Runs(runs) + " from " +
                Files(options.merge.size()) + ", " + SettingsText(control.counts.Settings()) + ".\n"
          : "Merge of an experiment of " + std::to_string(setups_.size()) + " setups of " +
                Runs(runs) + " each from " + Files(options.merge.size()) + ".\n";
  // The title is the header without its closing full stop and newline, hence the 2.
  const PageOrigin origin{header.substr(0, header.size() - 2),
                          {{"setups", SetupsFact(results)},
                           {"seeds", "those of the runs in the files"},
                           {"files", FilesFact(options.merge)},
                           {"runs", std::to_string(runs * setups_.size())}},
                          options.command,
                          options.trace_list};
  return DeliverExperiment(header, origin, results, ViewOf(options), files);
}

}  // namespace study
