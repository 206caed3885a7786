#include "app/Study.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Run.h"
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

// The study's output files, each pending until the study has finished, and
// the summary that the plot is drawn from when no summary file is asked
// for, which is never committed.
struct Outputs {
  std::unique_ptr<PendingFile> runs;
  std::unique_ptr<PendingFile> summary;
  std::unique_ptr<PendingFile> plot;
  std::unique_ptr<PendingFile> dot;
  std::unique_ptr<PendingFile> algorithms;
  std::unique_ptr<PendingFile> plot_data;

  void Discard() {
    runs.reset();
    summary.reset();
    plot.reset();
    dot.reset();
    algorithms.reset();
    plot_data.reset();
  }
};

bool Open(const std::string& target, std::unique_ptr<PendingFile>* file, std::string* error) {
  if (target.empty()) {
    return true;
  }
  *file = PendingFile::Create(target, error);
  return *file != nullptr;
}

// Checks what the outputs need and creates them, before any work starts.
// On failure says why and returns false with nothing left behind.
bool OpenOutputs(const StudyOptions& options, Outputs* outputs) {
  if (!options.plot.empty() && !GnuplotAvailable()) {
    Complain("--plot needs gnuplot, and there is none in PATH (see --help)");
    return false;
  }
  std::string error;
  const bool data_aside = !options.plot.empty() && options.summary_csv.empty();
  if (!Open(options.runs_csv, &outputs->runs, &error) ||
      !Open(options.summary_csv, &outputs->summary, &error) ||
      !Open(options.plot, &outputs->plot, &error) || !Open(options.dot, &outputs->dot, &error) ||
      !Open(options.algorithms_csv, &outputs->algorithms, &error) ||
      !Open(data_aside ? options.plot : "", &outputs->plot_data, &error)) {
    outputs->Discard();
    Complain(error + " (see --help)");
    return false;
  }
  return true;
}

// Writes what `make` gives to `file`, made only when the file is asked for.
bool Write(const std::unique_ptr<PendingFile>& file, const std::function<std::string()>& make,
           std::string* error) {
  return file == nullptr || file->Write(make(), error);
}

bool Commit(const std::unique_ptr<PendingFile>& file, std::string* error) {
  return file == nullptr || file->Commit(error);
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

// Fills every pending file, drawing the plot from the summary once it is
// written. Only the committed files appear under their names.
bool WriteFiles(const std::vector<RunRecord>& records, const StudySettings& settings,
                const std::vector<SummaryRow>& rows, const std::vector<AlgorithmRow>& algorithms,
                const Outputs& outputs, std::string* error) {
  const auto runs = [&] { return RunsCsv(records, settings); };
  const auto summary = [&rows] { return SummaryCsv(rows); };
  const auto graph = [&] { return BestProgramGraph(records, settings); };
  const auto algorithm_rows = [&] { return AlgorithmsCsv(algorithms, settings); };
  if (!Write(outputs.runs, runs, error) || !Write(outputs.summary, summary, error) ||
      !Write(outputs.plot_data, summary, error) || !Write(outputs.dot, graph, error) ||
      !Write(outputs.algorithms, algorithm_rows, error)) {
    return false;
  }
  if (outputs.plot != nullptr) {
    const PendingFile& data = outputs.summary != nullptr ? *outputs.summary : *outputs.plot_data;
    std::string failure;
    if (!DrawPlot(data.Temporary(), outputs.plot->Temporary(), &failure)) {
      *error = "cannot draw " + outputs.plot->Target() + ": " + FirstLine(failure);
      return false;
    }
  }
  return true;
}

bool CommitFiles(const Outputs& outputs, std::string* error) {
  return Commit(outputs.runs, error) && Commit(outputs.summary, error) &&
         Commit(outputs.plot, error) && Commit(outputs.dot, error) &&
         Commit(outputs.algorithms, error);
}

// Writes the files and the tables of a finished study or merge. A stop
// signal caught by the time the files are ready ends the process without
// them; one caught later ends it once everything is written.
int WriteResults(const std::string& header, const std::vector<RunRecord>& records,
                 const StudySettings& settings, Outputs& outputs) {
  const std::vector<SummaryRow> rows = Summarize(records, settings);
  const std::vector<AlgorithmRow> algorithms =
      settings.simplify ? FindAlgorithms(records) : std::vector<AlgorithmRow>();
  std::string error;
  const bool written = WriteFiles(records, settings, rows, algorithms, outputs, &error);
  if (CaughtStopSignal() != 0) {
    outputs.Discard();
    EndBySignal(CaughtStopSignal());
  }
  if (!written || !CommitFiles(outputs, &error)) {
    outputs.Discard();
    Complain(error);
    return kExitFailed;
  }
  std::cout << header << SummaryTable(rows)
            << (settings.simplify ? "\n" + AlgorithmsTable(algorithms, settings) : "")
            << EffortLines(rows) << std::flush;
  if (!std::cout) {
    Complain("cannot write the summary to standard output");
    return kExitFailed;
  }
  if (CaughtStopSignal() != 0) {
    EndBySignal(CaughtStopSignal());
  }
  return 0;
}

PoolOutcome RunAll(const std::vector<unsigned>& seeds, const StudyOptions& options,
                   const StudySettings& settings, const GeneralitySuite* suite,
                   std::vector<RunRecord>* records) {
  ProgressLine progress(STDERR_FILENO, seeds.size());
  progress.Update(0);
  const WorkerTask task = [&settings, suite](unsigned seed) {
    RunRecord record = RecordRun(seed, settings.population, settings.generations, suite);
    if (settings.simplify) {
      AddSimplifiedProgram(&record, suite);
    }
    return EncodeRunRecord(record);
  };
  const WorkerAccept accept = [&](std::size_t index, const std::string& text) {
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
    Complain("cannot set up the handling of SIGINT and SIGTERM");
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
  Outputs outputs;
  if (!OpenOutputs(options, &outputs)) {
    return kExitBadInput;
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
  const PoolOutcome outcome = RunAll(seeds, options, settings, suite ? &*suite : nullptr, &records);
  if (outcome.kind == PoolOutcome::kFailed) {
    outputs.Discard();
    Complain("the run of seed " + std::to_string(seeds[outcome.failed_index]) +
             " failed: " + outcome.failure);
    return kExitFailed;
  }
  const int signal = outcome.kind == PoolOutcome::kStopped ? outcome.signal : CaughtStopSignal();
  if (signal != 0) {
    outputs.Discard();
    EndBySignal(signal);
  }
  return WriteResults(StudyHeader(options.seeds.Text(), records.size(), settings, options.jobs),
                      records, settings, outputs);
}

int MergeStudies(const StudyOptions& options) {
  if (!CatchSignals()) {
    return kExitFailed;
  }
  Outputs outputs;
  if (!OpenOutputs(options, &outputs)) {
    return kExitBadInput;
  }
  std::vector<RunRecord> records;
  StudySettings settings;
  std::string error;
  if (!ReadMergeFiles(options.merge, &records, &settings, &error)) {
    outputs.Discard();
    Complain(error);
    return kExitBadInput;
  }
  if (!settings.simplify && outputs.algorithms != nullptr) {
    outputs.Discard();
    Complain("--algorithms-csv needs simplified programs, and the files hold none");
    return kExitBadInput;
  }
  return WriteResults(MergeHeader(options.merge.size(), records.size(), settings), records,
                      settings, outputs);
}

}  // namespace study
