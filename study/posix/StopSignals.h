#ifndef QUORVANE_STUDY_POSIX_STOPSIGNALS_H_
#define QUORVANE_STUDY_POSIX_STOPSIGNALS_H_

namespace study {

// The stop signals SIGINT, SIGTERM, SIGHUP and SIGQUIT, caught for the
// length of a study so that it can stop its workers and its child and drop
// its unfinished files before it ends by the same signal. The handler only records the signal and
// makes a pipe readable, so a process waiting in poll wakes up; everything else happens outside it.
// One set of handlers per process; only its main thread uses these.

// Installs the handlers. Returns false, installing nothing, if the pipe
// cannot be made. Calling it again while installed does nothing.
bool CatchStopSignals();

// The first stop signal caught since `CatchStopSignals`, or 0.
int CaughtStopSignal();

// A descriptor that becomes readable once a stop signal is caught, for poll;
// -1 while the handlers are not installed.
int StopSignalDescriptor();

// Restores the default actions and closes the pipe; what a forked worker
// does first, and what a test does to leave the process as it found it.
void ForgetStopSignals();

// Ends the process by `signal` with its default action, so the parent sees
// the usual status. REQUIRES: `signal` is a stop signal.
[[noreturn]] void EndBySignal(int signal);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_STOPSIGNALS_H_
