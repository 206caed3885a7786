#ifndef QUORVANE_STUDY_APP_COMPARECOMMAND_H_
#define QUORVANE_STUDY_APP_COMPARECOMMAND_H_

#include "app/StudyOptions.h"
#include "posix/Status.h"

namespace study {

// Reads the per-run files of two studies, `options.compare` (A) and
// `options.against` (B), each set as one study the way a merge reads it,
// and prints their comparison, writing it to the summary file and drawing
// both setups into the plot when those are asked for; runs nothing.
// Returns bad input, writing nothing, when a set is not one study, a file is
// in both sets, or the plot needs a gnuplot there is not; failed when an
// output fails, with no output file written; otherwise ok. A stop signal
// returns stopped by that signal, without the files.
Status CompareStudies(const StudyOptions& options);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_COMPARECOMMAND_H_
