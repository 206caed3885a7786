#include <cstdio>
#include <iostream>
#include <string>

#include "app/CompareCommand.h"
#include "app/Study.h"
#include "app/StudyOptions.h"
#include "app/TraceRun.h"

int main(int argc, char* argv[]) {
  study::StudyOptions options;
  std::string error;
  if (!study::ParseStudyOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "QuorvaneStudy: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::cout << study::StudyUsage();
    return 0;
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
