#include "app/CompareCommand.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/StudyFiles.h"
#include "app/StudyPage.h"
#include "posix/PendingFile.h"
#include "posix/StopSignals.h"
#include "report/Comparison.h"
#include "report/ComparisonReport.h"
#include "report/MergeFiles.h"
#include "report/Plot.h"
#include "report/Summary.h"
#include "report/SummaryCounts.h"

namespace study {

namespace {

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

// Reads one set as one study into its counts, one run at a time, and its
// summary.
bool ReadSet(const char* option, const std::vector<std::string>& files, ComparedStudy* study,
             std::optional<SummaryCounts>* counts, std::string* error) {
  std::optional<SummaryCounts>& summary = *counts;
  const bool read = ReadMergeFiles(
      files,
      [&](const RunRecord& run, const StudySettings& settings) {
        if (!summary) {
          summary.emplace(settings);
        }
        summary->Add(run);
      },
      error);
  if (read && !summary) {
    *error = "the files hold no runs";
  }
  if (!read || !summary) {
    if (!error->empty()) {
      *error = std::string(option) + ": " + *error;
    }
    return false;
  }
  study->files = files.size();
  study->runs = static_cast<std::size_t>(summary->Runs());
  study->settings = summary->Settings();
  study->summary = Summarize(*summary);
  return true;
}

// The two studies as the report takes them, and where they come from.
struct PageInputs {
  PageStudy a;
  PageStudy b;
  PageOrigin origin;
};

// Writes the report, with a plot drawn for it alone.
bool WriteReport(const std::vector<ComparisonRow>& rows, const PageInputs& page,
                 PendingFile& report, std::string* error) {
  const auto draw = [&page](int fd, std::string* why) {
    return DrawComparisonPlot(ComparisonPlotData(*page.a.study), ComparisonPlotData(*page.b.study),
                              fd, why);
  };
  std::string svg;
  std::string failure;
  if (!DrawForPage(draw, &svg, &failure)) {
    *error = "cannot draw the plot of " + report.Target() + ": " + FirstLine(failure);
    return false;
  }
  return report.Write(ComparisonPage(page.a, page.b, rows, page.origin, svg), error);
}

bool WriteFiles(const std::vector<ComparisonRow>& rows, const PageInputs& page,
                const StudyFiles& files, std::string* error) {
  if (files.summary != nullptr && !files.summary->Write(ComparisonCsv(rows), error)) {
    return false;
  }
  std::string failure;
  if (files.plot != nullptr &&
      !DrawComparisonPlot(ComparisonPlotData(*page.a.study), ComparisonPlotData(*page.b.study),
                          files.plot->Descriptor(), &failure)) {
    *error = "cannot draw " + files.plot->Target() + ": " + FirstLine(failure);
    return false;
  }
  return files.report == nullptr || WriteReport(rows, page, *files.report, error);
}

// Where the page says the two studies come from.
PageOrigin Origin(const ComparedStudy& a, const ComparedStudy& b, const StudyOptions& options) {
  return {ComparisonTitle(a, b),
          {{"A (--compare)", ComparedStudyFact(a)},
           {"B (--against)", ComparedStudyFact(b)},
           {"files of A", FilesFact(options.compare)},
           {"files of B", FilesFact(options.against)}},
          options.command,
          options.trace_list};
}

// What the comparison prints: the header, the tables and the closing lines.
std::string Terminal(const std::vector<ComparisonRow>& rows, const ComparedStudy& a,
                     const ComparedStudy& b) {
  return ComparisonHeader(a, b) + ComparisonTable(rows) + ComparisonLines(rows, a, b);
}

}  // namespace

int CompareStudies(const StudyOptions& options) {
  if (!CatchStudySignals()) {
    return kExitFailed;
  }
  std::string error;
  if (!DisjointSets(options, &error)) {
    Complain(error);
    return kExitBadInput;
  }
  StudyFiles files;
  if (const int status = OpenStudyFiles(options, &files); status != 0) {
    return status;
  }
  ComparedStudy a;
  ComparedStudy b;
  std::optional<SummaryCounts> counts_a;
  std::optional<SummaryCounts> counts_b;
  if (!ReadSet("--compare", options.compare, &a, &counts_a, &error) ||
      !ReadSet("--against", options.against, &b, &counts_b, &error)) {
    files.Discard();
    if (CaughtStopSignal() != 0) {
      EndBySignal(CaughtStopSignal());
    }
    Complain(error);
    return kExitBadInput;
  }
  const std::vector<ComparisonRow> rows = Compare(*counts_a, *counts_b);
  const PageInputs page{{&a, &*counts_a}, {&b, &*counts_b}, Origin(a, b, options)};
  const bool written = WriteFiles(rows, page, files, &error);
  HonourStopSignal(files);
  if (!written || !files.Deliver(Terminal(rows, a, b), &error)) {
    files.Discard();
    Complain(error);
    return kExitFailed;
  }
  return 0;
}

}  // namespace study
