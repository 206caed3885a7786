#ifndef QUORVANE_STUDY_REPORT_STUDYCSV_H_
#define QUORVANE_STUDY_REPORT_STUDYCSV_H_

#include <cstddef>
#include <string>
#include <vector>

#include "record/RunRecord.h"
#include "report/Summary.h"

namespace study {

// The two files a study writes, as whole texts: a header line, then one line
// per row, every line ending in "\n"; and the reader of the per-run file,
// which a merge rebuilds the records from.

// The cells joined by commas, with the end of line. The cells hold no comma.
std::string CsvLine(const std::vector<std::string>& cells);

// The per-run file: one row per run and generation, runs in the order given
// and generations ascending within each. Its columns:
//   seed,generation,average,best,size,general_2,...,general_12,
//   population,generations,generality,tree,simplified,simplified_size,
//   simplified_general_9,...,simplified_general_12
// general_L is the share of the test lists of length L that the best
// program sorts, a fraction of 6 digits, empty when generality is not
// measured; population, generations and generality repeat the settings on
// every row; tree holds the final best tree's pre-order kinds on the run's
// last row and is empty on the others; so are, when the runs were
// simplified, the simplified program's kinds, its node count and its shares
// of the lengths beyond the equivalence's (below those it sorts what the
// tree sorts).
// REQUIRES: every record holds `settings.generations` + 1 generations.
std::string RunsCsv(const std::vector<RunRecord>& runs, const StudySettings& settings);

// Where a per-run file is not what RunsCsv writes: the line, 1 being the
// header, and what is wrong there, as a phrase.
struct CsvFault {
  std::size_t line = 0;
  std::string what;
};

// Reads a per-run file back into the records and settings RunsCsv wrote it
// from; a share reads back as the count it was printed from, which is exact
// for every suite size. Returns false and sets `*fault` for any other text:
// another header, no runs, a line without its end, a field missing or left
// over, a malformed or out-of-range value, settings that change from row
// to row, a run whose generations are out of order or incomplete, a tree
// that is missing, misplaced, not whole, or not of its row's size, a
// simplified program that is misplaced, not whole, not of its stated size,
// larger than its tree, or present in some runs only (the first run decides
// `settings->simplify`). The outputs are unspecified then.
bool ReadRunsCsv(const std::string& text, std::vector<RunRecord>* runs, StudySettings* settings,
                 CsvFault* fault);

// A share of `total` test lists as the per-run file prints it: "%.6f". Six
// digits tell every count apart up to a million lists.
std::string FormatShare(int sorted, int total);
// Reads `cell` back into the count it was printed from; false when it is
// not what FormatShare prints for any count. REQUIRES: `total` >= 1.
bool ReadShare(const std::string& cell, int total, int* count);

// The summary columns (see SummaryColumns), one row per generation.
std::string SummaryCsv(const std::vector<SummaryRow>& rows);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_STUDYCSV_H_
