#ifndef QUORVANE_STUDY_APP_STUDY_H_
#define QUORVANE_STUDY_APP_STUDY_H_

#include "app/StudyOptions.h"
#include "posix/Status.h"

namespace study {

// Three of the things `QuorvaneStudy` does once its options are read (the
// fourth, the trace, is app/TraceRun.h). Each
// returns how it ended, a failure with the one line it has to say on
// standard error (see Conclude in app/Messages.h). Exhausted memory, in the process or in a worker,
// leaves as std::bad_alloc, every file of the command's own dropped on the way.

// Writes the report of the run with `options.replay_seed` for generations 1
// to G, exactly as Quorvane writes it, without the prompt. Returns ok, or
// failed when standard output cannot be written, at which point the run
// stops.
Status ReplayRun(const StudyOptions& options);

// Runs every seed in worker processes, each simplifying its run's final
// best program under `options.simplify`, then writes the output files and
// prints the summary, ending in the algorithms when simplified (see
// StudyFiles.h for how each output is written). Returns ok when all is
// done; before any run, bad input when an output cannot be used as named
// (two that alias, a missing directory, a directory) or a picture cannot be
// drawn for want of gnuplot; failed when a filesystem refuses an output,
// when standard output is closed, or when a run, an output or the tables
// fail, with no output file written and any existing one left as it was. A
// stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) caught before the files are
// committed stops the workers and gnuplot, drops the unfinished files and
// returns stopped by that signal.
Status RunStudy(const StudyOptions& options);

// Reads the per-run files `options.merge` and writes what a study of all
// their runs would, but the per-run file: the summary, the pictures and the
// tables, all from the records alone, so they are the same bytes as the
// study's but for the header line. Returns bad input, writing nothing, when
// a file is not one that a study wrote or the files do not make one study,
// and otherwise as RunStudy does.
Status MergeStudies(const StudyOptions& options);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDY_H_
