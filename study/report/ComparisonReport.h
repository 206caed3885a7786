#ifndef QUORVANE_STUDY_REPORT_COMPARISONREPORT_H_
#define QUORVANE_STUDY_REPORT_COMPARISONREPORT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "record/RunRecord.h"
#include "report/Comparison.h"
#include "report/Summary.h"

namespace study {

// What a comparison of two studies prints on standard output and writes to
// its files: a header saying what was read, the rows as tables, closing
// lines with each study's minimum effort and the last generation's tests,
// the rows as CSV, and the data of its plot.

// One of the two studies as the report sees it: where its runs came from,
// its settings and its own summary, which gives its effort and its curves.
struct ComparedStudy {
  std::size_t files = 0;
  std::size_t runs = 0;
  StudySettings settings;
  std::vector<SummaryRow> summary;
};

// "Comparison of A (--compare) with B (--against) over generations 0 to
// 20": what was compared, as a title without its full stop.
std::string ComparisonTitle(const ComparedStudy& a, const ComparedStudy& b);
// "200 runs from 1 file, population 600, generations 20, generality 1000.":
// where one study's runs come from.
std::string ComparedStudyFact(const ComparedStudy& study);
// The title with its full stop, then one line for each study: "A: " and
// its fact, then "B: " and its fact, each line ending in "\n".
std::string ComparisonHeader(const ComparedStudy& a, const ComparedStudy& b);

// The comparison's shown parts (see ComparisonResult and ShownParts) as
// aligned tables, as the summary's are: the solved runs and the best scores
// in one table, and, when generality is compared, the generation and the
// generality columns in a second one after an empty line.
std::string ComparisonTable(const std::vector<ComparisonRow>& rows);

// Every comparison column (see ComparisonColumns), one row per generation.
std::string ComparisonCsv(const std::vector<ComparisonRow>& rows);

// E with its interval for each study, whether the two intervals overlap,
// the same for general best programs when generality is compared, with
// GeneralityBoundSentence where it is an upper bound (or why it is not
// compared), and one sentence for each test at the last compared generation;
// each sentence without an end of line. ComparisonLines puts each on its
// line.
// REQUIRES: `rows` is not empty.
std::vector<std::string> ComparisonSentences(const std::vector<ComparisonRow>& rows,
                                             const ComparedStudy& a, const ComparedStudy& b);
std::string ComparisonLines(const std::vector<ComparisonRow>& rows, const ComparedStudy& a,
                            const ComparedStudy& b);

// The data of one study's curves in the comparison plot, a CSV with a
// header row: generation, programs (M (i + 1)), p_solved, p_low, p_high,
// best_q1, best_median, best_q3, then the study's population, generations
// and runs on every row.
std::string ComparisonPlotData(const ComparedStudy& study);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_COMPARISONREPORT_H_
