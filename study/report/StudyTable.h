#ifndef QUORVANE_STUDY_REPORT_STUDYTABLE_H_
#define QUORVANE_STUDY_REPORT_STUDYTABLE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "report/Summary.h"

namespace study {

// What a study or a merge prints on standard output: a header line saying
// what was run or read, the summary as tables, and closing lines with the
// minimum effort. The tables and the closing lines depend on the rows
// alone; only the header knows how the runs were made.

// "lengths 5 to 9": the lengths that scoring draws its lists from.
std::string TrainedLengths();

// "Study of 100 runs (seeds 1-100), population 600, generations 20,
// generality 1000, jobs 8."
std::string StudyHeader(const std::string& seeds, std::size_t runs, const StudySettings& settings,
                        int jobs);

// "Merge of 12 runs from 3 files, population 60, generations 5,
// generality 100."
std::string MergeHeader(std::size_t files, std::size_t runs, const StudySettings& settings);

// The width of each column of the rows of cells: its widest cell.
// REQUIRES: `lines` is not empty and its rows have the same number of cells.
std::vector<std::size_t> ColumnWidths(const std::vector<std::vector<std::string>>& lines);

// The rows of cells, the first a header, each column right-aligned to its
// widest cell and separated by two spaces, each line ending in "\n".
// REQUIRES: as for ColumnWidths.
std::string AlignedTable(const std::vector<std::vector<std::string>>& lines);

// The summary columns with a header row, each column right-aligned to its
// widest cell and separated by two spaces: the scores and solved runs in one
// table, and, when generality was measured, the generation and the
// generality columns in a second one after an empty line.
std::string SummaryTable(const std::vector<SummaryRow>& rows);

// "first reached at generation 1, with a 95% interval of 3000 to 4800
// programs conditional on that generation": where E was reached and its
// interval there, which does not account for that generation being the
// one of the minimum.
std::string EffortReached(const MinimumEffort& minimum);

// Koza's minimum effort E, its generation and its interval there, or that
// no run reached a best score of 0; then, when generality was measured, the
// same for runs whose best program is general.
std::string EffortLines(const std::vector<SummaryRow>& rows);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_STUDYTABLE_H_
