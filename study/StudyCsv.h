#ifndef QUORVANE_STUDY_STUDYCSV_H_
#define QUORVANE_STUDY_STUDYCSV_H_

#include <string>
#include <vector>

#include "RunRecord.h"
#include "Summary.h"

// The two files a study writes, as whole texts: a header line, then one line
// per row, every line ending in "\n".

// "seed,generation,average,best,size", one row per run and generation, runs
// in the order given and generations ascending within each.
std::string RunsCsv(const std::vector<RunRecord>& runs);

// The summary columns (see SummaryColumns), one row per generation.
std::string SummaryCsv(const std::vector<SummaryRow>& rows);

#endif  // QUORVANE_STUDY_STUDYCSV_H_
