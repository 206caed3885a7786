#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "Console.h"

namespace {

// The signals that can end the program during the wait; any of them first
// puts the terminal back.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The terminal's settings from before the wait, and those of the wait.
// Written only while no handler of ours is installed; the handlers read
// them.
termios g_settings_before;
termios g_key_mode;

// Ctrl-Z during the wait: the shell gets its terminal back as it was, and
// after `fg` the wait takes single keys again.
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT};
constexpr int kJobSignalCount = sizeof kJobSignals / sizeof kJobSignals[0];

// Async-signal-safe calls only: put the terminal back, then take the
// signal's default action (end, or stop) once this handler returns and
// unblocks it. A stopped process continues where it was interrupted, so
// errno is kept for the code this handler interrupted.
void RestoreTerminalAndRaise(int signal_number) {
  const int saved_errno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_settings_before);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

// The action `handler`, with every signal of ours blocked while it runs, so
// that no two of them interleave.
struct sigaction ActionOf(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (int signal_number : kJobSignals) {
    sigaddset(&action.sa_mask, signal_number);
  }
  return action;
}

// Async-signal-safe calls only. Back in the foreground the terminal takes
// single keys again; a job continued in the background leaves the terminal
// alone (changing it would stop the job again), and it is switched at the
// `fg` that follows.
void ReenterKeyMode(int) {
  const int saved_errno = errno;
  if (tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_key_mode);
  }
  const struct sigaction stop = ActionOf(RestoreTerminalAndRaise);
  sigaction(SIGTSTP, &stop, nullptr);
  errno = saved_errno;
}

// The actions replaced during the wait, put back after it.
struct SavedActions {
  struct sigaction ending[kEndingSignalCount];
  struct sigaction job[kJobSignalCount];
};

// Installs the handlers for every signal of ours that is not ignored, saving
// the actions they replace. A signal that was ignored stays so.
void CatchSignals(SavedActions& previous) {
  const struct sigaction restore = ActionOf(RestoreTerminalAndRaise);
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &previous.ending[i]);
    if (previous.ending[i].sa_handler != SIG_IGN) {
      sigaction(kEndingSignals[i], &restore, nullptr);
    }
  }
  const struct sigaction job[kJobSignalCount] = {ActionOf(RestoreTerminalAndRaise),
                                                 ActionOf(ReenterKeyMode)};
  for (int i = 0; i < kJobSignalCount; ++i) {
    sigaction(kJobSignals[i], nullptr, &previous.job[i]);
    if (previous.job[i].sa_handler != SIG_IGN) {
      sigaction(kJobSignals[i], &job[i], nullptr);
    }
  }
}

void RestoreSignals(const SavedActions& previous) {
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], &previous.ending[i], nullptr);
  }
  for (int i = 0; i < kJobSignalCount; ++i) {
    sigaction(kJobSignals[i], &previous.job[i], nullptr);
  }
}

// Switches the terminal to hand over each byte as it arrives, unechoed.
// False unless the terminal reports the whole change, since `tcsetattr`
// succeeds when any part of it takes.
bool EnterKeyMode() {
  termios now;
  return tcsetattr(STDIN_FILENO, TCSANOW, &g_key_mode) == 0 && tcgetattr(STDIN_FILENO, &now) == 0 &&
         (now.c_lflag & (ICANON | ECHO)) == 0 && now.c_cc[VMIN] == 1 && now.c_cc[VTIME] == 0;
}

// One key. Whatever arrived with it, such as the rest of an arrow or function
// key, is discarded rather than left for whatever reads the terminal next, as
// the rest of the line was when the wait read a whole line.
void ReadOneKey() {
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace

void WaitForAnyKey() {
  if (tcgetattr(STDIN_FILENO, &g_settings_before) != 0) {
    std::cin.get();
    return;
  }
  g_key_mode = g_settings_before;
  g_key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  g_key_mode.c_cc[VMIN] = 1;
  g_key_mode.c_cc[VTIME] = 0;
  SavedActions previous;
  CatchSignals(previous);
  const bool key_mode = EnterKeyMode();
  if (key_mode) {
    ReadOneKey();
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &g_settings_before);
  RestoreSignals(previous);
  if (!key_mode) {
    std::cin.get();
  }
}
