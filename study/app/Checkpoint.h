#ifndef QUORVANE_STUDY_APP_CHECKPOINT_H_
#define QUORVANE_STUDY_APP_CHECKPOINT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ExperimentFile.h"
#include "app/RunsInOrder.h"
#include "app/SeedList.h"
#include "app/StudyWorker.h"
#include "posix/AppendFile.h"
#include "posix/Status.h"
#include "record/RunRecord.h"
#include "report/MergeFiles.h"
#include "report/StudyCsv.h"

namespace study {

// The file a study appends each finished run's rows to as soon as it has
// them, in the per-run file's format, so that the same study run again
// makes only the runs it lacks, and `--merge` reads the file like any
// per-run file. A file written before a setting had its column keeps its
// columns: the rows appended to it follow its header. The rows are in the order the runs finished;
// each run is appended with one write, and the file is flushed to the disk at least every
// kSyncInterval, so a power cut loses at most the runs of that long.
//
// The checkpoint owns the file, open and locked (posix/AppendFile.h), for
// as long as it lives, so a second study cannot write the same file. It
// knows where each run's rows lie, by the run's place in the
// study's seed list, and nothing else of them.
class Checkpoint {
 public:
  static constexpr std::chrono::seconds kSyncInterval{2};

  // What Open found: a run from the file at `index` in the study's list.
  using Found = std::function<void(std::size_t index, const RunRecord& run)>;

  // Opens or creates `path`, locks it and reads the runs it holds, handing
  // each to `found`. A last run cut short is dropped from the file, and
  // will be made again. `seeds` and `part` give the study's places: a run
  // is at index i when its seed stands at `part.begin + i` in `seeds`.
  // Bad input, its message one phrase naming the file (and the line, for
  // damage), and the file left as it was, when another study
  // holds the lock, the file cannot be opened for want of a directory or
  // permission, or is the file that standard output or standard error is
  // on, the file is not a regular file or not a per-run file,
  // is damaged anywhere but in its last run, holds a seed twice or one
  // outside the part, or holds other settings (simplified programs or not
  // among them), or holds no runs under the header of an experiment's file
  // (OpenExperiment: of a study's); a file of no runs otherwise takes the
  // columns of today; stopped when a stop signal is caught while reading;
  // failed, saying why, when the filesystem refuses to open the file, or it
  // cannot be read or cut.
  static StatusOr<std::unique_ptr<Checkpoint>> Open(const std::string& path,
                                                    const StudySettings& settings,
                                                    const SeedList& seeds, const SeedPart& part,
                                                    const Found& found);
  // The same for an experiment, whose file has the setup column and holds
  // runs of `setups` alone, each of its setup's settings: the run of setup
  // s and the seed at place i of `seeds` is the experiment's run s x
  // seeds.Count() + i, at index `that - part.begin` when in the part.
  static StatusOr<std::unique_ptr<Checkpoint>> OpenExperiment(
      const std::string& path, const std::vector<ExperimentSetup>& setups, const SeedList& seeds,
      const SeedPart& part, const Found& found);

  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;
  ~Checkpoint();

  // The runs the file held when it was opened.
  std::size_t Resumed() const { return resumed_; }
  bool Holds(std::size_t index) const { return lengths_[index] > 0; }

  // Appends the rows of the run at `index`, in the file's own columns, then
  // flushes the file to the disk if the last flush is kSyncInterval old.
  // REQUIRES: !Holds(index); `run` made with the study's settings.
  Status Append(std::size_t index, const RunRecord& run);
  // Flushes the file to the disk if runs were appended since the last flush
  // and it is kSyncInterval old; to be called about once a second.
  Status SyncIfDue();
  // Flushes the file to the disk now. A flush that failed once fails every
  // later call too: the system reports a lost write only once, so a later
  // flush could succeed without the runs having reached the disk.
  Status Sync();
  // The rows of the run at `index`, byte for byte as the per-run file of the
  // study's part holds them, its last row naming that file's runs and seed
  // list (RunsFileMark), which the checkpoint's own rows leave empty: a
  // file written before a setting had its column, or with lines ending in
  // "\r\n", is read into the rows of today.
  // REQUIRES: Holds(index).
  StatusOr<std::string> Rows(std::size_t index) const;

 private:
  // A run's place in the whole list, none when it is not one of the list's.
  using Place = std::function<std::optional<std::uint64_t>(const RunRecord& run)>;

  // `setups` is empty for a study's checkpoint.
  Checkpoint(std::string path, std::unique_ptr<AppendFile> file, const StudySettings& settings,
             std::vector<ExperimentSetup> setups, std::size_t runs);
  // Scans the file of `opened` and hands it on when it is opened.
  static StatusOr<std::unique_ptr<Checkpoint>> Finish(std::unique_ptr<Checkpoint> opened,
                                                      const Place& place, const SeedPart& part,
                                                      const Found& found);
  // The settings of the run's setup, or the study's.
  const StudySettings& SettingsOf(const RunRecord& run) const;
  // The columns of a new file.
  const RunsLayout& FreshLayout() const;

  // Fails saying that `what` failed on the file, as errno says.
  Status Fail(const std::string& what) const;
  // The run's rows as the file holds them.
  StatusOr<std::string> ReadRows(std::size_t index) const;
  // Reads the runs the file holds, noting where each lies.
  Status Scan(const Place& place, const SeedPart& part, const Found& found);
  // Drops a run cut short, and makes a file without runs one of the
  // command's columns: an older header holding no runs is written anew.
  Status Settle(const RunsFiles& scan);

  const std::string path_;
  const std::unique_ptr<AppendFile> file_;
  const StudySettings settings_;
  const std::vector<ExperimentSetup> setups_;
  RunsLayout layout_;                   // the file's columns, which appended rows follow
  std::vector<std::uint64_t> offsets_;  // by index: where the run's rows begin
  std::vector<std::uint32_t> lengths_;  // by index: their length; 0 while not held
  std::size_t resumed_ = 0;
  std::chrono::steady_clock::time_point synced_;
  bool unsynced_ = false;  // whether runs were appended since the last flush
  RunsFileMark mark_;      // of the per-run file of the study's part, which Rows fills in
};

// Where a study's or an experiment's finished runs go, each as it comes:
// the checkpoint and the per-run file, either of which may be absent.
struct RunsKept {
  std::unique_ptr<Checkpoint> checkpoint;
  std::optional<RunsInOrder> runs;
  std::string error;         // why the last run could not be taken in
  bool file_failed = false;  // whether that was a file's fault, not the run's
  // The first run that no per-run file may hold, as the failure names it,
  // when a checkpoint keeps the other runs: the command then goes on
  // without it, so that they resume.
  std::string set_aside;
  RunsFileMark mark;  // of the per-run file: the part's runs

  // Refuses the run `name` ("seed 7") for `why`: at once without a
  // checkpoint, else once the others are made.
  bool SetAside(const std::string& name, const std::string& why);
  // Writes the run at `index` of the part to the files. A failure is the
  // checkpoint's or the per-run file's, which `error` names with its cause.
  // `rows` are the run's rows, when RowsWanted().
  bool Keep(std::size_t index, const RunRecord& run, std::string rows);
  // Whether the workers are to send their rows: only the per-run file
  // takes them, and the checkpoint's file gives them when there is one.
  bool RowsWanted() const { return runs && checkpoint == nullptr; }
  // Flushes the checkpoint if it is due, as Checkpoint::SyncIfDue; a
  // failure is kept in `error`. To be called about once a second.
  void SyncIfDue();
  // How the command ends once its pool has: the failure of a file before
  // the pool's own, then the checkpoint flushed (KeepRuns), then a run set
  // aside, then the pool's outcome (PoolStatus) with `error` as its
  // failure when it failed taking a run in. REQUIRES: the pool did not
  // fail for want of memory.
  Status Ended(PoolOutcome outcome, std::size_t tasks, const RunName& run_name) const;
};

// Flushes `checkpoint`, which may be null, so that it keeps every run taken
// in whatever became of the others; its failure is the command's only when
// the runs are `done`, since an earlier failure says more.
Status KeepRuns(Checkpoint* checkpoint, bool done);

// The rows a per-run file takes from `checkpoint`, which may be null for
// none, as RunsInOrder fetches them; `checkpoint` must outlive the result.
RunsInOrder::Held HeldIn(const Checkpoint* checkpoint);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_CHECKPOINT_H_
