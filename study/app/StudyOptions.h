#ifndef QUORVANE_STUDY_APP_STUDYOPTIONS_H_
#define QUORVANE_STUDY_APP_STUDYOPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "Run.h"
#include "app/SeedList.h"
#include "record/RunRecord.h"

namespace study {

// What the command line asks of `QuorvaneStudy`. A plain value, filled in
// once by `ParseStudyOptions`; every field holds its default until an option
// sets it, and every value it holds has been checked.
struct StudyOptions {
  SeedList seeds;          // "1-100" unless --seeds is given
  StudySettings settings;  // the search's settings, generality and simplification
  int jobs = 1;            // the processors this process may use unless --jobs is given
  bool replay = false;
  unsigned replay_seed = 0;        // meaningful when `replay`
  std::vector<std::string> merge;  // per-run files to merge; empty: run a study
  // The per-run files of the two studies to compare, A and B; both empty
  // unless comparing, and then neither is.
  std::vector<std::string> compare;
  std::vector<std::string> against;
  std::uint64_t shard = 0;     // the part of the seed list to run, from 0
  std::uint64_t shards = 1;    // the parts the list is cut into; 1: the whole list
  std::string checkpoint;      // empty: none kept
  std::string runs_csv;        // empty: not written
  std::string summary_csv;     // empty: not written
  std::string plot;            // empty: not drawn
  std::string dot;             // empty: not written
  std::string algorithms_csv;  // empty: not written
  bool trace = false;
  unsigned trace_seed = 0;           // meaningful when `trace`
  std::vector<int> trace_list;       // the list a trace sorts: a permutation of 0 to L - 1
  std::string report;                // empty: not written
  std::vector<std::string> command;  // the words of the command line, for the report
  bool help = false;
};

// Reads the command line into `*options`. Returns false and sets `*error` to
// one phrase saying what is wrong when an option is unknown, lacks its value
// or has a value out of range, when an argument stands outside any option,
// or when options that exclude each other are combined.
// Every call starts from the defaults; getopt's state is reset first.
bool ParseStudyOptions(int argc, char* argv[], StudyOptions* options, std::string* error);

// The text that --help prints.
const std::string& StudyUsage();

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDYOPTIONS_H_
