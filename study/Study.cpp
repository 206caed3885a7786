/*
 * Carries out a parsed command line, either as one run replayed to standard output or as a whole
 * study. A study catches stop signals and opens its output files before any run starts, so a bad
 * file name is reported at once. Workers then send their runs as text, which is decoded into the
 * record at its seed's index, so the results do not depend on which run ends first. The files are
 * committed and the tables printed after the last run.
 */
#include "Study.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "PendingFile.h"
#include "ProgressLine.h"
#include "Run.h"
#include "RunRecord.h"
#include "StopSignals.h"
#include "StudyCsv.h"
#include "StudyTable.h"
#include "Summary.h"
#include "WorkerPool.h"

namespace {

// Both match the exit statuses that StudyUsage lists.
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// Thrown by the replay's observer to end a run whose report cannot be
// written.
struct OutputFailed {};

void Complain(const std::string& what) {
  std::fprintf(stderr, "QuorvaneStudy: %s\n", what.c_str());
}

// The study's output files, each pending until the study has finished.
struct Outputs {
  // Null when its option was not given, and again after Discard.
  std::unique_ptr<PendingFile> runs;
  std::unique_ptr<PendingFile> summary;

  void Discard() {
    runs.reset();
    summary.reset();
  }
};

// An empty target succeeds and leaves the file null, which Commit later takes to mean that nothing
// was asked for.
bool Open(const std::string& target, std::unique_ptr<PendingFile>* file, std::string* error) {
  if (target.empty()) {
    return true;
  }
  *file = PendingFile::Create(target, error);
  return *file != nullptr;
}

bool Commit(std::unique_ptr<PendingFile>& file, const std::string& contents, std::string* error) {
  return file == nullptr || file->Commit(contents, error);
}

PoolOutcome RunAll(const std::vector<unsigned>& seeds, const StudyOptions& options,
                   std::vector<RunRecord>* records) {
  const int population = options.population;
  const int generations = options.generations;
  ProgressLine progress(STDERR_FILENO, seeds.size());
  progress.Update(0);
  const WorkerTask task = [population, generations](unsigned seed) {
    return EncodeRunRecord(RecordRun(seed, population, generations));
  };
  // The index is the seed's position in `seeds`, and `records` already has a slot there. A false
  // result from the decoder marks the worker's text as unusable.
  const WorkerAccept accept = [&](std::size_t index, const std::string& text) {
    return DecodeRunRecord(text, seeds[index], generations, &(*records)[index]);
  };
  // Stays empty when the progress line is not enabled.
  WorkerProgress report;
  if (progress.enabled()) {
    report = [&progress](std::size_t done) { progress.Update(done); };
  }
  PoolOutcome outcome = RunWorkers(seeds, options.jobs, task, accept, report);
  progress.Clear();
  return outcome;
}

int WriteResults(const StudyOptions& options, const std::vector<RunRecord>& records,
                 Outputs& outputs) {
  const StudySettings settings{options.population, options.generations};
  const std::vector<SummaryRow> rows = Summarize(records, settings);
  std::string error;
  // The first failure ends the chain, so `error` belongs to it and no table is printed.
  if (!Commit(outputs.runs, RunsCsv(records), &error) ||
      !Commit(outputs.summary, SummaryCsv(rows), &error)) {
    Complain(error);
    return kFailed;
  }
  std::cout << StudyHeader(options.seeds.text(), records.size(), settings, options.jobs)
            << SummaryTable(rows) << EffortLine(rows) << std::flush;
  // The flush above brings a write error to light here, while the status can still report it.
  if (!std::cout) {
    Complain("cannot write the summary to standard output");
    return kFailed;
  }
  return 0;
}

}  // namespace

int ReplayRun(const StudyOptions& options) {
  try {
    RunEvolution(options.replay_seed, options.population, options.generations,
                 [](int generation, int average, const Program& best) {
                   // The observer also sees the initial population as generation 0, which the
                   // report leaves out.
                   if (generation > 0) {
                     PrintGeneration(average, best);
                   }
                   if (!std::cout) {
                     throw OutputFailed();
                   }
                 });
  } catch (const OutputFailed&) {
    Complain("cannot write the report to standard output");
    return kFailed;
  }
  return 0;
}

int RunStudy(const StudyOptions& options) {
  if (!CatchStopSignals()) {
    Complain("cannot set up the handling of SIGINT and SIGTERM");
    return kFailed;
  }
  Outputs outputs;
  std::string error;
  if (!Open(options.runs_csv, &outputs.runs, &error) ||
      !Open(options.summary_csv, &outputs.summary, &error)) {
    // The first file may be open already when the second one fails.
    outputs.Discard();
    Complain(error + " (see --help)");
    return kBadInput;
  }
  const std::vector<unsigned> seeds = options.seeds.Expand();
  std::vector<RunRecord> records(seeds.size());
  const PoolOutcome outcome = RunAll(seeds, options, &records);
  if (outcome.kind == PoolOutcome::kFailed) {
    outputs.Discard();
    Complain("the run of seed " + std::to_string(seeds[outcome.failed_index]) +
             " failed: " + outcome.failure);
    return kFailed;
  }
  // A signal can arrive after the last run has ended, when the pool no longer reports a stop.
  // Nothing has been committed yet, so it still ends the study without files.
  const int signal = outcome.kind == PoolOutcome::kStopped ? outcome.signal : CaughtStopSignal();
  if (signal != 0) {
    // Ending the process skips the destructors of locals, so the pending files are dropped first.
    outputs.Discard();
    EndBySignal(signal);
  }
  const int status = WriteResults(options, records, outputs);
  // A stop signal while the results were written ends the process once they
  // are complete.
  if (CaughtStopSignal() != 0) {
    EndBySignal(CaughtStopSignal());
  }
  return status;
}
