#include "app/Study.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Run.h"
#include "app/Checkpoint.h"
#include "app/Messages.h"
#include "app/RunsInOrder.h"
#include "app/StudyFiles.h"
#include "app/StudyPage.h"
#include "posix/PendingFile.h"
#include "posix/ProgressLine.h"
#include "posix/StopSignals.h"
#include "posix/WorkerPool.h"
#include "record/Generality.h"
#include "record/RunRecord.h"
#include "record/TreeText.h"
#include "report/Algorithms.h"
#include "report/MergeFiles.h"
#include "report/Plot.h"
#include "report/StudyCsv.h"
#include "report/StudyTable.h"
#include "report/Summary.h"
#include "report/SummaryCounts.h"

namespace study {

namespace {

// Thrown by the replay's observer to end a run whose report cannot be
// written.
struct OutputFailed {};

// Writes what `make` gives to `file`, made only when the file is asked for.
bool Write(const std::unique_ptr<PendingFile>& file, const std::function<std::string()>& make,
           std::string* error) {
  return file == nullptr || file->Write(make(), error);
}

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

// Writes the report, with a plot drawn for it alone.
bool WriteReport(const SummaryCounts& counts, const std::vector<SummaryRow>& rows,
                 const std::vector<AlgorithmRow>& algorithms, const PageOrigin& origin,
                 PendingFile& report, std::string* error) {
  std::string svg;
  std::string failure;
  const auto draw = [&rows](int fd, std::string* why) {
    return DrawPlot(SummaryCsv(rows), fd, why);
  };
  if (!DrawForPage(draw, &svg, &failure)) {
    *error = "cannot draw the plot of " + report.Target() + ": " + FirstLine(failure);
    return false;
  }
  return report.Write(StudyPage(counts, rows, algorithms, origin, svg), error);
}

// Fills every pending file but the per-run file, which is streamed as the
// runs finish, drawing the plot from the summary. Only the committed files
// appear under their names.
bool WriteFiles(const SummaryCounts& counts, const std::vector<SummaryRow>& rows,
                const std::vector<AlgorithmRow>& algorithms, const PageOrigin& origin,
                const StudyFiles& files, std::string* error) {
  const auto summary = [&rows] { return SummaryCsv(rows); };
  const auto graph = [&counts] { return BestProgramGraph(counts); };
  const auto algorithm_rows = [&] { return AlgorithmsCsv(algorithms, counts.Settings()); };
  if (!Write(files.summary, summary, error) || !Write(files.dot, graph, error) ||
      !Write(files.algorithms, algorithm_rows, error)) {
    return false;
  }
  if (files.plot != nullptr) {
    std::string failure;
    if (!DrawPlot(SummaryCsv(rows), files.plot->Descriptor(), &failure)) {
      *error = "cannot draw " + files.plot->Target() + ": " + FirstLine(failure);
      return false;
    }
  }
  return files.report == nullptr ||
         WriteReport(counts, rows, algorithms, origin, *files.report, error);
}

// Writes the files and the tables of a finished study or merge, and
// delivers them together (see StudyFiles::Deliver). A study without runs
// (an empty shard) has only its per-run file and its header line.
int WriteResults(const std::string& header, const PageOrigin& origin, const SummaryCounts& counts,
                 StudyFiles& files) {
  std::string tables = header;
  std::string error;
  bool written = true;
  if (counts.Runs() > 0) {
    const StudySettings& settings = counts.Settings();
    const std::vector<SummaryRow> rows = Summarize(counts);
    const std::vector<AlgorithmRow> algorithms =
        settings.simplify ? counts.Algorithms().Rows() : std::vector<AlgorithmRow>();
    written = WriteFiles(counts, rows, algorithms, origin, files, &error);
    tables += SummaryTable(rows) +
              (settings.simplify ? "\n" + AlgorithmsTable(algorithms, settings) : "") +
              EffortLines(rows);
  }
  HonourStopSignal(files);
  if (!written || !files.Deliver(tables, &error)) {
    files.Discard();
    Complain(error);
    return kExitFailed;
  }
  return 0;
}

// What a worker that ran out of memory sends instead of its run's rows:
// short enough to need no allocation, and never a row of a per-run file.
const char kWorkerOutOfMemory[] = "out of memory";

// The part of the study that the parent keeps while the runs finish: the
// counts the summary is made from, the per-run file in the list's order
// and the checkpoint.
struct Progress {
  SummaryCounts counts;
  std::unique_ptr<Checkpoint> checkpoint;
  std::optional<RunsInOrder> runs;
  std::string error;  // why the last run could not be taken in

  // Takes in the run at `index` of the part.
  bool Take(std::size_t index, const RunRecord& run) {
    counts.Add(run);
    if (checkpoint != nullptr) {
      return checkpoint->Append(index, run, &error) && (!runs || runs->Flush(&error));
    }
    return !runs || runs->Add(index, RunsCsvRows(run, counts.Settings()), &error);
  }
};

// What a worker sends its parent: the rows of its run in the per-run file,
// which the parent reads back with the per-run file's reader.
std::string WorkerRows(unsigned seed, const StudySettings& settings, const GeneralitySuite* suite) {
  try {
    RunRecord record = RecordRun(seed, settings.Search(), suite);
    if (settings.simplify) {
      AddSimplifiedProgram(&record, suite);
    }
    return RunsCsvRows(record, settings);
  } catch (const std::bad_alloc&) {
    return std::string(kWorkerOutOfMemory);
  }
}

// Sets `*out_of_memory` when the pool failed because a worker ran out.
PoolOutcome RunAll(const std::vector<unsigned>& seeds, const std::vector<std::size_t>& indices,
                   const StudyOptions& options, const GeneralitySuite* suite, Progress* progress,
                   std::size_t total, bool* out_of_memory) {
  const StudySettings& settings = progress->counts.Settings();
  const std::size_t resumed = total - seeds.size();
  ProgressLine line(STDERR_FILENO, total, resumed);
  line.Update(resumed);
  WorkerCalls calls;
  calls.task = [&settings, suite](unsigned seed) { return WorkerRows(seed, settings, suite); };
  // A run that cannot be taken in fails the pool like a malformed one; the
  // reason is kept in `progress->error`.
  calls.accept = [&](std::size_t i, const std::string& text) {
    if (text == kWorkerOutOfMemory) {
      *out_of_memory = true;
      return false;
    }
    RunRecord run;
    progress->error.clear();
    return ReadRunRows(text, seeds[i], settings, &run) && progress->Take(indices[i], run);
  };
  calls.progress = [&](std::size_t done) {
    if (progress->checkpoint != nullptr) {
      progress->checkpoint->SyncIfDue(&progress->error);
    }
    line.Update(resumed + done);
  };
  calls.notice = [](const std::string& what) { Complain(what); };
  PoolOutcome outcome = RunWorkers(seeds, options.jobs, calls);
  line.Clear();
  if (outcome.kind == PoolOutcome::kFailed && !progress->error.empty()) {
    outcome.failure = progress->error;
  }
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

// Reads the merge's files into the counts of their runs. Returns false,
// with `*error` set, when they cannot be read, are refused or hold no runs,
// or when a stop signal is caught.
bool ReadMerge(const std::vector<std::string>& merge, std::optional<SummaryCounts>* counts,
               std::string* error) {
  const bool read = ReadMergeFiles(
      merge,
      [counts](const RunRecord& run, const StudySettings& settings) {
        if (!*counts) {
          counts->emplace(settings);
        }
        (*counts)->Add(run);
      },
      error);
  if (read && !*counts) {
    *error = "the files hold no runs";
  }
  return read && counts->has_value();
}

}  // namespace

int ReplayRun(const StudyOptions& options) {
  try {
    RunEvolution(options.replay_seed, options.settings.Search(),
                 [](int generation, int average, const Program& best) {
                   if (generation > 0) {
                     PrintGeneration(average, best);
                   }
                   if (!std::cout) {
                     throw OutputFailed();
                   }
                 });
  } catch (const OutputFailed&) {
    Complain("cannot write the report to standard output");
    return kExitFailed;
  }
  return 0;
}

int RunStudy(const StudyOptions& options) {
  if (!CatchStudySignals()) {
    return kExitFailed;
  }
  const SeedPart part = PartOf(options.seeds.Count(), options.shard, options.shards);
  if (part.begin == part.end && OutputsNeedRuns(options)) {
    Complain("shard " + std::to_string(options.shard) + "/" + std::to_string(options.shards) +
             " holds no seeds, so it writes only " + FilesWithoutRuns() + " (see --help)");
    return kExitBadInput;
  }
  StudyFiles files;
  if (const int status = OpenStudyFiles(options, &files); status != 0) {
    return status;
  }
  const StudySettings& settings = options.settings;
  const auto total = static_cast<std::size_t>(part.end - part.begin);
  Progress progress{SummaryCounts(settings), nullptr, std::nullopt, std::string()};
  std::string error;
  if (!options.checkpoint.empty()) {
    const Checkpoint::Opened opened = Checkpoint::Open(
        options.checkpoint, settings, options.seeds, part,
        [&progress](std::size_t, const RunRecord& run) { progress.counts.Add(run); },
        &progress.checkpoint, &error);
    if (opened != Checkpoint::Opened::kOpened) {
      files.Discard();
      if (opened == Checkpoint::Opened::kStopped) {
        EndBySignal(CaughtStopSignal());
      }
      Complain(error);
      return opened == Checkpoint::Opened::kRefused ? kExitBadInput : kExitFailed;
    }
  }
  if (files.runs != nullptr) {
    if (!files.runs->Write(RunsCsvHeader(), &error)) {
      files.Discard();
      Complain(error);
      return kExitFailed;
    }
    Checkpoint* checkpoint = progress.checkpoint.get();
    progress.runs.emplace(files.runs.get(), total,
                          [checkpoint](std::size_t index, std::string* rows, std::string* why) {
                            rows->clear();
                            return checkpoint != nullptr && checkpoint->Holds(index) &&
                                   checkpoint->Rows(index, rows, why);
                          });
    if (!progress.runs->Flush(&error)) {
      files.Discard();
      Complain(error);
      return kExitFailed;
    }
  }
  // Built once, before the workers are forked, so that they share it.
  std::optional<GeneralitySuite> suite;
  if (settings.generality > 0) {
    suite.emplace(settings.generality);
  }
  std::vector<unsigned> seeds;
  std::vector<std::size_t> indices;
  {
    const std::vector<unsigned> all = options.seeds.Expand();
    for (std::size_t i = 0; i < total; ++i) {
      if (progress.checkpoint == nullptr || !progress.checkpoint->Holds(i)) {
        seeds.push_back(all[part.begin + i]);
        indices.push_back(i);
      }
    }
  }
  bool out_of_memory = false;
  const PoolOutcome outcome =
      RunAll(seeds, indices, options, suite ? &*suite : nullptr, &progress, total, &out_of_memory);
  if (outcome.kind == PoolOutcome::kFailed && out_of_memory) {
    throw std::bad_alloc();
  }
  // Whatever the outcome, the checkpoint keeps every run taken in.
  if (progress.checkpoint != nullptr && !progress.checkpoint->Sync(&error) &&
      outcome.kind == PoolOutcome::kDone) {
    files.Discard();
    Complain(error);
    return kExitFailed;
  }
  if (outcome.kind == PoolOutcome::kFailed) {
    files.Discard();
    Complain(outcome.failed_index < seeds.size()
                 ? "the run of seed " + std::to_string(seeds[outcome.failed_index]) +
                       " failed: " + outcome.failure
                 : "a worker failed: " + outcome.failure);
    return kExitFailed;
  }
  const int signal = outcome.kind == PoolOutcome::kStopped ? outcome.signal : CaughtStopSignal();
  if (signal != 0) {
    files.Discard();
    EndBySignal(signal);
  }
  const PageOrigin origin{StudyTitle(SeedsText(options), total, settings, options.jobs),
                          {{"settings", SettingsFact(settings)},
                           {"seeds", options.seeds.Text()},
                           {"runs", std::to_string(total)}},
                          options.command,
                          options.trace_list};
  return WriteResults(Header(options, total, settings, progress.checkpoint.get()), origin,
                      progress.counts, files);
}

int MergeStudies(const StudyOptions& options) {
  if (!CatchStudySignals()) {
    return kExitFailed;
  }
  StudyFiles files;
  if (const int status = OpenStudyFiles(options, &files); status != 0) {
    return status;
  }
  std::optional<SummaryCounts> counts;
  std::string error;
  if (!ReadMerge(options.merge, &counts, &error)) {
    files.Discard();
    if (CaughtStopSignal() != 0) {
      EndBySignal(CaughtStopSignal());
    }
    Complain(error);
    return kExitBadInput;
  }
  if (!counts->Settings().simplify && files.algorithms != nullptr) {
    files.Discard();
    Complain("--algorithms-csv needs simplified programs, and the files hold none");
    return kExitBadInput;
  }
  const StudySettings& settings = counts->Settings();
  const auto runs = static_cast<std::size_t>(counts->Runs());
  const PageOrigin origin{MergeTitle(options.merge.size(), runs, settings),
                          {{"settings", SettingsFact(settings)},
                           {"seeds", "those of the runs in the files"},
                           {"files", FilesFact(options.merge)},
                           {"runs", std::to_string(runs)}},
                          options.command,
                          options.trace_list};
  return WriteResults(MergeHeader(options.merge.size(), runs, settings), origin, *counts, files);
}

}  // namespace study
