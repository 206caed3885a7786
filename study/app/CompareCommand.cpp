#include "app/CompareCommand.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Messages.h"
#include "app/StudyFiles.h"
#include "app/StudyPage.h"
#include "app/StudyResults.h"
#include "app/StudySignals.h"
#include "report/Comparison.h"
#include "report/ComparisonReport.h"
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
Status DisjointSets(const StudyOptions& options) {
  for (const std::string& a : options.compare) {
    for (const std::string& b : options.against) {
      if (a == b || SameFile(a, b)) {
        return Status::BadInput("the file " + a + (a == b ? "" : " (as " + b + ")") +
                                " is in both --compare and --against");
      }
    }
  }
  return Status::Ok();
}

// One set of per-run files read as one study: its counts, and its summary
// as the comparison takes it.
struct StudySet {
  ComparedStudy study;
  std::optional<SummaryCounts> counts;
};

// Reads the set that `option` names; its failures say which set it was.
Status ReadSet(const char* option, const std::vector<std::string>& files, StudySet* set) {
  if (Status status = ReadRunFiles(files, &set->counts); !status.ok()) {
    if (Status stop = StopSignalStatus(); !stop.ok()) {
      return stop;
    }
    return Status::BadInput(std::string(option) + ": " + status.Message());
  }
  set->study.files = files.size();
  set->study.runs = static_cast<std::size_t>(set->counts->Runs());
  set->study.settings = set->counts->Settings();
  set->study.summary = Summarize(*set->counts);
  return Status::Ok();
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

// Builds the comparison of the two sets and delivers it.
Status DeliverComparison(const StudySet& a, const StudySet& b, const StudyOptions& options,
                         StudyFiles& files) {
  const std::vector<ComparisonRow> rows = Compare(*a.counts, *b.counts);
  const PageStudy page_a{&a.study, &*a.counts};
  const PageStudy page_b{&b.study, &*b.counts};
  const PageOrigin origin = Origin(a.study, b.study, options);
  StudyResults results;
  results.tables = ComparisonHeader(a.study, b.study) + ComparisonTable(rows) +
                   ComparisonLines(rows, a.study, b.study);
  results.summary = [&rows] { return ComparisonCsv(rows); };
  results.plot = [&a, &b](const Picture& picture) {
    return DrawComparisonPlot(ComparisonPlotData(a.study), ComparisonPlotData(b.study), picture);
  };
  results.page = [&](const std::string& svg) {
    return ComparisonPage(page_a, page_b, rows, origin, svg);
  };
  return Deliver(results, files);
}

}  // namespace

Status CompareStudies(const StudyOptions& options) {
  if (Status status = CatchStudySignals(); !status.ok()) {
    return status;
  }
  if (Status status = DisjointSets(options); !status.ok()) {
    return status;
  }
  StudyFiles files;
  if (Status status = OpenStudyFiles(options, &files); !status.ok()) {
    return status;
  }
  StudySet a;
  StudySet b;
  if (Status status = ReadSet("--compare", options.compare, &a); !status.ok()) {
    return status;
  }
  if (Status status = ReadSet("--against", options.against, &b); !status.ok()) {
    return status;
  }
  return DeliverComparison(a, b, options, files);
}

}  // namespace study
