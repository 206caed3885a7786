#include "app/Experiment.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Checkpoint.h"
#include "app/ExperimentFile.h"
#include "app/Messages.h"
#include "app/RunsInOrder.h"
#include "app/SeedList.h"
#include "app/StudyFiles.h"
#include "app/StudyResults.h"
#include "app/StudySignals.h"
#include "app/StudyWorker.h"
#include "app/WorkerRecord.h"
#include "posix/ProgressLine.h"
#include "record/Generality.h"
#include "report/ExperimentTable.h"
#include "report/PairedRuns.h"
#include "report/Plot.h"
#include "report/StudyCsv.h"
#include "report/StudyTable.h"
#include "report/Summary.h"
#include "report/SummaryCounts.h"

namespace study {

namespace {

// What the parent keeps of an experiment while its runs finish: per setup
// the counts of its summary and its runs' scores by seed, and the files
// the runs go to. Task t of the whole experiment is the seed
// at place t % seeds of setup t / seeds; the part of them to run is the
// shard's, task t at index t - part.begin of it.
struct ExperimentRuns : RunsKept {
  std::vector<ExperimentSetup> setups;
  std::vector<unsigned> seeds;
  SeedPart part{0, 0};
  std::vector<SummaryCounts> counts;
  std::vector<SetupBests> bests;
  std::size_t Tasks() const { return setups.size() * seeds.size(); }
  std::size_t PartSize() const { return static_cast<std::size_t>(part.end - part.begin); }
  const ExperimentSetup& SetupOf(std::size_t task) const { return setups[task / seeds.size()]; }
  unsigned SeedOf(std::size_t task) const { return seeds[task % seeds.size()]; }
  // The run's name in a worker's process name and in a failure.
  std::string NameOf(std::size_t task) const {
    return SetupOf(task).name + " seed " + std::to_string(SeedOf(task));
  }
  // What the progress line says runs while `task` is the first of the
  // part's unfinished runs: "setup tournament7, 4 of 8".
  std::string RunningText(std::size_t task) const {
    return "setup " + SetupOf(task).name + ", " + std::to_string(task / seeds.size() + 1) + " of " +
           std::to_string(setups.size());
  }

  // Counts the run of `task`, whose setup it names.
  void Count(std::size_t task, const RunRecord& run) {
    // Both runs read from the checkpoint and fresh ones from Take come through here, exactly once
    // each, or a resumed experiment would give other results. The seed's place, not its value,
    // goes to `bests`, so the same place means the same seed in each setup.
    counts[task / seeds.size()].Add(run);
    bests[task / seeds.size()].Add(task % seeds.size(), run);
  }

  // Takes in the run of `task`, as Keep.
  bool Take(std::size_t task, RunRecord run, std::string rows) {
    run.setup = SetupOf(task).name;
    Count(task, run);
    return Keep(task - static_cast<std::size_t>(part.begin), run, std::move(rows));
  }
};

// The options a study takes and an experiment does not; a shard writes only
// what needs no other shard's runs.
Status CheckExperimentOptions(const StudyOptions& options) {
  if (options.shards > 1 &&
      (!options.summary_csv.empty() || !options.plot.empty() || !options.report.empty() ||
       !options.dot.empty() || !options.algorithms_csv.empty())) {
    return Status::BadInput(
        "a shard of an experiment writes only --runs-csv and --checkpoint; merge the shards "
        "for the rest (see --help)");
  }
  return CheckExperimentOutputs(options);
}

Status OpenExperimentCheckpoint(const StudyOptions& options, ExperimentRuns* experiment) {
  if (options.checkpoint.empty()) {
    return Status::Ok();
  }
  StatusOr<std::unique_ptr<Checkpoint>> opened = Checkpoint::OpenExperiment(
      options.checkpoint, experiment->setups, options.seeds, experiment->part,
      [experiment](std::size_t index, const RunRecord& run) {
        experiment->Count(static_cast<std::size_t>(experiment->part.begin) + index, run);
      });
  if (!opened.ok()) {
    return std::move(opened).status();
  }
  experiment->checkpoint = *std::move(opened);
  return Status::Ok();
}

Status StartRunsFile(const StudyFiles& files, ExperimentRuns* experiment) {
  if (files.runs == nullptr) {
    return Status::Ok();
  }
  if (Status status = files.runs->Write(RunsCsvHeader(ExperimentRunsLayout())); !status.ok()) {
    return status;
  }
  Checkpoint* checkpoint = experiment->checkpoint.get();
  experiment->runs.emplace(files.runs.get(), experiment->PartSize(), HeldIn(checkpoint));
  return experiment->runs->Flush();
}

// The tasks of the part that the checkpoint does not hold.
std::vector<unsigned> PendingTasks(const ExperimentRuns& experiment) {
  std::vector<unsigned> tasks;
  // The index counts within the part, but the list holds task numbers of the whole experiment: for
  // tasks 10 to 13 with indexes 0 and 2 held, it is 11 and 13.
  for (std::size_t index = 0; index < experiment.PartSize(); ++index) {
    if (experiment.checkpoint == nullptr || !experiment.checkpoint->Holds(index)) {
      tasks.push_back(static_cast<unsigned>(experiment.part.begin + index));
    }
  }
  return tasks;
}

// `cache` may be null; each worker, a fork, fills a copy of its own.
WorkerCalls Calls(const std::vector<unsigned>& tasks, GeneralityCache* cache,
                  ExperimentRuns* experiment, ProgressLine* line, bool* out_of_memory) {
  const std::size_t resumed = experiment->PartSize() - tasks.size();
  WorkerCalls calls;
  // The pool names a worker by what it hands over, the task's number here,
  // so the worker names itself again by the run it makes.
  const RunsLayout* layout = experiment->RowsWanted() ? &ExperimentRunsLayout() : nullptr;
  calls.task = [experiment, cache, layout](unsigned task) {
    prctl(PR_SET_NAME, experiment->NameOf(task).c_str());
    const ExperimentSetup& setup = experiment->SetupOf(task);
    return WorkerRecordOf(experiment->SeedOf(task), setup.settings, setup.name, layout,
                          &experiment->mark, cache);
  };
  calls.accept = [&tasks, experiment, out_of_memory](std::size_t i, const std::string& text) {
    if (text == kWorkerOutOfMemory) {
      *out_of_memory = true;
      return false;
    }
    if (Status refused = WorkerRefusal(text); !refused.ok()) {
      return experiment->SetAside(experiment->NameOf(tasks[i]), refused.Message());
    }
    const std::size_t task = tasks[i];
    RunRecord run;
    std::string rows;
    experiment->error.clear();
    return DecodeWorkerRecord(text, experiment->SeedOf(task), experiment->SetupOf(task).settings,
                              &run, &rows) &&
           experiment->Take(task, std::move(run), std::move(rows));
  };
  calls.progress = [&tasks, experiment, line, resumed](std::size_t done) {
    experiment->SyncIfDue();
    // The pool hands the tasks out in order, so the first unfinished one
    // is running, and its setup with it.
    line->Update(
        resumed + done,
        tasks.empty() ? "" : experiment->RunningText(tasks[std::min(done, tasks.size() - 1)]));
  };
  calls.notice = [](const std::string& what) { Complain(what); };
  return calls;
}

Status RunTasks(const StudyOptions& options, ExperimentRuns* experiment) {
  // Built once, before the workers are forked, so that they share it.
  std::optional<GeneralitySuite> suite;
  if (options.settings.generality > 0) {
    suite.emplace(options.settings.generality);
  }
  const std::vector<unsigned> tasks = PendingTasks(*experiment);
  const std::size_t resumed = experiment->PartSize() - tasks.size();
  ProgressLine line(STDERR_FILENO, experiment->PartSize(), resumed);
  line.Update(resumed);
  bool out_of_memory = false;
  std::optional<GeneralityCache> cache;
  if (suite) {
    cache.emplace(*suite);
  }
  WorkerCalls calls = Calls(tasks, cache ? &*cache : nullptr, experiment, &line, &out_of_memory);
  const std::uint64_t limit = WorkerMemory(options.worker_memory, options.jobs);
  calls.memory_limit = limit;
  const PoolOutcome outcome = RunWorkers(tasks, options.jobs, calls);
  line.Clear();
  const RunName run_name = [&tasks, experiment](std::size_t index) {
    return experiment->NameOf(tasks[index]);
  };
  if (outcome.kind == PoolOutcome::kFailed && out_of_memory) {
    return OutOfMemory("the run of " + run_name(outcome.failed_index), limit);
  }
  return experiment->Ended(outcome, tasks.size(), run_name);
}

// The seeds as written, with the shard's part of the runs when the
// experiment is cut into shards.
std::string SeedsText(const StudyOptions& options, const ExperimentRuns& experiment) {
  std::string seeds = "seeds " + options.seeds.Text();
  // For shard 2 of 3 with 10 of 30 runs this adds ", shard 2/3: 10 of its 30 runs".
  if (options.shards > 1) {
    seeds += ", shard " + std::to_string(options.shard) + "/" + std::to_string(options.shards) +
             ": " + std::to_string(experiment.PartSize()) + " of its " +
             std::to_string(experiment.Tasks()) + " runs";
  }
  return seeds;
}

// What the experiment ran, the page's title and the start of the tables'
// header line.
std::string Title(const StudyOptions& options, const ExperimentRuns& experiment) {
  const std::size_t setups = experiment.setups.size();
  const std::string runs =
      std::to_string(experiment.seeds.size()) + (experiment.seeds.size() == 1 ? " run" : " runs");
  if (setups == 1) {
    return "Experiment of 1 setup, " + experiment.setups[0].name + ", of " + runs + " (" +
           SeedsText(options, experiment) + "), " + SettingsText(experiment.setups[0].settings);
  }
  // Several setups have no settings in common to show here; Tables prints each one's under its own
  // heading.
  return "Experiment of " + std::to_string(setups) + " setups of " + runs + " each (" +
         SeedsText(options, experiment) + ")";
}

// The tables' header line; only it gives the jobs and how many runs came
// from the checkpoint, so the files are the same whatever the jobs and
// whether resumed or not.
std::string Header(const StudyOptions& options, const ExperimentRuns& experiment) {
  const std::string resumed =
      experiment.checkpoint != nullptr
          ? ", " + std::to_string(experiment.checkpoint->Resumed()) + " from the checkpoint"
          : "";
  return Title(options, experiment) + ", jobs " + std::to_string(options.jobs) + resumed + ".\n";
}

// Empty unless the setup simplifies its programs.
std::vector<AlgorithmRow> AlgorithmRows(const SummaryCounts& counts) {
  return counts.Settings().simplify ? counts.Algorithms().Rows() : std::vector<AlgorithmRow>();
}

// Each setup's tables, then the experiment's; one setup's alone as its study's.
std::string Tables(const std::vector<SetupResults>& results, const ExperimentView& view) {
  if (results.size() == 1) {
    const SummaryCounts& counts = *results[0].counts;
    return StudyTables(results[0].rows, AlgorithmRows(counts), counts.Settings());
  }
  std::string tables;
  for (const SetupResults& setup : results) {
    const SummaryCounts& counts = *setup.counts;
    tables += "\nSetup " + setup.name + ": " + SettingsText(counts.Settings()) + ".\n" +
              StudyTables(setup.rows, AlgorithmRows(counts), counts.Settings());
  }
  const StudySettings& control = results[0].counts->Settings();
  tables += "\nThe setups against " + ControlPhrase(results[0].name) + ", seed by seed " +
            GenerationPhrase(view) + ":\n" +
            TerminalTables(ExperimentResult(results, view.generation));
  if (const std::optional<std::string> bound = GeneralityBoundSentence(control)) {
    tables += *bound + "\n";
  }
  if (view.all_pairs) {
    tables += "\nEvery pair of setups, seed by seed " + GenerationPhrase(view) +
              ", Holm-adjusted over all the pairs:\n" +
              TerminalTables(PairsResult(results, view.generation));
  }
  return tables + "\nAt the control's cost of " +
         std::to_string(PassesRun(control, control.generations)) + " passes:\n" +
         TerminalTables(EqualCostResult(results));
}

// Limits the whole experiment, not the shard, so cutting it into more shards does not allow more
// runs. Exactly kMaxRuns is still accepted.
Status CheckRunCount(const StudyOptions& options, std::size_t setups) {
  if (options.seeds.Count() * setups > SeedList::kMaxRuns) {
    return Status::BadInput(options.experiment + ": " + std::to_string(setups) + " setups of " +
                            std::to_string(options.seeds.Count()) + " seeds are more than the " +
                            std::to_string(SeedList::kMaxRuns) + " runs a study may make");
  }
  return Status::Ok();
}

}  // namespace

// Reports the first refused option in the table's order: with both given, the message names --dot.
Status CheckExperimentOutputs(const StudyOptions& options) {
  const std::pair<bool, const char*> refused[] = {
      {!options.dot.empty(), "--dot"}, {!options.algorithms_csv.empty(), "--algorithms-csv"}};
  for (const auto& [given, name] : refused) {
    if (given) {
      return Status::BadInput(std::string(name) + " does not go with an experiment (see --help)");
    }
  }
  return Status::Ok();
}

// Setups named base and wide give "base, wide (the first the control)".
std::string SetupsFact(const std::vector<SetupResults>& setups) {
  std::string names;
  for (const SetupResults& setup : setups) {
    names += (names.empty() ? "" : ", ") + setup.name;
  }
  return names + " (the first the control)";
}

ExperimentView ViewOf(const StudyOptions& options) {
  ExperimentView view;
  if (options.at_generation >= 0) {
    view.generation = options.at_generation;
  }
  view.all_pairs = options.all_pairs;
  return view;
}

Status CheckView(const ExperimentView& view, const StudySettings& control, std::size_t setups) {
  if (view.generation && *view.generation > control.generations) {
    return Status::BadInput("--at-generation " + std::to_string(*view.generation) +
                            " is beyond the control's last generation, " +
                            std::to_string(control.generations) + " (see --help)");
  }
  if ((view.generation || view.all_pairs) && setups == 1) {
    return Status::BadInput(std::string(view.generation ? "--at-generation" : "--pairs") +
                            " goes with an experiment of more than one setup (see --help)");
  }
  return Status::Ok();
}

Status DeliverExperiment(const std::string& header, const PageOrigin& origin,
                         const std::vector<SetupResults>& setups, const ExperimentView& view,
                         StudyFiles& files) {
  if (Status status = CheckView(view, setups[0].counts->Settings(), setups.size()); !status.ok()) {
    return status;
  }
  StudyResults delivered;
  delivered.page = [&](const std::string& svg) {
    if (setups.size() > 1) {
      return ExperimentPage(setups, view, origin, svg);
    }
    const SummaryCounts& counts = *setups[0].counts;
    return StudyPage(counts, setups[0].rows, AlgorithmRows(counts), origin, svg);
  };
  delivered.tables = header + Tables(setups, view);
  delivered.summary = [&setups] { return CsvTable(ExperimentSummaryResult(setups)); };
  delivered.plot = [&setups](const Picture& picture) {
    if (setups.size() == 1) {
      return DrawPlot(SummaryCsv(setups[0].rows), picture);
    }
    std::vector<std::string> names;
    names.reserve(setups.size());
    for (const SetupResults& setup : setups) {
      names.push_back(setup.name);
    }
    return DrawExperimentPlot(ExperimentPlotData(setups), names, CostsSpanTenfold(setups), picture);
  };
  return Deliver(delivered, files);
}

// Reads the setups and lays out the runs, before any output is opened.
Status PrepareExperiment(const StudyOptions& options, ExperimentRuns* experiment) {
  if (Status status = CheckExperimentOptions(options); !status.ok()) {
    return status;
  }
  StatusOr<std::vector<ExperimentSetup>> setups =
      ReadExperiment(options.experiment, options.settings);
  if (!setups.ok()) {
    return std::move(setups).status();
  }
  experiment->setups = *std::move(setups);
  if (Status status = CheckRunCount(options, experiment->setups.size()); !status.ok()) {
    return status;
  }
  if (Status status =
          CheckView(ViewOf(options), experiment->setups[0].settings, experiment->setups.size());
      !status.ok()) {
    return status;
  }
  experiment->seeds = options.seeds.Expand();
  experiment->part = PartOf(experiment->Tasks(), options.shard, options.shards);
  for (auto task = experiment->part.begin; task < experiment->part.end; ++task) {
    AddToMark(experiment->SeedOf(task), experiment->SetupOf(task).name, &experiment->mark);
  }
  for (const ExperimentSetup& setup : experiment->setups) {
    experiment->counts.emplace_back(setup.settings);
    experiment->bests.emplace_back(experiment->seeds.size(), setup.settings.generations);
  }
  return Status::Ok();
}

Status RunExperiment(const StudyOptions& options) {
  if (Status status = CatchStudySignals(); !status.ok()) {
    return status;
  }
  ExperimentRuns experiment;
  if (Status status = PrepareExperiment(options, &experiment); !status.ok()) {
    return status;
  }
  StudyFiles files;
  if (Status status = OpenStudyFiles(options, &files); !status.ok()) {
    return status;
  }
  if (Status status = OpenExperimentCheckpoint(options, &experiment); !status.ok()) {
    return status;
  }
  if (Status status = StartRunsFile(files, &experiment); !status.ok()) {
    return status;
  }
  if (Status status = RunTasks(options, &experiment); !status.ok()) {
    return status;
  }
  if (options.shards > 1) {
    StudyResults shard;
    shard.tables = Header(options, experiment);
    return Deliver(shard, files);
  }
  std::vector<SetupResults> results;
  for (std::size_t s = 0; s < experiment.setups.size(); ++s) {
    results.push_back({experiment.setups[s].name, &experiment.counts[s], &experiment.bests[s],
                       Summarize(experiment.counts[s])});
  }
  const std::string header = Header(options, experiment);
  const PageOrigin origin{Title(options, experiment),
                          {{"setups", SetupsFact(results)},
                           {"seeds", options.seeds.Text()},
                           {"runs", std::to_string(experiment.Tasks())}},
                          options.command,
                          options.trace_list};
  return DeliverExperiment(header, origin, results, ViewOf(options), files);
}

}  // namespace study
