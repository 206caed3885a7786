/*
 * Keeps the finished runs of a study or experiment in one append-only CSV file, so that a later
 * invocation can resume from it. Opening locks the file, scans the runs already there, cuts it to
 * the part worth keeping and flushes it; after that, runs are appended as they finish. Each run of
 * the part has a slot holding the byte offset and length of its rows, filled by the scan or by an
 * append, and rows are later read back through it. The functions at the end tie this to a pool of
 * workers: they store results, hold back failures and choose the final status.
 */
#include "app/Checkpoint.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "posix/PendingFile.h"
#include "posix/StopSignals.h"

namespace study {

namespace {

// Takes the cause from `errno`, so it must be called before anything else can overwrite the
// failing call's value.
std::string Reason(const std::string& what, const std::string& path) {
  return "cannot " + what + " the checkpoint " + path + ": " + std::strerror(errno);
}

// Whether `path` names the file that standard output or standard error is
// on, which the tables or the messages would write over.
bool IsStandardStream(const std::string& path) {
  // A path that cannot be examined, such as a file not yet created, counts as no stream; opening
  // it then gives the real answer.
  struct stat named = {};
  if (stat(path.c_str(), &named) != 0) {
    return false;
  }
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream = {};
    // Device and inode are compared rather than names, so a link to the same file is recognised
    // too. A closed stream makes `fstat` fail and is passed over.
    if (fstat(fd, &stream) == 0 && stream.st_dev == named.st_dev && stream.st_ino == named.st_ino) {
      return true;
    }
  }
  return false;
}

// The checkpoint's file opened and locked, or why not. A name that cannot
// be opened (a directory, a missing directory, no permission) is refused;
// a filesystem that refuses fails.
StatusOr<std::unique_ptr<AppendFile>> OpenFile(const std::string& path) {
  if (IsStandardStream(path)) {
    return Status::BadInput("the checkpoint " + path +
                            " is the file that standard output or error is on");
  }
  std::unique_ptr<AppendFile> file;
  switch (AppendFile::Open(path, &file)) {
    case AppendFile::Opened::kOpened:
      return file;
    case AppendFile::Opened::kNotRegular:
      return Status::BadInput("the checkpoint " + path + " is not a regular file");
    case AppendFile::Opened::kInUse:
      return Status::BadInput("the checkpoint " + path + " is in use by another study");
    case AppendFile::Opened::kOpenFailed:
      return FilesystemRefused(errno) ? Status::Failed(Reason("open", path))
                                      : Status::BadInput(Reason("open", path));
    case AppendFile::Opened::kLockFailed:
      break;
  }
  return Status::Failed(Reason("lock", path));
}

// The expectations of the checkpoint's runs: the study's settings, or each setup's.
RunsFiles ExpectedRuns(const StudySettings& settings, const std::vector<ExperimentSetup>& setups) {
  // No setups means a plain study, whose runs all share one group of settings; otherwise the
  // settings are looked up by setup name.
  if (setups.empty()) {
    return {settings, "this study"};
  }
  std::map<std::string, StudySettings> expected;
  for (const ExperimentSetup& setup : setups) {
    expected.emplace(setup.name, setup.settings);
  }
  return {expected, "this experiment"};
}

}  // namespace

StatusOr<std::unique_ptr<Checkpoint>> Checkpoint::Open(const std::string& path,
                                                       const StudySettings& settings,
                                                       const SeedList& seeds, const SeedPart& part,
                                                       const Found& found) {
  StatusOr<std::unique_ptr<AppendFile>> file = OpenFile(path);
  if (!file.ok()) {
    return std::move(file).status();
  }
  std::unique_ptr<Checkpoint> opened(new Checkpoint(
      path, *std::move(file), settings, {}, static_cast<std::size_t>(part.end - part.begin)));
  const std::vector<unsigned> all = seeds.Expand();
  for (auto i = part.begin; i < part.end; ++i) {
    // The mark covers every run of the part, held or not, before the scan starts; `Rows` passes it
    // on with each run it writes out. A plain study's runs have an empty setup name.
    AddToMark(all[i], std::string(), &opened->mark_);
  }
  const Place place = [&seeds](const RunRecord& run) -> std::optional<std::uint64_t> {
    return seeds.IndexOf(run.seed);
  };
  return Finish(std::move(opened), place, part, found);
}

StatusOr<std::unique_ptr<Checkpoint>> Checkpoint::OpenExperiment(
    const std::string& path, const std::vector<ExperimentSetup>& setups, const SeedList& seeds,
    const SeedPart& part, const Found& found) {
  StatusOr<std::unique_ptr<AppendFile>> file = OpenFile(path);
  if (!file.ok()) {
    return std::move(file).status();
  }
  // REQUIRES: `setups` is not empty. The first setup's settings serve only as the fallback in
  // `SettingsOf`.
  std::unique_ptr<Checkpoint> opened(
      new Checkpoint(path, *std::move(file), setups[0].settings, setups,
                     static_cast<std::size_t>(part.end - part.begin)));
  const std::vector<unsigned> all = seeds.Expand();
  for (auto task = part.begin; task < part.end; ++task) {
    // Tasks run through all seeds of one setup before the next setup: with 3 seeds, task 7 is
    // setup 7 / 3 = 2 and seed 7 % 3 = 1, both counted from 0.
    AddToMark(all[task % all.size()], setups[task / all.size()].name, &opened->mark_);
  }
  const Place place = [&seeds, &setups](const RunRecord& run) -> std::optional<std::uint64_t> {
    const auto setup = std::find_if(setups.begin(), setups.end(), [&run](const ExperimentSetup& s) {
      return s.name == run.setup;
    });
    const std::optional<std::size_t> at = seeds.IndexOf(run.seed);
    if (setup == setups.end() || !at) {
      return std::nullopt;
    }
    // The inverse of the numbering above: setup 2 and seed 1 of 3 give 2 * 3 + 1 = 7. The two must
    // change together, or resumed runs land in the wrong slots.
    return static_cast<std::uint64_t>(setup - setups.begin()) * seeds.Count() + *at;
  };
  return Finish(std::move(opened), place, part, found);
}

StatusOr<std::unique_ptr<Checkpoint>> Checkpoint::Finish(std::unique_ptr<Checkpoint> opened,
                                                         const Place& place, const SeedPart& part,
                                                         const Found& found) {
  // If the scan fails, `opened` is destroyed here, and the file object it owns goes with it.
  if (Status status = opened->Scan(place, part, found); !status.ok()) {
    return status;
  }
  return opened;
}

const StudySettings& Checkpoint::SettingsOf(const RunRecord& run) const {
  for (const ExperimentSetup& setup : setups_) {
    if (setup.name == run.setup) {
      return setup.settings;
    }
  }
  return settings_;
}

const RunsLayout& Checkpoint::FreshLayout() const {
  return setups_.empty() ? CurrentRunsLayout() : ExperimentRunsLayout();
}

Status Checkpoint::Scan(const Place& place_of, const SeedPart& part, const Found& found) {
  // Called for each run read from the file. A run outside this part is refused rather than
  // skipped, so a checkpoint is resumed only with a part that covers its runs.
  const RunsFiles::Take take = [&](const RunRecord& run, const StudySettings&,
                                   const RunPlace& place) {
    const std::optional<std::uint64_t> at = place_of(run);
    if (!at || *at < part.begin || *at >= part.end) {
      return Status::BadInput(
          "seed " + std::to_string(run.seed) +
          (run.setup.empty() ? " is not among this study's seeds"
                             : " of setup " + run.setup + " is not among this experiment's runs"));
    }
    // Slots count from the start of the part: with a part beginning at 10, the run at place 12 has
    // slot 2.
    const auto index = static_cast<std::size_t>(*at - part.begin);
    offsets_[index] = place.begin;
    lengths_[index] = static_cast<std::uint32_t>(place.end - place.begin);
    ++resumed_;
    found(index, run);
    return Status::Ok();
  };
  RunsFiles scan = ExpectedRuns(settings_, setups_);
  Status read = scan.Read(path_, file_->Descriptor(), RunsFiles::Tail::kCutTail, take);
  // A stop request and bad input already carry their own message; any other failure is reported as
  // a read error with the system's reason.
  if (read.IsStopped() || read.ExitStatus() == kExitBadInput) {
    return read;
  }
  if (!read.ok()) {
    return Status::Failed(Reason("read", path_));
  }
  // With no run to compare, the header alone tells a study's file from an experiment's. Without
  // this check `Settle` would empty the other kind's file and begin it anew.
  if (resumed_ == 0 && !scan.Headless() && HasSetupColumn(scan.Layout()) == setups_.empty()) {
    return Status::BadInput(
        "the checkpoint " + path_ + " was begun by " +
        (setups_.empty() ? "an experiment, not a study" : "a study, not an experiment"));
  }
  // Its appended rows would have no cells for those columns.
  if (resumed_ > 0 && std::find(scan.Layout().begin(), scan.Layout().end(), kUnknownColumn) !=
                          scan.Layout().end()) {
    return Status::BadInput("the checkpoint " + path_ +
                            " is of a later format, with columns this program cannot write");
  }
  return Settle(scan);
}

// Makes the file ready for appending. With no run resumed it is emptied and given a new header,
// whatever header it had; otherwise it keeps its own layout and loses only what follows the last
// kept run.
Status Checkpoint::Settle(const RunsFiles& scan) {
  const bool fresh = resumed_ == 0;
  layout_ = fresh ? FreshLayout() : scan.Layout();
  if (!file_->Truncate(fresh ? 0 : scan.KeptEnd())) {
    return Fail("cut the last run of");
  }
  if (fresh && !file_->Append(RunsCsvHeader(FreshLayout()))) {
    return Fail("write");
  }
  // Flushes regardless of the interval, which also starts the clock that `SyncIfDue` measures
  // from.
  return Sync();
}

Checkpoint::Checkpoint(std::string path, std::unique_ptr<AppendFile> file,
                       const StudySettings& settings, std::vector<ExperimentSetup> setups,
                       std::size_t runs)
    : path_(std::move(path)),
      file_(std::move(file)),
      settings_(settings),
      setups_(std::move(setups)),
      offsets_(runs, 0),
      lengths_(runs, 0) {}

Checkpoint::~Checkpoint() = default;

Status Checkpoint::Fail(const std::string& what) const {
  return Status::Failed(Reason(what, path_));
}

Status Checkpoint::Append(std::size_t index, const RunRecord& run) {
  // Written in the file's own layout, which may differ from the fresh one after a resume, so that
  // all rows fit the one header.
  const std::string rows = RunsCsvRows(run, SettingsOf(run), layout_);
  // A run written in part would be damage in the middle once another
  // follows it; the file cuts it off, and the study stops here.
  const std::uint64_t begin = file_->Size();
  // The slot is filled only after the whole append has succeeded, so a failed write leaves it as
  // it was.
  if (!file_->Append(rows)) {
    return Fail("write");
  }
  offsets_[index] = begin;
  lengths_[index] = static_cast<std::uint32_t>(rows.size());
  unsynced_ = true;
  return SyncIfDue();
}

// Flushes at most once per interval, so a crash of the system can cost the runs appended since the
// last flush. They are not lost for good: their seeds are simply run again.
Status Checkpoint::SyncIfDue() {
  if (!unsynced_ || std::chrono::steady_clock::now() - synced_ < kSyncInterval) {
    return Status::Ok();
  }
  return Sync();
}

Status Checkpoint::Sync() {
  // On failure `unsynced_` and the time stay as they were, so the next call tries again.
  if (!file_->Sync()) {
    return Fail("flush");
  }
  synced_ = std::chrono::steady_clock::now();
  unsynced_ = false;
  return Status::Ok();
}

// Parses the stored rows and writes them out anew, so that a run kept in another layout comes out
// in the fresh one, with the mark of the whole part.
StatusOr<std::string> Checkpoint::Rows(std::size_t index) const {
  StatusOr<std::string> rows = ReadRows(index);
  if (!rows.ok()) {
    return rows;
  }
  std::vector<RunRecord> runs;
  StudySettings read;
  if (!ReadRunsCsv(RunsCsvHeader(layout_) + *rows, &runs, &read).ok() || runs.size() != 1) {
    // Parsing sets no `errno` of its own, and `Fail` reads it, so rows that do not hold exactly
    // one run are reported as an input/output error.
    errno = EIO;
    return Fail("read");
  }
  return RunsCsvRows(runs[0], SettingsOf(runs[0]), FreshLayout(), &mark_);
}

// With a checkpoint a failed run is noted and true returned, so the others can still be kept;
// without one the failure is the final error. Only the first failure is remembered, and `Ended`
// reports it.
bool RunsKept::SetAside(const std::string& name, const std::string& why) {
  if (checkpoint == nullptr) {
    error = why;
    return false;
  }
  if (set_aside.empty()) {
    set_aside = "the run of " + name + " failed: " + why;
  }
  return true;
}

bool RunsKept::Keep(std::size_t index, const RunRecord& run, std::string rows) {
  Status written = Status::Ok();
  if (checkpoint != nullptr) {
    written = checkpoint->Append(index, run);
    // The run goes to the checkpoint before the output is flushed, and `rows` is unused on this
    // path. A failed append skips the flush, so its message is the one kept.
    written = written.ok() && runs ? runs->Flush() : written;
  } else if (runs) {
    written = runs->Add(index, std::move(rows));
  }
  file_failed = !written.ok();
  if (file_failed) {
    error = written.Message();
  }
  return !file_failed;
}

void RunsKept::SyncIfDue() {
  if (checkpoint == nullptr) {
    return;
  }
  // Nothing is returned: the message is only stored, and `Ended` uses it if the pool ends as
  // failed.
  if (Status synced = checkpoint->SyncIfDue(); !synced.ok()) {
    error = synced.Message();
  }
}

Status RunsKept::Ended(PoolOutcome outcome, std::size_t tasks, const RunName& run_name) const {
  // The order decides which cause is reported: a file that could not be written first, then any
  // stored error in place of the pool's own, then the last flush, then a run set aside, and last
  // the pool's outcome.
  if (outcome.kind == PoolOutcome::kFailed && file_failed) {
    return Status::Failed(error);
  }
  if (outcome.kind == PoolOutcome::kFailed && !error.empty()) {
    outcome.failure = error;
  }
  if (Status kept = KeepRuns(checkpoint.get(), outcome.kind == PoolOutcome::kDone); !kept.ok()) {
    return kept;
  }
  if (outcome.kind == PoolOutcome::kDone && !set_aside.empty()) {
    return Status::Failed(set_aside);
  }
  return PoolStatus(outcome, tasks, run_name);
}

Status KeepRuns(Checkpoint* checkpoint, bool done) {
  if (checkpoint == nullptr) {
    return Status::Ok();
  }
  // The flush is attempted even when the work did not finish, but its failure counts only when it
  // did, so it cannot hide the reason for the early end.
  Status synced = checkpoint->Sync();
  return done ? synced : Status::Ok();
}

RunsInOrder::Held HeldIn(const Checkpoint* checkpoint) {
  // The pointer is captured, so the checkpoint must outlive the returned function. An empty
  // optional means the run is not held, which is distinct from a failure to read it.
  return [checkpoint](std::size_t index) -> StatusOr<std::optional<std::string>> {
    if (checkpoint == nullptr || !checkpoint->Holds(index)) {
      return std::optional<std::string>();
    }
    StatusOr<std::string> rows = checkpoint->Rows(index);
    if (!rows.ok()) {
      return std::move(rows).status();
    }
    return std::optional<std::string>(*std::move(rows));
  };
}

StatusOr<std::string> Checkpoint::ReadRows(std::size_t index) const {
  std::string rows;
  if (!file_->ReadAt(offsets_[index], lengths_[index], &rows)) {
    return Fail("read");
  }
  return rows;
}

}  // namespace study
