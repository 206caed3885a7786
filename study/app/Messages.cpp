/*
 * Turns a command's Status into its end; a stop is handled first, before any message is written.
 */
#include "app/Messages.h"

#include <cstdio>

#include "posix/StopSignals.h"
#include "record/VisibleText.h"

namespace study {

void Complain(const std::string& what) {
  std::fprintf(stderr, "QuorvaneStudy: %s\n", VisibleText(what).c_str());
}

// Without a newline, find gives npos and the whole text is returned.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

int Conclude(const Status& status) {
  if (status.IsStopped()) {
    EndBySignal(status.Signal());
  }
  if (!status.Message().empty()) {
    Complain(status.Message());
  }
  return status.ExitStatus();
}

}  // namespace study
