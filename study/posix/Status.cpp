/*
 * Turns a status's code into an exit status, giving a stop the failure's value.
 */
#include "posix/Status.h"

namespace study {

int Status::ExitStatus() const {
  switch (code_) {
    case Code::kOk:
      return 0;
    case Code::kBadInput:
      return kExitBadInput;
    case Code::kFailed:
    case Code::kStopped:
      break;
  }
  return kExitFailed;
}

}  // namespace study
