#ifndef QUORVANE_STUDY_REPORT_MERGEFILES_H_
#define QUORVANE_STUDY_REPORT_MERGEFILES_H_

#include <string>
#include <vector>

#include "record/RunRecord.h"

namespace study {

// Reads the per-run files of several studies as the records of one: the
// runs of the first file in its order, then those of the next, and so on.
// Returns false, with `*error` one phrase that begins "FILE:LINE: " or, for
// a file that cannot be read, "cannot read FILE", when a file cannot be
// read, is not a per-run file as ReadRunsCsv takes it, has settings other
// than the first file's (simplified programs or not among them), or holds a seed that an earlier
// row already held. The outputs are unspecified then. REQUIRES: `files` is not empty.
bool ReadMergeFiles(const std::vector<std::string>& files, std::vector<RunRecord>* runs,
                    StudySettings* settings, std::string* error);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_MERGEFILES_H_
