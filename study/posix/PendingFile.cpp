#include "posix/PendingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "posix/Descriptors.h"
#include "posix/FileIdentity.h"
#include "posix/Gzip.h"
#include "posix/StopSignals.h"

namespace study {

namespace {

constexpr std::size_t kStreamChunk = 1 << 16;
constexpr int kNameAttempts = 100;

constexpr char kPrefix[] = ".quorvane-";
constexpr std::size_t kNameLength = sizeof kPrefix - 1 + 6;

std::string Failure(const std::string& what, const std::string& name, int error_number) {
  return "cannot " + what + " " + name + ": " + std::strerror(error_number);
}

// A failure that leaves errno `cause`, which a caller may still read.
Status FailedWith(std::string message, int cause) {
  errno = cause;
  return Status::Failed(std::move(message));
}

// `failure`, as bad input when the name it was given is at fault.
Status Blaming(const Status& failure, bool name_at_fault) {
  return name_at_fault ? Status::BadInput(failure.Message()) : failure;
}

// A finish or a commit that fails because the target has become a
// checkpoint in use (EBUSY) fails for the name it was given.
Status FinishFailure(const Status& failure) { return Blaming(failure, errno == EBUSY); }

// A short hidden name, so that a target name that can be created leaves
// room for it: ".quorvane-" and six random letters or digits.
std::string ShortName() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761U + counter++;
    std::memcpy(bytes, &seed, sizeof seed);
  }
  std::string name = kPrefix;
  for (const unsigned char byte : bytes) {
    name += kLetters[byte % (sizeof kLetters - 1)];
  }
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsShortName(const std::string& name) {
  return name.size() == kNameLength && name.rfind(kPrefix, 0) == 0 &&
         name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", sizeof kPrefix - 1) ==
             std::string::npos;
}

// Every short name in use is held under an exclusive flock by the study that
// made it, which ends with that study however it ends.
bool Hold(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

// The file `name` in `dir` opened for reading, or else for writing, which
// is all that a lock or a link needs of it; -1 when neither is allowed.
int OpenEitherWay(int dir, const std::string& name) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = openat(dir, name.c_str(), O_RDONLY | kFlags);
  return fd >= 0 ? fd : openat(dir, name.c_str(), O_WRONLY | kFlags);
}

// Removes the short name `name` in `dir` when no live study holds it.
void RemoveIfAbandoned(int dir, const std::string& name) {
  const int fd = OpenEitherWay(dir, name);
  if (fd < 0) {
    return;
  }
  struct stat opened = {};
  struct stat named = {};
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && Hold(fd) &&
      fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
    unlinkat(dir, name.c_str(), 0);
  }
  close(fd);
}

// Removes the pending files and kept targets that studies killed in their
// commit left in `dir`.
void RemoveAbandoned(int dir) {
  const int listed = fcntl(dir, F_DUPFD_CLOEXEC, 0);
  DIR* entries = listed < 0 ? nullptr : fdopendir(listed);
  if (entries == nullptr) {
    if (listed >= 0) {
      close(listed);
    }
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(entries)) {
    if (IsShortName(entry->d_name)) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(entries);
  for (const std::string& name : names) {
    RemoveIfAbandoned(dir, name);
  }
}

// Whether another process holds a record lock on the file: a checkpoint in
// use by another study.
bool LockedByAnother(int dir, const std::string& name) {
  const int fd = OpenEitherWay(dir, name);
  if (fd < 0) {
    return false;
  }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool locked = fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return locked;
}

void CloseIfOpen(int* fd) {
  if (*fd >= 0) {
    close(*fd);
    *fd = -1;
  }
}

}  // namespace

bool FilesystemRefused(int error_number) {
  switch (error_number) {
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
      return true;
    default:
      return false;
  }
}

StatusOr<std::unique_ptr<PendingFile>> PendingFile::Create(const std::string& target,
                                                           Naming naming) {
  std::unique_ptr<PendingFile> file(new PendingFile(target, -1));
  struct stat info = {};
  const bool exists = stat(target.c_str(), &info) == 0;
  Status status = Status::Ok();
  if (!exists && errno != ENOENT) {
    status = Status::Failed(Failure("create", target, errno));
  } else if (exists && S_ISDIR(info.st_mode)) {
    status = FailedWith("cannot create " + target + ": it is a directory", EISDIR);
  } else {
    struct stat out = {};
    const bool is_standard_output = fstat(STDOUT_FILENO, &out) == 0 && SameFile(info, out);
    const bool in_place = exists && (!S_ISREG(info.st_mode) || is_standard_output);
    status = in_place ? file->OpenInPlace(is_standard_output) : file->OpenReplacing(naming);
  }
  if (status.ok()) {
    return file;
  }
  return Blaming(status, !FilesystemRefused(errno));
}

PendingFile::PendingFile(std::string target, int fd) : target_(std::move(target)), fd_(fd) {}

PendingFile::~PendingFile() { Discard(); }

Status PendingFile::OpenInPlace(bool is_standard_output) {
  in_place_ = true;
  if (is_standard_output) {
    device_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  } else {
    // A FIFO opens once it has a reader; a stop signal cuts the wait short.
    do {
      device_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (device_ < 0 && errno == EINTR && CaughtStopSignal() == 0);
  }
  if (device_ < 0) {
    return Status::Failed(Failure("write", target_, errno));
  }
  fd_ = ScratchFile();
  if (fd_ < 0) {
    const int cause = errno;
    CloseIfOpen(&device_);
    return FailedWith(Failure("make the scratch file for", target_, cause), cause);
  }
  return Status::Ok();
}

Status PendingFile::OpenReplacing(Naming naming) {
  const std::string resolved = FollowLinks(target_);
  name_ = LastComponent(resolved);
  if (name_.empty() || name_ == "." || name_ == "..") {
    return FailedWith("cannot create " + target_ + ": it is a directory", EISDIR);
  }
  dir_ = open(DirectoryOf(resolved).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) {
    return Status::Failed(Failure("create", target_, errno));
  }
  if (Status status = Replaceable(); !status.ok()) {
    return status;
  }
  RemoveAbandoned(dir_);
  if (naming == Naming::kUnnamedWherePossible) {
    fd_ = openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Filesystems without unnamed files refuse with EOPNOTSUPP, EISDIR or
    // EINVAL; any other refusal would meet the named file as well.
    if (fd_ >= 0) {
      Hold(fd_);  // no one else can reach it yet, so it cannot fail
      return Status::Ok();
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Fail("create");
    }
  }
  return CreateShortNamed();
}

Status PendingFile::CreateShortNamed() {
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    pending_ = ShortName();
    fd_ = openat(dir_, pending_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      break;
    }
    // Another study took it for abandoned between the two calls, and removes it.
    if (fd_ >= 0 && !Hold(fd_)) {
      CloseIfOpen(&fd_);
    }
  }
  if (fd_ < 0) {
    pending_.clear();
    return Fail("create");
  }
  return Status::Ok();
}

// Whether the target's name can still take the finished file: it is not a
// directory, and a sticky directory lets only the owner of the file or of
// the directory (or a privileged process) replace it.
Status PendingFile::Replaceable() const {
  struct stat existing = {};
  if (fstatat(dir_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    return Status::Ok();
  }
  if (S_ISDIR(existing.st_mode)) {
    return FailedWith("cannot replace " + target_ + ": it is a directory now", EISDIR);
  }
  struct stat dir = {};
  const uid_t self = geteuid();
  if (fstat(dir_, &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && self != 0 &&
      existing.st_uid != self && dir.st_uid != self) {
    return FailedWith(
        Failure("replace", target_, EPERM) + " (another user's file in a sticky directory)", EPERM);
  }
  // As cp does: a file its owner protected from writing is not replaced.
  if (S_ISREG(existing.st_mode) && faccessat(dir_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
    return FailedWith(Failure("replace", target_, EACCES) + " (it is write-protected)", EACCES);
  }
  return NotInUse();
}

Status PendingFile::NotInUse() const {
  struct stat existing = {};
  if (fstatat(dir_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode) && LockedByAnother(dir_, name_)) {
    return FailedWith("cannot replace " + target_ + ": it is a checkpoint in use by another study",
                      EBUSY);
  }
  return Status::Ok();
}

// The finished file takes the mode of the file it replaces, and its group
// where this process may give it.
Status PendingFile::Adopt() {
  struct stat existing = {};
  if (fstatat(dir_, name_.c_str(), &existing, 0) != 0 || !S_ISREG(existing.st_mode)) {
    return Status::Ok();
  }
  [[maybe_unused]] const int grouped = fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
  if (fchmod(fd_, existing.st_mode & 07777) != 0) {
    return Fail("give the mode of the file it replaces to");
  }
  return Status::Ok();
}

Status PendingFile::StillOwn() const {
  struct stat named = {};
  struct stat own = {};
  if (fstatat(dir_, pending_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd_, &own) == 0 &&
      SameFile(named, own)) {
    return Status::Ok();
  }
  return Status::Failed("cannot commit " + target_ + ": its pending file " + pending_ +
                        " was removed or replaced by another");
}

void PendingFile::Compress() { gzip_ = std::make_unique<GzipWriter>(); }

// zlib fails only for want of memory.
Status PendingFile::Write(const std::string& contents) {
  if (gzip_ == nullptr) {
    return WriteAll(fd_, contents) ? Status::Ok() : Fail("write");
  }
  std::string packed;
  if (!gzip_->Add(contents, &packed)) {
    errno = ENOMEM;
    return Fail("compress");
  }
  return WriteAll(fd_, packed) ? Status::Ok() : Fail("write");
}

Status PendingFile::EndStream() {
  std::string rest;
  if (!gzip_->End(&rest)) {
    errno = ENOMEM;
    return Fail("compress");
  }
  gzip_.reset();
  return WriteAll(fd_, rest) ? Status::Ok() : Fail("write");
}

Status PendingFile::Finish() {
  const Status status = Ready();
  return status.ok() ? status : FinishFailure(status);
}

Status PendingFile::Ready() {
  if (gzip_ != nullptr) {
    if (Status status = EndStream(); !status.ok()) {
      return status;
    }
  }
  if (InPlace()) {
    if (Status status = Stream(); !status.ok()) {
      const int cause = errno;
      Discard();
      errno = cause;
      return status;
    }
    return Status::Ok();
  }
  if (Status status = Adopt(); !status.ok()) {
    return status;
  }
  if (fsync(fd_) != 0) {
    return Fail("write");
  }
  if (!pending_.empty()) {
    if (Status status = StillOwn(); !status.ok()) {
      pending_.clear();  // someone else's file now: not ours to remove
      Discard();
      return status;
    }
  }
  if (Status status = Replaceable(); !status.ok()) {
    Discard();
    return status;
  }
  return Status::Ok();
}

Status PendingFile::Stream() const {
  std::string chunk(kStreamChunk, '\0');
  off_t offset = 0;
  while (true) {
    const ssize_t got = pread(fd_, chunk.data(), chunk.size(), offset);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return Status::Failed(Failure("read back what was written for", target_, errno));
    }
    if (got == 0) {
      return Status::Ok();
    }
    if (!WriteAllUnlessStopped(device_, chunk.substr(0, static_cast<std::size_t>(got)),
                               StopSignalDescriptor())) {
      return Status::Failed(Failure("write", target_, errno));
    }
    offset += got;
  }
}

// Gives the file open as `fd` a short name beside the target, through /proc
// or, where /proc is not mounted, by its descriptor alone (which needs
// privilege).
StatusOr<std::string> PendingFile::Link(int fd) const {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = ShortName();
    if (linkat(AT_FDCWD, self.c_str(), dir_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(fd, "", dir_, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
      return candidate;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  return Status::Failed(Failure("commit", target_, errno));
}

Status PendingFile::Name() {
  if (InPlace()) {
    return Status::Ok();
  }
  Status status = Status::Ok();
  if (pending_.empty()) {
    StatusOr<std::string> linked = Link(fd_);
    status = linked.status();
    if (linked.ok()) {
      pending_ = *std::move(linked);
    }
  }
  if (status.ok()) {
    status = StillOwn();
  }
  if (status.ok()) {
    status = NotInUse();
  }
  if (!status.ok()) {
    const int cause = errno;
    Discard();
    errno = cause;
  }
  return status;
}

Status PendingFile::Keep() {
  struct stat existing = {};
  // Only a file is kept: the rename over anything else fails on its own.
  if (InPlace() || fstatat(dir_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(existing.st_mode)) {
    return Status::Ok();
  }
  kept_fd_ = OpenEitherWay(dir_, name_);
  if (kept_fd_ < 0) {
    return Status::Failed(Failure("keep the file it replaces,", target_, errno));
  }
  Hold(kept_fd_);  // a file another program holds is kept all the same
  StatusOr<std::string> linked = Link(kept_fd_);
  if (linked.ok()) {
    kept_ = *std::move(linked);
    return Status::Ok();
  }
  // A filesystem without hard links commits this target without a way back.
  if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
    unkept_ = true;
    return Status::Ok();
  }
  return linked.status();
}

Status PendingFile::Rename() {
  if (InPlace()) {
    return Status::Ok();
  }
  if (renameat(dir_, pending_.c_str(), dir_, name_.c_str()) != 0) {
    return Status::Failed(Failure("rename the finished file to", target_, errno));
  }
  pending_.clear();
  return Status::Ok();
}

void PendingFile::Restore() {
  if (InPlace() || unkept_) {
    return;
  }
  if (!kept_.empty()) {
    if (renameat(dir_, kept_.c_str(), dir_, name_.c_str()) == 0) {
      kept_.clear();
    }
    return;
  }
  struct stat named = {};
  struct stat own = {};
  if (fstatat(dir_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd_, &own) == 0 &&
      SameFile(named, own)) {
    unlinkat(dir_, name_.c_str(), 0);
  }
}

Status PendingFile::Commit() { return CommitAll({this}); }

namespace {

// Syncs each directory of the replacing files once.
Status SyncDirectories(const std::vector<int>& dirs) {
  std::set<std::pair<dev_t, ino_t>> synced;
  for (const int dir : dirs) {
    struct stat info = {};
    if (fstat(dir, &info) == 0 && !synced.insert({info.st_dev, info.st_ino}).second) {
      continue;
    }
    if (fsync(dir) != 0) {
      return Status::Failed(std::string("cannot sync the directory of a finished file: ") +
                            std::strerror(errno));
    }
  }
  return Status::Ok();
}

}  // namespace

Status PendingFile::CommitAll(const std::vector<PendingFile*>& files) {
  Status status = Status::Ok();
  for (PendingFile* file : files) {
    if (status.ok()) {
      status = file->Name();
    }
  }
  for (PendingFile* file : files) {
    if (status.ok()) {
      status = file->Keep();
    }
  }
  std::size_t renamed = 0;
  while (status.ok() && renamed < files.size()) {
    status = files[renamed]->Rename();
    renamed += status.ok() ? 1 : 0;
  }
  std::vector<int> dirs;
  for (const PendingFile* file : files) {
    if (!file->InPlace() && file->dir_ >= 0) {
      dirs.push_back(file->dir_);
    }
  }
  if (status.ok()) {
    status = SyncDirectories(dirs);
  }
  const int cause = errno;
  if (!status.ok()) {
    for (std::size_t i = 0; i < renamed; ++i) {
      files[i]->Restore();
    }
    [[maybe_unused]] const Status restored = SyncDirectories(dirs);
  }
  for (PendingFile* file : files) {
    file->Discard();
  }
  errno = cause;
  return status.ok() ? status : FinishFailure(status);
}

Status PendingFile::Fail(const std::string& what) {
  const int cause = errno;
  Discard();
  return FailedWith(Failure(what, target_, cause), cause);
}

void PendingFile::Discard() {
  if (!pending_.empty() && dir_ >= 0) {
    unlinkat(dir_, pending_.c_str(), 0);
    pending_.clear();
  }
  if (!kept_.empty() && dir_ >= 0) {
    unlinkat(dir_, kept_.c_str(), 0);
    kept_.clear();
  }
  CloseIfOpen(&kept_fd_);
  CloseIfOpen(&fd_);
  CloseIfOpen(&dir_);
  CloseIfOpen(&device_);
}

}  // namespace study
