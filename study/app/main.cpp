#include <cstdio>
#include <iostream>
#include <new>
#include <string>

#include "app/CompareCommand.h"
#include "app/Messages.h"
#include "app/Study.h"
#include "app/StudyOptions.h"
#include "app/TraceRun.h"
#include "posix/Descriptors.h"

namespace {

study::Status Dispatch(int argc, char* argv[]) {
  study::StudyOptions options;
  std::string error;
  if (!study::ParseStudyOptions(argc, argv, &options, &error)) {
    return study::Status::BadInput(error + " (see --help)");
  }
  if (options.help) {
    std::cout << study::StudyUsage();
    return study::Status::Ok();
  }
  if (options.replay) {
    return study::ReplayRun(options);
  }
  if (options.trace) {
    return study::TraceRun(options);
  }
  if (!options.compare.empty()) {
    return study::CompareStudies(options);
  }
  return options.merge.empty() ? study::RunStudy(options) : study::MergeStudies(options);
}

}  // namespace

// Descriptors 0 to 2 are made sure of first, so that none of the study's own
// pipes or files can take a standard stream's number.
int main(int argc, char* argv[]) {
  if (!study::OpenStandardDescriptors()) {
    return study::kExitFailed;
  }
  try {
    return study::Conclude(Dispatch(argc, argv));
  } catch (const std::bad_alloc&) {
    // Written without building a string, for want of memory.
    std::fputs("QuorvaneStudy: out of memory\n", stderr);
    return study::kExitFailed;
  }
}
