#ifndef QUORVANE_STUDY_REPORT_MERGEFILES_H_
#define QUORVANE_STUDY_REPORT_MERGEFILES_H_

#include <functional>
#include <string>
#include <vector>

#include "record/RunRecord.h"

namespace study {

// Reads the per-run files of several studies as the runs of one: the runs
// of the first file in its order, then those of the next, and so on, each
// handed to `take` with the files' settings as soon as it is read. Files
// are read as streams, line by line (see MergeLineLimit), and the first
// line of each is checked before anything else is read, so memory does not
// grow with the files and garbage is refused at once. A file of the header
// line alone holds no runs and is accepted.
//
// Returns false, with `*error` one phrase that begins "FILE:LINE: " or, for
// a file that cannot be read, "cannot read FILE", when a file cannot be
// read, is not a per-run file as RunsCsvReader takes it, has settings other
// than the first file with runs (simplified programs or not among them), or
// holds a seed that an earlier row already held; and with `*error` empty when a stop signal is
// caught while a read waits. Runs handed on before then stay handed on. REQUIRES: `files` is not
// empty.
using MergeTaker = std::function<void(const RunRecord& run, const StudySettings& settings)>;
bool ReadMergeFiles(const std::vector<std::string>& files, const MergeTaker& take,
                    std::string* error);

// The longest row a merge reads: a final tree of about 700,000 nodes.
constexpr std::size_t kMergeLineLimit = std::size_t{4} << 20;

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_MERGEFILES_H_
