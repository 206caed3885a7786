#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/CompareCommand.h"
#include "app/Messages.h"
#include "app/Study.h"
#include "app/StudyOptions.h"
#include "app/TraceRun.h"
#include "posix/Descriptors.h"

namespace {

// A usage that cannot be written fails as the tables do: a full output or a
// broken pipe is one line and status 1, not a silent success or SIGPIPE.
study::Status WriteUsage() {
  if (!study::WriteAllUnsignalled(STDOUT_FILENO, study::StudyUsage())) {
    return study::Status::Failed("cannot write the usage to standard output: " +
                                 std::string(std::strerror(errno)));
  }
  return study::Status::Ok();
}

study::Status Dispatch(int argc, char* argv[]) {
  const study::StatusOr<study::StudyOptions> parsed = study::ParseStudyOptions(argc, argv);
  if (!parsed.ok()) {
    return study::Status::BadInput(parsed.status().Message() + " (see --help)");
  }
  const study::StudyOptions& options = *parsed;
  switch (options.action) {
    case study::Command::kHelp:
      return WriteUsage();
    case study::Command::kReplay:
      return study::ReplayRun(options);
    case study::Command::kTrace:
      return study::TraceRun(options);
    case study::Command::kCompare:
      return study::CompareStudies(options);
    case study::Command::kMerge:
      return study::MergeStudies(options);
    case study::Command::kStudy:
      break;
  }
  return study::RunStudy(options);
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
