#include "posix/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace study {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t caught = 0;
int wake_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int signal) {
  const int saved_errno = errno;
  if (caught == 0) {
    caught = signal;
  }
  const char byte = 0;
  // Nothing to do if the pipe is full: it is readable already.
  [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// A signal that the process was started ignoring (a background job of a
// shell without job control ignores SIGINT) stays ignored.
void Catch(int signal) {
  struct sigaction old = {};
  sigaction(signal, nullptr, &old);
  if (old.sa_handler != SIG_IGN) {
    SetAction(signal, OnStopSignal);
  }
}

void Forget(int signal) {
  struct sigaction old = {};
  sigaction(signal, nullptr, &old);
  if (old.sa_handler == OnStopSignal) {
    SetAction(signal, SIG_DFL);
  }
}

}  // namespace

bool CatchStopSignals() {
  if (wake_pipe[0] >= 0) {
    return true;
  }
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
    return false;
  }
  caught = 0;
  for (const int signal : kStopSignals) {
    Catch(signal);
  }
  return true;
}

int CaughtStopSignal() { return caught; }

int StopSignalDescriptor() { return wake_pipe[0]; }

void ForgetStopSignals() {
  for (const int signal : kStopSignals) {
    Forget(signal);
  }
  for (int& end : wake_pipe) {
    if (end >= 0) {
      close(end);
      end = -1;
    }
  }
  caught = 0;
}

void EndBySignal(int signal) {
  ForgetStopSignals();
  SetAction(signal, SIG_DFL);
  raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace study
