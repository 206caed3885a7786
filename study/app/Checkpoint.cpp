#include "app/Checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "posix/Descriptors.h"
#include "posix/LineReader.h"
#include "report/MergeFiles.h"
#include "report/StudyCsv.h"

namespace study {

namespace {

std::string Reason(const std::string& what, const std::string& path) {
  return "cannot " + what + " the checkpoint " + path + ": " + std::strerror(errno);
}

// A record lock on the whole file: it belongs to this process alone, so the
// workers it forks do not hold it, and it ends with the process however
// that ends.
bool LockWhole(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

// A new file's name lasts through a power cut only once its directory is
// flushed too.
void SyncDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Reads a checkpoint's lines, checking each run against the study and
// noting where its rows lie, and tells at the end how much of the file's
// tail is a last run cut short.
class Scan {
 public:
  Scan(const std::string& path, const StudySettings& settings, const SeedList& seeds,
       const SeedPart& part, std::vector<std::uint64_t>* offsets,
       std::vector<std::uint32_t>* lengths, const Checkpoint::Found& found)
      : path_(path),
        settings_(settings),
        seeds_(seeds),
        part_(part),
        offsets_(offsets),
        lengths_(lengths),
        found_(found),
        reader_([this](const RunRecord& run, std::size_t line) { return Take(run, line); },
                &fault_) {}

  Checkpoint::Opened Read(int fd, std::string* error);
  // Where the whole runs end: all after it is a cut run, to be dropped.
  std::uint64_t KeptEnd() const { return kept_end_; }
  // Whether the file needs its header written, being empty or a cut header.
  bool Headless() const { return headless_; }
  std::size_t Runs() const { return runs_; }

 private:
  bool Take(const RunRecord& run, std::size_t line);
  Checkpoint::Opened Refuse(const std::string& what, std::string* error) const {
    *error = what;
    return Checkpoint::Opened::kRefused;
  }

  const std::string& path_;
  const StudySettings& settings_;
  const SeedList& seeds_;
  const SeedPart& part_;
  std::vector<std::uint64_t>* const offsets_;
  std::vector<std::uint32_t>* const lengths_;
  const Checkpoint::Found& found_;
  CsvFault fault_;
  RunsCsvReader reader_;
  std::string refusal_;         // set when Take refuses a run
  std::uint64_t kept_end_ = 0;  // the end of the last whole run, or of the header
  std::uint64_t line_end_ = 0;  // the end of the line being read
  bool headless_ = false;
  std::size_t runs_ = 0;
};

Checkpoint::Opened Scan::Read(int fd, std::string* error) {
  LineReader lines(fd);
  const std::string header = RunsCsvHeader();
  std::string line;
  while (true) {
    const std::size_t limit = reader_.Lines() == 0 ? header.size() - 1 : kMergeLineLimit;
    switch (lines.Next(limit, &line)) {
      case LineReader::Result::kLine:
        line_end_ += line.size() + 1;
        if (!reader_.Line(line)) {
          return Refuse(refusal_.empty()
                            ? path_ + ":" + std::to_string(fault_.line) + ": " + fault_.what
                            : refusal_,
                        error);
        }
        if (reader_.Lines() == 1) {
          kept_end_ = line_end_;
        }
        continue;
      case LineReader::Result::kCut:
      case LineReader::Result::kEnd:
        if (reader_.Lines() == 0) {
          headless_ = header.compare(0, line.size(), line) == 0;
          if (!headless_) {
            return Refuse(path_ +
                              ":1: not a per-run file: its first line is not the header a "
                              "study writes",
                          error);
          }
        }
        return Checkpoint::Opened::kOpened;
      case LineReader::Result::kTooLong:
        return Refuse(
            path_ + ":" + std::to_string(reader_.Lines() + 1) +
                (reader_.Lines() == 0
                     ? ": not a per-run file: its first line is not the header a "
                       "study writes"
                     : ": a line longer than " + std::to_string(kMergeLineLimit) + " bytes"),
            error);
      case LineReader::Result::kFailed:
        *error = Reason("read", path_);
        return Checkpoint::Opened::kFailed;
      case LineReader::Result::kStopped:
        return Checkpoint::Opened::kStopped;
    }
  }
}

bool Scan::Take(const RunRecord& run, std::size_t line) {
  const std::string here = path_ + ":" + std::to_string(line) + ": ";
  if (runs_ == 0) {
    if (const auto difference = FirstDifference(reader_.Settings(), settings_)) {
      refusal_ = here + difference->name + " " + std::to_string(difference->value) + ", not " +
                 std::to_string(difference->expected) + " as in this study";
      return false;
    }
    if (reader_.Settings().simplify != settings_.simplify) {
      refusal_ = here + (settings_.simplify ? "no simplified programs" : "simplified programs") +
                 ", not " + (settings_.simplify ? "some" : "none") + " as in this study";
      return false;
    }
  }
  const std::optional<std::size_t> place = seeds_.IndexOf(run.seed);
  if (!place || *place < part_.begin || *place >= part_.end) {
    refusal_ = here + "seed " + std::to_string(run.seed) + " is not among this study's seeds";
    return false;
  }
  const std::size_t index = *place - part_.begin;
  if ((*lengths_)[index] > 0) {
    refusal_ = here + "seed " + std::to_string(run.seed) + " again";
    return false;
  }
  (*offsets_)[index] = kept_end_;
  (*lengths_)[index] = static_cast<std::uint32_t>(line_end_ - kept_end_);
  kept_end_ = line_end_;
  ++runs_;
  found_(index, run);
  return true;
}

}  // namespace

Checkpoint::Opened Checkpoint::Open(const std::string& path, const StudySettings& settings,
                                    const SeedList& seeds, const SeedPart& part, const Found& found,
                                    std::unique_ptr<Checkpoint>* checkpoint, std::string* error) {
  const bool existed = access(path.c_str(), F_OK) == 0;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = Reason("open", path);
    return Opened::kFailed;
  }
  std::unique_ptr<Checkpoint> opened(
      new Checkpoint(path, fd, static_cast<std::size_t>(part.end - part.begin)));
  struct stat status = {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    *error = "the checkpoint " + path + " is not a regular file";
    return Opened::kRefused;
  }
  if (!LockWhole(fd)) {
    if (errno != EACCES && errno != EAGAIN) {
      *error = Reason("lock", path);
      return Opened::kFailed;
    }
    *error = "the checkpoint " + path + " is in use by another study";
    return Opened::kRefused;
  }
  Scan scan(path, settings, seeds, part, &opened->offsets_, &opened->lengths_, found);
  const Opened read = scan.Read(fd, error);
  if (read != Opened::kOpened) {
    return read;
  }
  opened->end_ = scan.Headless() ? 0 : scan.KeptEnd();
  if (ftruncate(fd, static_cast<off_t>(opened->end_)) != 0) {
    *error = Reason("cut the last run of", path);
    return Opened::kFailed;
  }
  if (scan.Headless() && !WriteAll(fd, RunsCsvHeader())) {
    *error = Reason("write", path);
    return Opened::kFailed;
  }
  opened->end_ += scan.Headless() ? RunsCsvHeader().size() : 0;
  if (!opened->Sync(error)) {
    return Opened::kFailed;
  }
  if (!existed) {
    SyncDirectoryOf(path);
  }
  opened->resumed_ = scan.Runs();
  *checkpoint = std::move(opened);
  return Opened::kOpened;
}

Checkpoint::Checkpoint(std::string path, int fd, std::size_t runs)
    : path_(std::move(path)), fd_(fd), offsets_(runs, 0), lengths_(runs, 0) {}

Checkpoint::~Checkpoint() { close(fd_); }

bool Checkpoint::Fail(const std::string& what, std::string* error) const {
  *error = Reason(what, path_);
  return false;
}

bool Checkpoint::Append(std::size_t index, const std::string& rows, std::string* error) {
  if (!WriteAll(fd_, rows)) {
    const int write_error = errno;
    // A run written in part would be damage in the middle once another
    // follows it; the study stops here, and the file ends in whole runs.
    [[maybe_unused]] const int cut = ftruncate(fd_, static_cast<off_t>(end_));
    errno = write_error;
    return Fail("write", error);
  }
  offsets_[index] = end_;
  lengths_[index] = static_cast<std::uint32_t>(rows.size());
  end_ += rows.size();
  unsynced_ = true;
  return SyncIfDue(error);
}

bool Checkpoint::SyncIfDue(std::string* error) {
  if (!unsynced_ || std::chrono::steady_clock::now() - synced_ < kSyncInterval) {
    return true;
  }
  return Sync(error);
}

bool Checkpoint::Sync(std::string* error) {
  if (sync_failure_.empty() && fdatasync(fd_) != 0) {
    Fail("flush", &sync_failure_);
  }
  if (!sync_failure_.empty()) {
    *error = sync_failure_;
    return false;
  }
  synced_ = std::chrono::steady_clock::now();
  unsynced_ = false;
  return true;
}

bool Checkpoint::Rows(std::size_t index, std::string* rows, std::string* error) const {
  rows->assign(lengths_[index], '\0');
  std::size_t got = 0;
  while (got < rows->size()) {
    const ssize_t n =
        pread(fd_, &(*rows)[got], rows->size() - got, static_cast<off_t>(offsets_[index] + got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = EIO;
      }
      return Fail("read", error);
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace study
