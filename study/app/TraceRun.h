#ifndef QUORVANE_STUDY_APP_TRACERUN_H_
#define QUORVANE_STUDY_APP_TRACERUN_H_

#include "app/StudyOptions.h"
#include "posix/Status.h"

namespace study {

// Makes the run with `options.trace_seed`, takes its final best program,
// simplified under `options.simplify`, and prints a line naming it, its
// pre-order kinds and its trace over `options.trace_list` (record/Trace.h).
// Returns ok, or failed when standard output cannot be written.
Status TraceRun(const StudyOptions& options);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_TRACERUN_H_
