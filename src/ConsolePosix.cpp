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

// The terminal's settings from before the wait. Written only while no
// handler of ours is installed; the handler reads them.
termios g_settings_before;

// Async-signal-safe calls only: restore the terminal, then die by the same
// signal with its default action, once this handler returns and unblocks it.
void RestoreTerminalAndDie(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &g_settings_before);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Installs the handler for every ending signal that is not ignored, saving
// the actions it replaces in `previous`. A signal that was ignored stays so.
void CatchEndingSignals(struct sigaction (&previous)[kEndingSignalCount]) {
  struct sigaction restore = {};
  restore.sa_handler = RestoreTerminalAndDie;
  sigemptyset(&restore.sa_mask);
  for (int signal_number : kEndingSignals) {
    sigaddset(&restore.sa_mask, signal_number);
  }
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) {
      sigaction(kEndingSignals[i], &restore, nullptr);
    }
  }
}

void RestoreSignals(const struct sigaction (&previous)[kEndingSignalCount]) {
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
}

// Switches the terminal to hand over each byte as it arrives, unechoed.
// False unless the terminal reports the whole change, since `tcsetattr`
// succeeds when any part of it takes.
bool EnterKeyMode() {
  termios key_mode = g_settings_before;
  key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_mode.c_cc[VMIN] = 1;
  key_mode.c_cc[VTIME] = 0;
  termios now;
  return tcsetattr(STDIN_FILENO, TCSANOW, &key_mode) == 0 && tcgetattr(STDIN_FILENO, &now) == 0 &&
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
  struct sigaction previous[kEndingSignalCount];
  CatchEndingSignals(previous);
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
