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

namespace study {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;

// Thrown by the replay's observer to end a run whose report cannot be
// written.
struct OutputFailed {};

void Complain(const std::string& what) {
  std::fprintf(stderr, "QuorvaneStudy: %s\n", what.c_str());
}

// The first line of `text`: gnuplot may explain a failure over several.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Writes what `make` gives to `file`, made only when the file is asked for.
bool Write(const std::unique_ptr<PendingFile>& file, const std::function<std::string()>& make,
           std::string* error) {
  return file == nullptr || file->Write(make(), error);
}

// The graph of the program that stands for the study, with a comment that
// says where it comes from.
std::string BestProgramGraph(const std::vector<RunRecord>& records, const StudySettings& settings) {
  const RunRecord& run = records[ChooseBestRun(records, settings)];
  const GenerationRecord& last = run.generations.back();
  std::string generality = "generality not measured";
  if (settings.generality > 0) {
    generality = "generality " +
                 FormatFraction(MeanGenerality(last.sorted, GeneralityTotals(settings.generality),
                                               kTrainedFirstLength, kBeyondLastLength)) +
                 " (mean share of the test lists of lengths " +
                 std::to_string(kTrainedFirstLength) + " to " + std::to_string(kBeyondLastLength) +
                 " it sorts)";
  }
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
bool WriteReport(const std::vector<RunRecord>& records, const StudySettings& settings,
                 const std::vector<SummaryRow>& rows, const std::vector<AlgorithmRow>& algorithms,
                 const PageOrigin& origin, PendingFile& report, std::string* error) {
  std::string svg;
  std::string failure;
  const auto draw = [&rows](int fd, std::string* why) {
    return DrawPlot(SummaryCsv(rows), fd, why);
  };
  if (!DrawForPage(draw, &svg, &failure)) {
    *error = "cannot draw the plot of " + report.Target() + ": " + FirstLine(failure);
    return false;
  }
  return report.Write(StudyPage(records, settings, rows, algorithms, origin, svg), error);
}

// Fills every pending file, drawing the plot from the summary. Only the
// committed files appear under their names.
bool WriteFiles(const std::vector<RunRecord>& records, const StudySettings& settings,
                const std::vector<SummaryRow>& rows, const std::vector<AlgorithmRow>& algorithms,
                const PageOrigin& origin, const StudyFiles& files, std::string* error) {
  const auto runs = [&] { return RunsCsv(records, settings); };
  const auto summary = [&rows] { return SummaryCsv(rows); };
  const auto graph = [&] { return BestProgramGraph(records, settings); };
  const auto algorithm_rows = [&] { return AlgorithmsCsv(algorithms, settings); };
  if (!Write(files.runs, runs, error) || !Write(files.summary, summary, error) ||
      !Write(files.dot, graph, error) || !Write(files.algorithms, algorithm_rows, error)) {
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
         WriteReport(records, settings, rows, algorithms, origin, *files.report, error);
}

// Writes the files and the tables of a finished study or merge, and
// delivers them together (see StudyFiles::Deliver).
int WriteResults(const std::string& header, const PageOrigin& origin,
                 const std::vector<RunRecord>& records, const StudySettings& settings,
                 StudyFiles& files) {
  const std::vector<SummaryRow> rows = Summarize(records, settings);
  const std::vector<AlgorithmRow> algorithms =
      settings.simplify ? FindAlgorithms(records) : std::vector<AlgorithmRow>();
  std::string error;
  const bool written = WriteFiles(records, settings, rows, algorithms, origin, files, &error);
  HonourStopSignal(files);
  const std::string tables =
      header + SummaryTable(rows) +
      (settings.simplify ? "\n" + AlgorithmsTable(algorithms, settings) : "") + EffortLines(rows);
  if (!written || !files.Deliver(tables, &error)) {
    files.Discard();
    Complain(error);
    return kExitFailed;
  }
  return 0;
}

// What a worker that ran out of memory sends instead of its record: short
// enough to need no allocation, and never a record's text.
const char kWorkerOutOfMemory[] = "out of memory";

// Sets `*out_of_memory` when the pool failed because a worker ran out.
PoolOutcome RunAll(const std::vector<unsigned>& seeds, const StudyOptions& options,
                   const StudySettings& settings, const GeneralitySuite* suite,
                   std::vector<RunRecord>* records, bool* out_of_memory) {
  ProgressLine progress(STDERR_FILENO, seeds.size());
  progress.Update(0);
  const WorkerTask task = [&settings, suite](unsigned seed) {
    try {
      RunRecord record = RecordRun(seed, settings.population, settings.generations, suite);
      if (settings.simplify) {
        AddSimplifiedProgram(&record, suite);
      }
      return EncodeRunRecord(record);
    } catch (const std::bad_alloc&) {
      return std::string(kWorkerOutOfMemory);
    }
  };
  const WorkerAccept accept = [&](std::size_t index, const std::string& text) {
    if (text == kWorkerOutOfMemory) {
      *out_of_memory = true;
      return false;
    }
    return DecodeRunRecord(text, seeds[index], settings, &(*records)[index]);
  };
  WorkerProgress report;
  if (progress.Enabled()) {
    report = [&progress](std::size_t done) { progress.Update(done); };
  }
  PoolOutcome outcome = RunWorkers(seeds, options.jobs, task, accept, report);
  progress.Clear();
  return outcome;
}

// Sets up the signals a study depends on. An ignored SIGCHLD, inherited
// from whoever started the study, would let the system reap the workers
// unseen, so a worker's end could not be told from a clean exit: it gets its
// default action back.
bool CatchSignals() {
  std::signal(SIGCHLD, SIG_DFL);
  if (!CatchStopSignals()) {
    Complain("cannot set up the handling of the stop signals");
    return false;
  }
  return true;
}

}  // namespace

int ReplayRun(const StudyOptions& options) {
  try {
    RunEvolution(options.replay_seed, options.population, options.generations,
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
  if (!CatchSignals()) {
    return kExitFailed;
  }
  StudyFiles files;
  if (const int status = OpenStudyFiles(options, &files); status != 0) {
    return status;
  }
  const StudySettings settings{options.population, options.generations, options.generality,
                               options.simplify};
  // Built once, before the workers are forked, so that they share it.
  std::optional<GeneralitySuite> suite;
  if (settings.generality > 0) {
    suite.emplace(settings.generality);
  }
  const std::vector<unsigned> seeds = options.seeds.Expand();
  std::vector<RunRecord> records(seeds.size());
  bool out_of_memory = false;
  const PoolOutcome outcome =
      RunAll(seeds, options, settings, suite ? &*suite : nullptr, &records, &out_of_memory);
  if (outcome.kind == PoolOutcome::kFailed && out_of_memory) {
    throw std::bad_alloc();
  }
  if (outcome.kind == PoolOutcome::kFailed) {
    files.Discard();
    Complain("the run of seed " + std::to_string(seeds[outcome.failed_index]) +
             " failed: " + outcome.failure);
    return kExitFailed;
  }
  const int signal = outcome.kind == PoolOutcome::kStopped ? outcome.signal : CaughtStopSignal();
  if (signal != 0) {
    files.Discard();
    EndBySignal(signal);
  }
  const std::string header =
      StudyHeader(options.seeds.Text(), records.size(), settings, options.jobs);
  const PageOrigin origin{FirstLine(header),
                          {{"settings", SettingsFact(settings)},
                           {"seeds", options.seeds.Text()},
                           {"runs", std::to_string(records.size())}},
                          options.command,
                          options.trace_list};
  return WriteResults(header, origin, records, settings, files);
}

int MergeStudies(const StudyOptions& options) {
  if (!CatchSignals()) {
    return kExitFailed;
  }
  StudyFiles files;
  if (const int status = OpenStudyFiles(options, &files); status != 0) {
    return status;
  }
  std::vector<RunRecord> records;
  StudySettings settings;
  std::string error;
  if (!ReadMergeFiles(options.merge, &records, &settings, &error)) {
    files.Discard();
    Complain(error);
    return kExitBadInput;
  }
  if (!settings.simplify && files.algorithms != nullptr) {
    files.Discard();
    Complain("--algorithms-csv needs simplified programs, and the files hold none");
    return kExitBadInput;
  }
  const std::string header = MergeHeader(options.merge.size(), records.size(), settings);
  const PageOrigin origin{FirstLine(header),
                          {{"settings", SettingsFact(settings)},
                           {"seeds", "those of the runs in the files"},
                           {"files", FilesFact(options.merge)},
                           {"runs", std::to_string(records.size())}},
                          options.command,
                          options.trace_list};
  return WriteResults(header, origin, records, settings, files);
}

}  // namespace study
