#ifndef QUORVANE_STUDY_REPORT_MERGEFILES_H_
#define QUORVANE_STUDY_REPORT_MERGEFILES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "posix/Status.h"
#include "record/RunRecord.h"
#include "report/StudyCsv.h"

namespace study {

// Where a run's rows lie in the file it was read from.
struct RunPlace {
  std::size_t line = 0;     // its first row's
  std::uint64_t begin = 0;  // the offset of its first row
  std::uint64_t end = 0;    // the offset after its last row
};

// Reads per-run files as the runs of one study, each file as a stream, line
// by line (see kRunsLineLimit and kRunsHeaderLimit), with a RunsCsvReader,
// so memory does not grow with the files and garbage is refused at once. A
// file that is gzip-compressed is read as the text it holds (see
// LineReader), but for a checkpoint, which is refused.
// Across the files it reads, every run must have the same settings
// (simplified programs or not among them) and every seed must stand once;
// in an experiment's files, every run of one setup (RunRecord::setup), and
// the files must not mix an experiment's runs with a study's.
// It owns what it remembers of the runs read: where each seed was first
// seen, the file's index and the line packed in one number to keep a read
// of a million runs small.
class RunsFiles {
 public:
  // How a file may end. kCutTail is a checkpoint's: a last run left
  // incomplete, its last line cut or not, is no part of the file, and an
  // empty file or a cut header holds no runs.
  enum class Tail { kWhole, kCutTail };
  // Takes a whole run of the file being read, with the settings every run
  // has; a failure refuses it, its message one phrase that the refusal
  // places at the run's first row.
  using Take = std::function<Status(const RunRecord& run, const StudySettings& settings,
                                    const RunPlace& place)>;

  // Every run must have `settings`, which the refusals call `source`
  // ("this study"); without them the first run read decides, and its
  // file's name is the source, and in an experiment's files the first run
  // of each setup.
  RunsFiles(std::optional<StudySettings> settings, std::string source);
  // Every run must be of one of the experiment's `setups`, and have its
  // settings.
  RunsFiles(const std::map<std::string, StudySettings>& setups, const std::string& source);

  // Reads the per-run file `name` from `fd`, which it does not own, handing
  // each run to `take` as soon as it is read. Fails with bad input, one
  // phrase "FILE:LINE: ...", for a file refused; failed, with errno set and
  // the message "cannot read FILE: ...", when a read fails; stopped when a
  // stop signal is caught while a read waits. Runs handed on before then
  // stay handed on.
  Status Read(const std::string& name, int fd, Tail tail, const Take& take);

  // Of the last file read: whether it held no header (see kCutTail), its
  // columns when it did, and the offset after its header or its last whole
  // run, all after which is a run cut short.
  bool Headless() const { return headless_; }
  const RunsLayout& Layout() const { return layout_; }
  std::uint64_t KeptEnd() const { return kept_end_; }

 private:
  // The reader's status, its own fault placed at its line; a refusal of
  // RunsFiles' own or the taker's is placed already.
  Status Placed(const RunsCsvReader& reader, const Status& status) const;
  Status Lines(int fd, Tail tail, RunsCsvReader* reader);
  // At the end of the file, after a last line without its end when `cut`.
  Status Finish(bool cut, Tail tail, const std::string& line, RunsCsvReader* reader);
  Status TooLong(RunsCsvReader* reader);
  // Refuses, placed at `line` of the file being read.
  Status Refuse(std::size_t line, const std::string& what);
  Status Accept(const RunsCsvReader& reader, const RunRecord& run, std::size_t line,
                const Take& take);
  std::string Where(std::size_t file, std::size_t line) const;

  // What the runs of one setup must have, and where each seed was first
  // seen, the file's index and the line packed in one number.
  struct Expected {
    StudySettings settings;
    std::string source;
    std::unordered_map<unsigned, std::uint64_t> seen;
  };
  // Finds the expectations of the run's setup, or makes them from `read`;
  // a refusal saying why not when the run cannot stand with those read.
  StatusOr<Expected*> ExpectedOf(const RunRecord& run, const StudySettings& read, std::size_t line);

  bool fixed_;  // whether the settings were given, so no setup is added
  std::map<std::string, Expected> expected_;  // by setup, "" for a study's runs
  std::vector<std::string> names_;            // the files read, the last one being read
  // Of the file being read:
  bool headless_ = false;
  RunsLayout layout_;
  std::uint64_t kept_end_ = 0;
  std::uint64_t line_end_ = 0;  // the offset after the line being read
  bool placed_ = false;         // whether a refusal was placed by Refuse
};

// Reads the per-run files of several studies as the runs of one: the runs
// of the first file in its order, then those of the next, and so on, each
// handed to `take` with the files' settings as soon as it is read. A file of
// the header line alone holds no runs and is accepted.
//
// Fails with bad input, one phrase that begins "FILE:LINE: " or, for a file
// that cannot be read, "cannot read FILE", when a file cannot be read or
// RunsFiles refuses it; stopped when a stop signal is caught while a read
// waits. Runs handed on before then stay handed on.
// REQUIRES: `files` is not empty.
using MergeTaker = std::function<void(const RunRecord& run, const StudySettings& settings)>;
Status ReadMergeFiles(const std::vector<std::string>& files, const MergeTaker& take);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_MERGEFILES_H_
