#ifndef QUORVANE_STUDY_STUDYTABLE_H_
#define QUORVANE_STUDY_STUDYTABLE_H_

#include <string>
#include <vector>

#include "Summary.h"

// What a study prints on standard output: a header line saying what was
// run, the summary as a table, and a closing line with the minimum effort.
// The table and its closing line depend on the rows alone; only the header
// knows how the runs were made.

// "Study of 100 runs (seeds 1-100), population 600, generations 20, jobs 8."
std::string StudyHeader(const std::string& seeds, std::size_t runs, const StudySettings& settings,
                        int jobs);

// The summary columns with a header row, each column right-aligned to its
// widest cell and separated by two spaces.
std::string SummaryTable(const std::vector<SummaryRow>& rows);

// Koza's minimum effort E and its generation, or that no run reached a best
// score of 0.
std::string EffortLine(const std::vector<SummaryRow>& rows);

#endif  // QUORVANE_STUDY_STUDYTABLE_H_
