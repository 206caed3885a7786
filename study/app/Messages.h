#ifndef QUORVANE_STUDY_APP_MESSAGES_H_
#define QUORVANE_STUDY_APP_MESSAGES_H_

#include <string>

namespace study {

// What the study's commands say when they fail, and how they end then.

// The exit statuses beside 0: a run, an output or the system failed; the
// command line or an input file was not usable.
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;

// Writes "QuorvaneStudy: WHAT" as one line on standard error.
void Complain(const std::string& what);

// The first line of `text`: a child such as gnuplot may explain a failure
// over several.
std::string FirstLine(const std::string& text);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_MESSAGES_H_
