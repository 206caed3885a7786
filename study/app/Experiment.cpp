#include "app/Experiment.h"

#include <unistd.h>

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ExperimentFile.h"
#include "app/Messages.h"
#include "app/RunsInOrder.h"
#include "app/StudyFiles.h"
#include "app/StudyResults.h"
#include "app/StudySignals.h"
#include "app/StudyWorker.h"
#include "posix/ProgressLine.h"
#include "record/Generality.h"
#include "report/ExperimentTable.h"
#include "report/PairedRuns.h"
#include "report/StudyCsv.h"
#include "report/StudyTable.h"
#include "report/Summary.h"
#include "report/SummaryCounts.h"

namespace study {

namespace {

// What the parent keeps of an experiment while its runs finish: per setup
// the counts of its summary and its runs' scores by seed, and the per-run
// file in order. Task t is the seed at place t % seeds of setup t / seeds.
struct ExperimentRuns {
  std::vector<ExperimentSetup> setups;
  std::vector<unsigned> seeds;
  std::vector<SummaryCounts> counts;
  std::vector<SetupBests> bests;
  std::optional<RunsInOrder> runs;
  std::string error;  // why the last run could not be taken in

  std::size_t Tasks() const { return setups.size() * seeds.size(); }
  const ExperimentSetup& SetupOf(std::size_t task) const { return setups[task / seeds.size()]; }
  unsigned SeedOf(std::size_t task) const { return seeds[task % seeds.size()]; }

  bool Take(std::size_t task, RunRecord run) {
    const std::size_t setup = task / seeds.size();
    run.setup = setups[setup].name;
    counts[setup].Add(run);
    bests[setup].Add(task % seeds.size(), run);
    return !runs ||
           runs->Add(task, RunsCsvRows(run, setups[setup].settings, ExperimentRunsLayout()),
                     &error);
  }
};

// The options a study takes and an experiment does not.
Status CheckExperimentOptions(const StudyOptions& options) {
  const std::pair<bool, const char*> refused[] = {{!options.checkpoint.empty(), "--checkpoint"},
                                                  {options.shards > 1, "--shard"}};
  for (const auto& [given, name] : refused) {
    if (given) {
      return Status::BadInput(std::string(name) + " does not go with --experiment (see --help)");
    }
  }
  return CheckExperimentOutputs(options);
}

Status StartRunsFile(const StudyFiles& files, ExperimentRuns* experiment) {
  if (files.runs == nullptr) {
    return Status::Ok();
  }
  std::string error;
  if (!files.runs->Write(RunsCsvHeader(ExperimentRunsLayout()), &error)) {
    return Status::Failed(error);
  }
  experiment->runs.emplace(files.runs.get(), experiment->Tasks(),
                           [](std::size_t, std::string* rows, std::string*) {
                             rows->clear();
                             return false;
                           });
  return Status::Ok();
}

Status RunTasks(const StudyOptions& options, ExperimentRuns* experiment) {
  // Built once, before the workers are forked, so that they share it.
  std::optional<GeneralitySuite> suite;
  if (options.settings.generality > 0) {
    suite.emplace(options.settings.generality);
  }
  const GeneralitySuite* shared = suite ? &*suite : nullptr;
  std::vector<unsigned> tasks;
  std::vector<unsigned> task_seeds;
  for (std::size_t t = 0; t < experiment->Tasks(); ++t) {
    tasks.push_back(static_cast<unsigned>(t));
    task_seeds.push_back(experiment->SeedOf(t));
  }
  ProgressLine line(STDERR_FILENO, tasks.size(), 0);
  line.Update(0);
  bool out_of_memory = false;
  WorkerCalls calls;
  calls.task = [experiment, shared](unsigned task) {
    return WorkerRows(experiment->SeedOf(task), experiment->SetupOf(task).settings, shared);
  };
  calls.accept = [&](std::size_t task, const std::string& text) {
    if (text == kWorkerOutOfMemory) {
      out_of_memory = true;
      return false;
    }
    RunRecord run;
    experiment->error.clear();
    return ReadRunRows(text, experiment->SeedOf(task), experiment->SetupOf(task).settings, &run) &&
           experiment->Take(task, std::move(run));
  };
  calls.progress = [&line](std::size_t done) { line.Update(done); };
  calls.notice = [](const std::string& what) { Complain(what); };
  PoolOutcome outcome = RunWorkers(tasks, options.jobs, calls);
  line.Clear();
  if (outcome.kind == PoolOutcome::kFailed && out_of_memory) {
    throw std::bad_alloc();
  }
  if (outcome.kind == PoolOutcome::kFailed && !experiment->error.empty()) {
    outcome.failure = experiment->error;
  }
  return PoolStatus(outcome, task_seeds);
}

std::string Header(const StudyOptions& options, const ExperimentRuns& experiment) {
  const std::size_t setups = experiment.setups.size();
  const std::string runs =
      std::to_string(experiment.seeds.size()) + (experiment.seeds.size() == 1 ? " run" : " runs");
  if (setups == 1) {
    return "Experiment of 1 setup, " + experiment.setups[0].name + ", of " + runs + " (seeds " +
           options.seeds.Text() + "), " + SettingsText(experiment.setups[0].settings) + ", jobs " +
           std::to_string(options.jobs) + ".\n";
  }
  return "Experiment of " + std::to_string(setups) + " setups of " + runs + " each (seeds " +
         options.seeds.Text() + "), jobs " + std::to_string(options.jobs) + ".\n";
}

std::vector<AlgorithmRow> AlgorithmRows(const SummaryCounts& counts) {
  return counts.Settings().simplify ? counts.Algorithms().Rows() : std::vector<AlgorithmRow>();
}

// Each setup's tables, then the experiment's; one setup's alone as its study's.
std::string Tables(const std::vector<SetupResults>& results) {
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
  return tables + "\nThe setups against the control, " + results[0].name +
         ", seed by seed at their last generations:\n" + TerminalTables(ExperimentResult(results)) +
         "\nAt the control's cost of " + std::to_string(PassesRun(control, control.generations)) +
         " passes:\n" + TerminalTables(EqualCostResult(results));
}

Status CheckRunCount(const StudyOptions& options, std::size_t setups) {
  if (options.seeds.Count() * setups > SeedList::kMaxRuns) {
    return Status::BadInput(options.experiment + ": " + std::to_string(setups) + " setups of " +
                            std::to_string(options.seeds.Count()) + " seeds are more than the " +
                            std::to_string(SeedList::kMaxRuns) + " runs a study may make");
  }
  return Status::Ok();
}

}  // namespace

Status CheckExperimentOutputs(const StudyOptions& options) {
  const std::pair<bool, const char*> refused[] = {
      {!options.dot.empty(), "--dot"},
      {!options.algorithms_csv.empty(), "--algorithms-csv"},
      {!options.plot.empty(), "--plot"},
      {!options.report.empty(), "--report"}};
  for (const auto& [given, name] : refused) {
    if (given) {
      return Status::BadInput(std::string(name) + " does not go with an experiment (see --help)");
    }
  }
  return Status::Ok();
}

Status DeliverExperiment(const std::string& header, const std::vector<SetupResults>& setups,
                         StudyFiles& files) {
  StudyResults delivered;
  delivered.tables = header + Tables(setups);
  delivered.summary = [&setups] { return CsvTable(ExperimentSummaryResult(setups)); };
  return Deliver(delivered, files);
}

Status RunExperiment(const StudyOptions& options) {
  if (Status status = CatchStudySignals(); !status.ok()) {
    return status;
  }
  ExperimentRuns experiment;
  if (Status status = CheckExperimentOptions(options); !status.ok()) {
    return status;
  }
  if (Status status = ReadExperiment(options.experiment, options.settings, &experiment.setups);
      !status.ok()) {
    return status;
  }
  if (Status status = CheckRunCount(options, experiment.setups.size()); !status.ok()) {
    return status;
  }
  experiment.seeds = options.seeds.Expand();
  for (const ExperimentSetup& setup : experiment.setups) {
    experiment.counts.emplace_back(setup.settings);
    experiment.bests.emplace_back(experiment.seeds.size(), setup.settings.generations);
  }
  StudyFiles files;
  if (Status status = OpenOutputs(options, &files); !status.ok()) {
    return status;
  }
  if (Status status = StartRunsFile(files, &experiment); !status.ok()) {
    return status;
  }
  if (Status status = RunTasks(options, &experiment); !status.ok()) {
    return status;
  }
  std::vector<SetupResults> results;
  for (std::size_t s = 0; s < experiment.setups.size(); ++s) {
    results.push_back({experiment.setups[s].name, &experiment.counts[s], &experiment.bests[s],
                       Summarize(experiment.counts[s])});
  }
  return DeliverExperiment(Header(options, experiment), results, files);
}

}  // namespace study
