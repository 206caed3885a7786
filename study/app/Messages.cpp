#include "app/Messages.h"

#include <unistd.h>

#include "posix/Descriptors.h"
#include "posix/StopSignals.h"
#include "record/VisibleText.h"

namespace study {

// A message that cannot be written is lost, and nothing else: the
// command's files and exit status stay what its work made them.
void Complain(const std::string& what) {
  [[maybe_unused]] const bool ignored =
      WriteAllUnsignalled(STDERR_FILENO, "QuorvaneStudy: " + VisibleText(what) + "\n");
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
