#include "app/Checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "posix/Descriptors.h"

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

// Opens or creates the file for reading and appending, refusing anything
// but a regular file that no other study holds. A descriptor is left in
// `*fd` whenever one was opened.
Checkpoint::Opened OpenLocked(const std::string& path, int* fd, std::string* error) {
  *fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (*fd < 0) {
    *error = Reason("open", path);
    return Checkpoint::Opened::kFailed;
  }
  struct stat status = {};
  if (fstat(*fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    *error = "the checkpoint " + path + " is not a regular file";
    return Checkpoint::Opened::kRefused;
  }
  if (!LockWhole(*fd)) {
    if (errno != EACCES && errno != EAGAIN) {
      *error = Reason("lock", path);
      return Checkpoint::Opened::kFailed;
    }
    *error = "the checkpoint " + path + " is in use by another study";
    return Checkpoint::Opened::kRefused;
  }
  return Checkpoint::Opened::kOpened;
}

}  // namespace

Checkpoint::Opened Checkpoint::Open(const std::string& path, const StudySettings& settings,
                                    const SeedList& seeds, const SeedPart& part, const Found& found,
                                    std::unique_ptr<Checkpoint>* checkpoint, std::string* error) {
  const bool existed = access(path.c_str(), F_OK) == 0;
  int fd = -1;
  const Opened locked = OpenLocked(path, &fd, error);
  if (fd < 0) {
    return locked;
  }
  std::unique_ptr<Checkpoint> opened(
      new Checkpoint(path, fd, settings, static_cast<std::size_t>(part.end - part.begin)));
  if (locked != Opened::kOpened) {
    return locked;
  }
  const Opened read = opened->Scan(seeds, part, found, error);
  if (read != Opened::kOpened) {
    return read;
  }
  if (!existed) {
    SyncDirectoryOf(path);
  }
  *checkpoint = std::move(opened);
  return Opened::kOpened;
}

Checkpoint::Opened Checkpoint::Scan(const SeedList& seeds, const SeedPart& part, const Found& found,
                                    std::string* error) {
  const RunsFiles::Take take = [&](const RunRecord& run, const StudySettings&,
                                   const RunPlace& place, std::string* refusal) {
    const std::optional<std::size_t> at = seeds.IndexOf(run.seed);
    if (!at || *at < part.begin || *at >= part.end) {
      *refusal = path_ + ":" + std::to_string(place.line) + ": seed " + std::to_string(run.seed) +
                 " is not among this study's seeds";
      return false;
    }
    const std::size_t index = *at - part.begin;
    offsets_[index] = place.begin;
    lengths_[index] = static_cast<std::uint32_t>(place.end - place.begin);
    ++resumed_;
    found(index, run);
    return true;
  };
  RunsFiles scan(settings_, "this study");
  switch (scan.Read(path_, fd_, RunsFiles::Tail::kCutTail, take, error)) {
    case RunsFiles::Outcome::kRead:
      return Settle(scan, error) ? Opened::kOpened : Opened::kFailed;
    case RunsFiles::Outcome::kRefused:
      return Opened::kRefused;
    case RunsFiles::Outcome::kFailed:
      *error = Reason("read", path_);
      return Opened::kFailed;
    case RunsFiles::Outcome::kStopped:
      break;
  }
  return Opened::kStopped;
}

bool Checkpoint::Settle(const RunsFiles& scan, std::string* error) {
  end_ = scan.Headless() ? 0 : scan.KeptEnd();
  layout_ = scan.Headless() ? CurrentRunsLayout() : scan.Layout();
  if (ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
    return Fail("cut the last run of", error);
  }
  if (scan.Headless()) {
    if (!WriteAll(fd_, RunsCsvHeader())) {
      return Fail("write", error);
    }
    end_ = RunsCsvHeader().size();
  }
  return Sync(error);
}

Checkpoint::Checkpoint(std::string path, int fd, const StudySettings& settings, std::size_t runs)
    : path_(std::move(path)), fd_(fd), settings_(settings), offsets_(runs, 0), lengths_(runs, 0) {}

Checkpoint::~Checkpoint() { close(fd_); }

bool Checkpoint::Fail(const std::string& what, std::string* error) const {
  *error = Reason(what, path_);
  return false;
}

bool Checkpoint::Append(std::size_t index, const RunRecord& run, std::string* error) {
  const std::string rows = RunsCsvRows(run, settings_, layout_);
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
  if (!ReadRows(index, rows, error)) {
    return false;
  }
  if (layout_ == CurrentRunsLayout()) {
    return true;
  }
  std::vector<RunRecord> runs;
  StudySettings read;
  CsvFault fault;
  if (!ReadRunsCsv(RunsCsvHeader(layout_) + *rows, &runs, &read, &fault) || runs.size() != 1) {
    errno = EIO;
    return Fail("read", error);
  }
  *rows = RunsCsvRows(runs[0], settings_);
  return true;
}

bool Checkpoint::ReadRows(std::size_t index, std::string* rows, std::string* error) const {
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
