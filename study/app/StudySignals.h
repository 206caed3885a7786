#ifndef QUORVANE_STUDY_APP_STUDYSIGNALS_H_
#define QUORVANE_STUDY_APP_STUDYSIGNALS_H_

#include "posix/Status.h"

namespace study {

struct StudyFiles;

// The signals a study, a merge or a comparison depends on, over the stop
// signals of posix/StopSignals.h.

// Sets them up: the stop signals are caught, and SIGCHLD gets its default
// action back, since an ignored SIGCHLD inherited from whoever started the
// command would let the system reap the workers and gnuplot unseen, so how
// they ended could not be told. Fails when the stop signals cannot be caught.
Status CatchStudySignals();

// Stopped by the stop signal caught, if any; otherwise ok.
Status StopSignalStatus();

// Ends the process by the stop signal caught, if any, with `files` dropped:
// for the steps that end the process themselves rather than return.
void HonourStopSignal(StudyFiles& files);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDYSIGNALS_H_
