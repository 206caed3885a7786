#include "app/CompareCommand.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "posix/PendingFile.h"
#include "posix/StopSignals.h"
#include "report/Comparison.h"
#include "report/ComparisonReport.h"
#include "report/MergeFiles.h"
#include "report/Plot.h"
#include "report/Summary.h"

namespace study {

namespace {

constexpr int kFailed = 1;
constexpr int kBadInput = 2;

void Complain(const std::string& what) {
  std::fprintf(stderr, "QuorvaneStudy: %s\n", what.c_str());
}

// The first line of `text`: gnuplot may explain a failure over several.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Whether the two names are one file, by its device and inode; names that
// cannot be looked at are left for the reader to report.
bool SameFile(const std::string& first, const std::string& second) {
  struct stat a = {};
  struct stat b = {};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// A file in both sets would compare a study with part of itself.
bool DisjointSets(const StudyOptions& options, std::string* error) {
  for (const std::string& a : options.compare) {
    for (const std::string& b : options.against) {
      if (a == b || SameFile(a, b)) {
        *error = "the file " + a + (a == b ? "" : " (as " + b + ")") +
                 " is in both --compare and --against";
        return false;
      }
    }
  }
  return true;
}

// The comparison's output files, each pending until everything is written,
// and the two studies' plot data, written beside the plot and never
// committed.
struct Outputs {
  std::unique_ptr<PendingFile> summary;
  std::unique_ptr<PendingFile> plot;
  std::unique_ptr<PendingFile> data_a;
  std::unique_ptr<PendingFile> data_b;

  void Discard() {
    summary.reset();
    plot.reset();
    data_a.reset();
    data_b.reset();
  }
};

bool Open(const std::string& target, std::unique_ptr<PendingFile>* file, std::string* error) {
  if (target.empty()) {
    return true;
  }
  *file = PendingFile::Create(target, error);
  return *file != nullptr;
}

bool OpenOutputs(const StudyOptions& options, Outputs* outputs) {
  if (!options.plot.empty() && !GnuplotAvailable()) {
    Complain("--plot needs gnuplot, and there is none in PATH (see --help)");
    return false;
  }
  std::string error;
  if (!Open(options.summary_csv, &outputs->summary, &error) ||
      !Open(options.plot, &outputs->plot, &error) ||
      !Open(options.plot, &outputs->data_a, &error) ||
      !Open(options.plot, &outputs->data_b, &error)) {
    outputs->Discard();
    Complain(error + " (see --help)");
    return false;
  }
  return true;
}

// Reads one set as one study into its summary and its counts.
bool ReadSet(const char* option, const std::vector<std::string>& files, ComparedStudy* study,
             std::optional<StudyCounts>* counts, std::string* error) {
  std::vector<RunRecord> records;
  if (!ReadMergeFiles(files, &records, &study->settings, error)) {
    *error = std::string(option) + ": " + *error;
    return false;
  }
  study->files = files.size();
  study->runs = records.size();
  study->summary = Summarize(records, study->settings);
  counts->emplace(study->settings);
  for (const RunRecord& run : records) {
    (*counts)->Add(run);
  }
  return true;
}

bool WriteFiles(const std::vector<ComparisonRow>& rows, const ComparedStudy& a,
                const ComparedStudy& b, const Outputs& outputs, std::string* error) {
  if (outputs.summary != nullptr && !outputs.summary->Write(ComparisonCsv(rows), error)) {
    return false;
  }
  if (outputs.plot == nullptr) {
    return true;
  }
  if (!outputs.data_a->Write(ComparisonPlotData(a), error) ||
      !outputs.data_b->Write(ComparisonPlotData(b), error)) {
    return false;
  }
  std::string failure;
  if (!DrawComparisonPlot(outputs.data_a->Temporary(), outputs.data_b->Temporary(),
                          outputs.plot->Temporary(), &failure)) {
    *error = "cannot draw " + outputs.plot->Target() + ": " + FirstLine(failure);
    return false;
  }
  return true;
}

bool CommitFiles(const Outputs& outputs, std::string* error) {
  return (outputs.summary == nullptr || outputs.summary->Commit(error)) &&
         (outputs.plot == nullptr || outputs.plot->Commit(error));
}

}  // namespace

int CompareStudies(const StudyOptions& options) {
  if (!CatchStopSignals()) {
    Complain("cannot set up the handling of SIGINT and SIGTERM");
    return kFailed;
  }
  std::string error;
  if (!DisjointSets(options, &error)) {
    Complain(error);
    return kBadInput;
  }
  Outputs outputs;
  if (!OpenOutputs(options, &outputs)) {
    return kBadInput;
  }
  ComparedStudy a;
  ComparedStudy b;
  std::optional<StudyCounts> counts_a;
  std::optional<StudyCounts> counts_b;
  if (!ReadSet("--compare", options.compare, &a, &counts_a, &error) ||
      !ReadSet("--against", options.against, &b, &counts_b, &error)) {
    outputs.Discard();
    Complain(error);
    return kBadInput;
  }
  const std::vector<ComparisonRow> rows = Compare(*counts_a, *counts_b);
  const bool written = WriteFiles(rows, a, b, outputs, &error);
  if (CaughtStopSignal() != 0) {
    outputs.Discard();
    EndBySignal(CaughtStopSignal());
  }
  if (!written || !CommitFiles(outputs, &error)) {
    outputs.Discard();
    Complain(error);
    return kFailed;
  }
  std::cout << ComparisonHeader(a, b) << ComparisonTable(rows) << ComparisonLines(rows, a, b)
            << std::flush;
  if (!std::cout) {
    Complain("cannot write the comparison to standard output");
    return kFailed;
  }
  if (CaughtStopSignal() != 0) {
    EndBySignal(CaughtStopSignal());
  }
  return 0;
}

}  // namespace study
