#ifndef QUORVANE_STUDY_APP_EXPERIMENTFILE_H_
#define QUORVANE_STUDY_APP_EXPERIMENTFILE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "posix/Status.h"
#include "record/RunRecord.h"
#include "record/StudySettings.h"

namespace study {

// One setup of an experiment: its name and the settings its runs are made
// with, the command line's with the setup's own options on top. A plain value.
struct ExperimentSetup {
  std::string name;
  StudySettings settings;
};

// Reads the text of an experiment file, one setup a line as "NAME: OPTIONS",
// where NAME is a word of letters, digits, '-' and '_' that starts with a
// letter, at most kMaxSetupName long and no other setup's, and OPTIONS are
// settings of the search as the command line gives them (see
// ParseSearchSettings), each on top of `base`. A '#' starts a comment to the
// end of its line; lines left blank are skipped; a line may end in "\r\n".
// The first setup is the control. Bad input, its message one line
// "FILE:LINE: what is wrong" (FILE being `file`), for the first bad line
// or the first NUL byte, and "FILE: no setup" for a text without any.
StatusOr<std::vector<ExperimentSetup>> ParseExperiment(const std::string& text,
                                                       const std::string& file,
                                                       const StudySettings& base);

// Reads the file at `path` with ParseExperiment. Bad input, saying why, for
// a file that cannot be read or ParseExperiment refuses.
StatusOr<std::vector<ExperimentSetup>> ReadExperiment(const std::string& path,
                                                      const StudySettings& base);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_EXPERIMENTFILE_H_
