#ifndef QUORVANE_STUDY_APP_STUDYPAGE_H_
#define QUORVANE_STUDY_APP_STUDYPAGE_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "record/RunRecord.h"
#include "report/Algorithms.h"
#include "report/Comparison.h"
#include "report/ComparisonReport.h"
#include "report/ExperimentTable.h"
#include "report/Plot.h"
#include "report/Summary.h"
#include "report/SummaryCounts.h"

namespace study {

// The HTML report's inputs filled from what a command has computed. Both
// pages are dated now.

// What the report's header says about where the records come from.
struct PageOrigin {
  std::string title;  // the terminal's header sentence, without its full stop
  // Facts that only the command knows, as label and value: the settings,
  // the seeds as written, the files read, the runs.
  std::vector<std::pair<std::string, std::string>> facts;
  std::vector<std::string> command;  // the command line, word by word
  std::vector<int> trace_list;       // the list the best program is traced on
};

// The report of a study or a merge: the tables and closing lines as the
// terminal shows them, the generality map, the best program (and its
// simplified form beside it when the runs were simplified, with the
// algorithms), and that program (the simplified one when there is one)
// sorting `origin.trace_list`. `plot_svg` is gnuplot's SVG file, whole.
// REQUIRES: counts.Runs() > 0; `rows` is Summarize(counts) and `algorithms`
// counts.Algorithms().Rows(), empty unless simplified.
std::string StudyPage(const SummaryCounts& counts, const std::vector<SummaryRow>& rows,
                      const std::vector<AlgorithmRow>& algorithms, const PageOrigin& origin,
                      const std::string& plot_svg);

// The report of an experiment of several setups: the experiment's tables
// first (at the generation `view` reads, every pair's when it asks, and at
// the control's cost), then the plot of every setup, each setup's
// generality map and best program, the trace of the control's best
// program, and each setup's own tables, folded.
// REQUIRES: setups.size() >= 2, as ExperimentResult requires them; the
// control has the generation `view` reads.
std::string ExperimentPage(const std::vector<SetupResults>& setups, const ExperimentView& view,
                           const PageOrigin& origin, const std::string& plot_svg);

// One of the two studies of a comparison with its runs' counts.
struct PageStudy {
  const ComparedStudy* study;
  const SummaryCounts* counts;  // REQUIRES: Runs() > 0
};

// The report of a comparison: the comparison's tables and closing lines,
// both studies' generality maps and best programs side by side, and the
// trace of A's best program.
// REQUIRES: `rows` is Compare of the two studies' counts.
std::string ComparisonPage(const PageStudy& a, const PageStudy& b,
                           const std::vector<ComparisonRow>& rows, const PageOrigin& origin,
                           const std::string& plot_svg);

// Runs `draw` on a scratch file of its own, for it to draw a picture into,
// and reads the picture back into `*svg`: the page's copy of the plot,
// whatever becomes of the plot's own file. Fails as `draw` does, or saying
// why the scratch file failed.
StatusOr<std::string> DrawForPage(const std::function<Status(const Picture& picture)>& draw);

// The words as one shell command line: a word of anything but letters,
// digits and "%+,-./:=@_" in single quotes.
std::string CommandLine(const std::vector<std::string>& words);

// The file names, separated by ", ".
std::string FilesFact(const std::vector<std::string>& files);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDYPAGE_H_
