/*
 * Turns a caught stop signal into a Status or into the end of the process, with 0 from
 * CaughtStopSignal meaning none. CatchStudySignals has to run before the other two.
 */
#include "app/StudySignals.h"

#include <csignal>

#include "app/StudyFiles.h"
#include "posix/StopSignals.h"

namespace study {

Status CatchStudySignals() {
  std::signal(SIGCHLD, SIG_DFL);
  if (!CatchStopSignals()) {
    return Status::Failed("cannot set up the handling of the stop signals");
  }
  return Status::Ok();
}

Status StopSignalStatus() {
  const int signal = CaughtStopSignal();
  return signal == 0 ? Status::Ok() : Status::Stopped(signal);
}

void HonourStopSignal(StudyFiles& files) {
  if (CaughtStopSignal() != 0) {
    files.Discard();
    EndBySignal(CaughtStopSignal());
  }
}

}  // namespace study
