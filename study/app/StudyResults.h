#ifndef QUORVANE_STUDY_APP_STUDYRESULTS_H_
#define QUORVANE_STUDY_APP_STUDYRESULTS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/StudyFiles.h"
#include "app/StudyOptions.h"
#include "posix/Status.h"
#include "report/MergeFiles.h"
#include "report/Plot.h"
#include "report/SummaryCounts.h"

namespace study {

// The steps that a study, a merge and a comparison share: each opens its
// outputs, gathers its runs, builds its results and delivers them here.

// What a study, a merge or a comparison delivers once its runs are gathered:
// the tables it prints and how to make each file it may write, all but the
// per-run file, which a study streams as its runs finish. The command that
// builds it owns it; the makers may refer to the command's data, which must
// outlive the delivery. A maker left empty writes nothing into its file.
struct StudyResults {
  std::string tables;
  std::function<std::string()> summary;     // --summary-csv
  std::function<std::string()> graph;       // --dot
  std::function<std::string()> algorithms;  // --algorithms-csv
  // Draws the plot into `picture`, for --plot and for the report's copy.
  std::function<Status(const Picture& picture)> plot;
  // The report's page around `svg`, its copy of the plot.
  std::function<std::string(const std::string& svg)> page;
};

// Writes every file asked for in `files` from `results`, then prints the
// tables and commits the files together (StudyFiles::Deliver). Returns ok;
// or, with every file dropped: bad input when a target has become a
// checkpoint in use by another study, failed saying why, or stopped by a
// stop signal caught before the commit. REQUIRES: `plot` and `page` set when
// --plot or --report is open; the per-run file written.
Status Deliver(const StudyResults& results, StudyFiles& files);

// Reads the per-run files `paths` as one study into `*counts`, one run at a
// time (ReadMergeFiles). Bad input, saying why, when a file is not one a
// study wrote, the files do not make one study or hold no runs; stopped
// when a stop signal cut a read short. REQUIRES: `*counts` empty.
// An experiment's runs are refused.
Status ReadRunFiles(const std::vector<std::string>& paths, std::optional<SummaryCounts>* counts);
// The same, handing each run to `take` as it is read; a study's runs and an
// experiment's alike, and no runs at all, are accepted.
Status ReadRunFiles(const std::vector<std::string>& paths, const MergeTaker& take);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDYRESULTS_H_
