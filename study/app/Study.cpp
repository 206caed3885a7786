#include "app/Study.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Run.h"
#include "app/Checkpoint.h"
#include "app/Experiment.h"
#include "app/ExperimentMerge.h"
#include "app/Messages.h"
#include "app/RunsInOrder.h"
#include "app/StudyFiles.h"
#include "app/StudyPage.h"
#include "app/StudyResults.h"
#include "app/StudySignals.h"
#include "app/StudyWorker.h"
#include "app/WorkerRecord.h"
#include "posix/ProgressLine.h"
#include "posix/WorkerPool.h"
#include "record/Generality.h"
#include "record/RunRecord.h"
#include "record/TreeText.h"
#include "report/Algorithms.h"
#include "report/Plot.h"
#include "report/SettingsFact.h"
#include "report/StudyCsv.h"
#include "report/StudyTable.h"
#include "report/Summary.h"
#include "report/SummaryCounts.h"

namespace study {

namespace {

// The graph of the program that stands for the study, with a comment that
// says where it comes from.
std::string BestProgramGraph(const SummaryCounts& counts) {
  const StudySettings& settings = counts.Settings();
  const RunRecord& run = counts.BestRun();
  const GenerationRecord& last = run.generations.back();
  const std::string generality = settings.generality > 0 ? ProgramGenerality(last.sorted, settings)
                                                         : "generality not measured";
  std::vector<Nodes> kinds;
  // Every record's trees were checked whole when they were received or read.
  ParsePreorderKinds(run.final_tree, &kinds);
  const std::string comment = "The best final program of the study: seed " +
                              std::to_string(run.seed) + ", score " + std::to_string(last.best) +
                              ", " + generality + ", " + std::to_string(last.size) + " nodes";
  if (!settings.simplify) {
    return DotGraph(kinds, comment);
  }
  std::vector<Nodes> simplified;
  ParsePreorderKinds(run.simplified_tree, &simplified);
  return DotGraph(kinds, simplified,
                  comment + ", simplified to " + std::to_string(simplified.size()) + " nodes");
}

// Builds the results of a finished study or merge from its runs and
// delivers them. A study without runs (an empty shard) has only its per-run
// file and its header line.
Status DeliverSummary(const std::string& header, const PageOrigin& origin,
                      const SummaryCounts& counts, StudyFiles& files) {
  StudyResults results;
  results.tables = header;
  if (counts.Runs() == 0) {
    return Deliver(results, files);
  }
  const StudySettings& settings = counts.Settings();
  const std::vector<SummaryRow> rows = Summarize(counts);
  const std::vector<AlgorithmRow> algorithms =
      settings.simplify ? counts.Algorithms().Rows() : std::vector<AlgorithmRow>();
  results.tables += StudyTables(rows, algorithms, settings);
  results.summary = [&rows] { return SummaryCsv(rows); };
  results.graph = [&counts] { return BestProgramGraph(counts); };
  results.algorithms = [&] { return AlgorithmsCsv(algorithms, settings); };
  results.plot = [&](const Picture& picture) {
    return DrawPlot(SummaryCsv(rows), TrainedSpan(settings), BeyondSpan(settings), picture);
  };
  results.page = [&](const std::string& svg) {
    return StudyPage(counts, rows, algorithms, origin, svg);
  };
  return Deliver(results, files);
}

// The part of the study that the parent keeps while the runs finish: the
// counts the summary is made from, and the files the runs go to.
struct Progress : RunsKept {
  explicit Progress(const StudySettings& settings) : counts(settings) {}

  // Takes in the run at `index` of the part, as Keep.
  bool Take(std::size_t index, const RunRecord& run, std::string rows) {
    counts.Add(run);
    return Keep(index, run, std::move(rows));
  }

  SummaryCounts counts;
};

std::uint64_t WorkerMemory(const StudyOptions& options) {
  return study::WorkerMemory(options.worker_memory, options.jobs);
}

// Sets `*out_of_memory` when the pool failed because a worker ran out.
PoolOutcome RunAll(const std::vector<unsigned>& seeds, const std::vector<std::size_t>& indices,
                   const StudyOptions& options, const GeneralitySuite* suite, Progress* progress,
                   std::size_t total, bool* out_of_memory) {
  const StudySettings& settings = progress->counts.Settings();
  const std::size_t resumed = total - seeds.size();
  ProgressLine line(STDERR_FILENO, total, resumed);
  line.Update(resumed);
  // Each worker, a fork, fills a copy of its own.
  std::optional<GeneralityCache> cache;
  if (suite != nullptr) {
    cache.emplace(*suite);
  }
  WorkerCalls calls;
  const RunsLayout* layout = progress->RowsWanted() ? &CurrentRunsLayout() : nullptr;
  const RunsFileMark* mark = &progress->mark;
  calls.task = [&settings, &cache, layout, mark](unsigned seed) {
    return WorkerRecordOf(seed, settings, std::string(), layout, mark, cache ? &*cache : nullptr);
  };
  // A run that cannot be taken in fails the pool like a malformed one; the
  // reason is kept in `progress->error`.
  calls.accept = [&](std::size_t i, const std::string& text) {
    if (text == kWorkerOutOfMemory) {
      *out_of_memory = true;
      return false;
    }
    if (Status refused = WorkerRefusal(text); !refused.ok()) {
      return progress->SetAside("seed " + std::to_string(seeds[i]), refused.Message());
    }
    RunRecord run;
    std::string rows;
    progress->error.clear();
    return DecodeWorkerRecord(text, seeds[i], settings, &run, &rows) &&
           progress->Take(indices[i], run, std::move(rows));
  };
  calls.progress = [&](std::size_t done) {
    progress->SyncIfDue();
    line.Update(resumed + done);
  };
  calls.notice = [](const std::string& what) { Complain(what); };
  calls.memory_limit = WorkerMemory(options);
  PoolOutcome outcome = RunWorkers(seeds, options.jobs, calls);
  line.Clear();
  return outcome;
}

// The seeds as written, with the shard when the study is one.
std::string SeedsText(const StudyOptions& options) {
  std::string seeds = options.seeds.Text();
  if (options.shards > 1) {
    seeds += ", shard " + std::to_string(options.shard) + "/" + std::to_string(options.shards);
  }
  return seeds;
}

// The tables' header line. Only it says how many runs came from the
// checkpoint, so a study's files are the same whether it was resumed or not.
std::string Header(const StudyOptions& options, std::size_t runs, const StudySettings& settings,
                   const Checkpoint* checkpoint) {
  if (checkpoint == nullptr) {
    return StudyHeader(SeedsText(options), runs, settings, options.jobs);
  }
  return ResumedStudyHeader(SeedsText(options), runs, settings, options.jobs,
                            checkpoint->Resumed());
}

// A shard without seeds has no summary to make.
Status CheckShardOutputs(const StudyOptions& options, const SeedPart& part) {
  if (part.begin == part.end && OutputsNeedRuns(options)) {
    return Status::BadInput("shard " + std::to_string(options.shard) + "/" +
                            std::to_string(options.shards) + " holds no seeds, so it writes only " +
                            FilesWithoutRuns() + " (see --help)");
  }
  return Status::Ok();
}

// Opens the checkpoint, when asked for, taking in the runs it holds.
Status OpenCheckpoint(const StudyOptions& options, const SeedPart& part, Progress* progress) {
  if (options.checkpoint.empty()) {
    return Status::Ok();
  }
  StatusOr<std::unique_ptr<Checkpoint>> opened = Checkpoint::Open(
      options.checkpoint, options.settings, options.seeds, part,
      [progress](std::size_t, const RunRecord& run) { progress->counts.Add(run); });
  if (!opened.ok()) {
    return std::move(opened).status();
  }
  progress->checkpoint = *std::move(opened);
  return Status::Ok();
}

// Starts the per-run file, when asked for, with its header and the rows of
// the runs that the checkpoint holds ahead of the first to run.
Status StartRunsFile(const StudyFiles& files, std::size_t total, Progress* progress) {
  if (files.runs == nullptr) {
    return Status::Ok();
  }
  if (Status status = files.runs->Write(RunsCsvHeader()); !status.ok()) {
    return status;
  }
  Checkpoint* checkpoint = progress->checkpoint.get();
  progress->runs.emplace(files.runs.get(), total, HeldIn(checkpoint));
  return progress->runs->Flush();
}

// The seeds of the part still to run, none that the checkpoint holds.
struct PendingSeeds {
  std::vector<unsigned> seeds;
  std::vector<std::size_t> indices;  // of each seed in the part
};

PendingSeeds SeedsToRun(const StudyOptions& options, const SeedPart& part,
                        const Checkpoint* checkpoint) {
  PendingSeeds pending;
  const std::vector<unsigned> all = options.seeds.Expand();
  for (std::size_t i = 0; i < static_cast<std::size_t>(part.end - part.begin); ++i) {
    if (checkpoint == nullptr || !checkpoint->Holds(i)) {
      pending.seeds.push_back(all[part.begin + i]);
      pending.indices.push_back(i);
    }
  }
  return pending;
}

// Runs the seeds the checkpoint does not hold, taking every run into
// `progress`, its per-run file and its checkpoint.
Status GatherRuns(const StudyOptions& options, const SeedPart& part, const StudyFiles& files,
                  Progress* progress) {
  const auto total = static_cast<std::size_t>(part.end - part.begin);
  if (Status status = StartRunsFile(files, total, progress); !status.ok()) {
    return status;
  }
  // Built once, before the workers are forked, so that they share it.
  std::optional<GeneralitySuite> suite;
  if (options.settings.generality > 0) {
    suite.emplace(options.settings.generality);
  }
  const PendingSeeds pending = SeedsToRun(options, part, progress->checkpoint.get());
  bool out_of_memory = false;
  const PoolOutcome outcome = RunAll(pending.seeds, pending.indices, options,
                                     suite ? &*suite : nullptr, progress, total, &out_of_memory);
  const RunName run_name = [&pending](std::size_t index) {
    return "seed " + std::to_string(pending.seeds[index]);
  };
  if (outcome.kind == PoolOutcome::kFailed && out_of_memory) {
    return OutOfMemory("the run of " + run_name(outcome.failed_index), WorkerMemory(options));
  }
  return progress->Ended(outcome, pending.seeds.size(), run_name);
}

PageOrigin StudyOrigin(const StudyOptions& options, std::size_t total) {
  const StudySettings& settings = options.settings;
  return {StudyTitle(SeedsText(options), total, settings),
          {{"settings", SettingsFact(settings)},
           {"seeds", options.seeds.Text()},
           {"runs", std::to_string(total)}},
          options.command,
          options.trace_list};
}

PageOrigin MergeOrigin(const StudyOptions& options, const SummaryCounts& counts) {
  const auto runs = static_cast<std::size_t>(counts.Runs());
  return {MergeTitle(options.merge.size(), runs, counts.Settings()),
          {{"settings", SettingsFact(counts.Settings())},
           {"seeds", "those of the runs in the files"},
           {"files", FilesFact(options.merge)},
           {"runs", std::to_string(runs)}},
          options.command,
          options.trace_list};
}

}  // namespace

// Once the report cannot be written, the run goes on to its end unprinted:
// an observer has no way to end it, and a run costs as much as its report.
Status ReplayRun(const StudyOptions& options) {
  bool printed = true;
  RunEvolution(options.replay_seed, options.settings.Search(),
               [&printed](int generation, int average, const Program& best) {
                 if (printed && generation > 0) {
                   PrintGeneration(average, best);
                 }
                 printed = printed && static_cast<bool>(std::cout);
               });
  return printed ? Status::Ok() : Status::Failed("cannot write the report to standard output");
}

// Every early return drops the files opened: a PendingFile discards itself
// when destroyed.
Status RunStudy(const StudyOptions& options) {
  if (!options.experiment.empty()) {
    return RunExperiment(options);
  }
  if (Status status = CatchStudySignals(); !status.ok()) {
    return status;
  }
  const SeedPart part = PartOf(options.seeds.Count(), options.shard, options.shards);
  if (Status status = CheckShardOutputs(options, part); !status.ok()) {
    return status;
  }
  StudyFiles files;
  if (Status status = OpenStudyFiles(options, &files); !status.ok()) {
    return status;
  }
  Progress progress(options.settings);
  const std::vector<unsigned> all = options.seeds.Expand();
  for (auto i = part.begin; i < part.end; ++i) {
    AddToMark(all[i], std::string(), &progress.mark);
  }
  if (Status status = OpenCheckpoint(options, part, &progress); !status.ok()) {
    return status;
  }
  if (Status status = GatherRuns(options, part, files, &progress); !status.ok()) {
    return status;
  }
  const auto total = static_cast<std::size_t>(part.end - part.begin);
  return DeliverSummary(Header(options, total, options.settings, progress.checkpoint.get()),
                        StudyOrigin(options, total), progress.counts, files);
}

Status MergeStudies(const StudyOptions& options) {
  if (Status status = CatchStudySignals(); !status.ok()) {
    return status;
  }
  StudyFiles files;
  if (Status status = OpenStudyFiles(options, &files); !status.ok()) {
    return status;
  }
  std::optional<SummaryCounts> counts;
  MergedExperiment experiment;
  Status read =
      ReadRunFiles(options.merge, [&](const RunRecord& run, const StudySettings& settings) {
        if (!run.setup.empty()) {
          experiment.Add(run, settings);
          return;
        }
        if (!counts) {
          counts.emplace(settings);
        }
        counts->Add(run);
      });
  if (!read.ok()) {
    return read;
  }
  if (!experiment.Empty()) {
    return experiment.Deliver(options, files);
  }
  if (!counts) {
    return Status::BadInput("the files hold no runs");
  }
  if (options.at_generation >= 0 || options.all_pairs) {
    return Status::BadInput(
        std::string(options.at_generation >= 0 ? "--at-generation" : "--pairs") +
        " goes with an experiment's runs, and the files hold a study's");
  }
  if (!counts->Settings().simplify && files.algorithms != nullptr) {
    return Status::BadInput("--algorithms-csv needs simplified programs, and the files hold none");
  }
  const std::string header = MergeHeader(
      options.merge.size(), static_cast<std::size_t>(counts->Runs()), counts->Settings());
  return DeliverSummary(header, MergeOrigin(options, *counts), *counts, files);
}

}  // namespace study
