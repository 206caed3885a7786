/*
 * Parses the options and picks one action: a parse error exits with 2, help goes before replay,
 * and a non-empty `merge` chooses MergeStudies over RunStudy.
 */
#include <cstdio>
#include <iostream>
#include <string>

#include "Study.h"
#include "StudyOptions.h"

int main(int argc, char* argv[]) {
  StudyOptions options;
  std::string error;
  if (!ParseStudyOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "QuorvaneStudy: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::cout << StudyUsage();
    return 0;
  }
  if (options.replay) {
    return ReplayRun(options);
  }
  return options.merge.empty() ? RunStudy(options) : MergeStudies(options);
}
