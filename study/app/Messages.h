#ifndef QUORVANE_STUDY_APP_MESSAGES_H_
#define QUORVANE_STUDY_APP_MESSAGES_H_

#include <string>

#include "posix/Status.h"

namespace study {

// What the study's commands say when they fail, and how they end then.

// Writes "QuorvaneStudy: WHAT" as one line on standard error, WHAT as
// VisibleText shows it, so that no name in it can drive the terminal.
void Complain(const std::string& what);

// The first line of `text`: a child such as gnuplot may explain a failure
// over several.
std::string FirstLine(const std::string& text);

// Says what `status` has to say on standard error and ends as it tells:
// returns its exit status, or ends the process by its signal. The one place
// where a command's status becomes the end of the process.
int Conclude(const Status& status);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_MESSAGES_H_
