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

std::unique_ptr<PendingFile> PendingFile::Create(const std::string& target, std::string* error,
                                                 Naming naming) {
  std::unique_ptr<PendingFile> file(new PendingFile(target, -1));
  struct stat info = {};
  const bool exists = stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    *error = Failure("create", target, errno);
    return nullptr;
  }
  if (exists && S_ISDIR(info.st_mode)) {
    *error = "cannot create " + target + ": it is a directory";
    errno = EISDIR;
    return nullptr;
  }
  struct stat out = {};
  const bool is_standard_output = fstat(STDOUT_FILENO, &out) == 0 && SameFile(info, out);
  const bool in_place = exists && (!S_ISREG(info.st_mode) || is_standard_output);
  const bool opened = in_place ? file->OpenInPlace(error) : file->OpenReplacing(naming, error);
  return opened ? std::move(file) : nullptr;
}

PendingFile::PendingFile(std::string target, int fd) : target_(std::move(target)), fd_(fd) {}

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::OpenInPlace(std::string* error) {
  struct stat target = {};
  struct stat out = {};
  if (stat(target_.c_str(), &target) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
      SameFile(target, out)) {
    in_place_ = true;
    device_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  } else {
    in_place_ = true;
    // A FIFO opens once it has a reader; a stop signal cuts the wait short.
    do {
      device_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (device_ < 0 && errno == EINTR && CaughtStopSignal() == 0);
  }
  if (device_ < 0) {
    *error = Failure("write", target_, errno);
    return false;
  }
  fd_ = ScratchFile();
  if (fd_ < 0) {
    const int cause = errno;
    CloseIfOpen(&device_);
    *error = Failure("make the scratch file for", target_, cause);
    errno = cause;
    return false;
  }
  return true;
}

bool PendingFile::OpenReplacing(Naming naming, std::string* error) {
  const std::string resolved = FollowLinks(target_);
  name_ = LastComponent(resolved);
  if (name_.empty() || name_ == "." || name_ == "..") {
    *error = "cannot create " + target_ + ": it is a directory";
    errno = EISDIR;
    return false;
  }
  dir_ = open(DirectoryOf(resolved).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) {
    *error = Failure("create", target_, errno);
    return false;
  }
  if (!Replaceable(error)) {
    return false;
  }
  RemoveAbandoned(dir_);
  if (naming == Naming::kUnnamedWherePossible) {
    fd_ = openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Filesystems without unnamed files refuse with EOPNOTSUPP, EISDIR or
    // EINVAL; any other refusal would meet the named file as well.
    if (fd_ >= 0) {
      Hold(fd_);  // no one else can reach it yet, so it cannot fail
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Fail("create", error);
    }
  }
  return CreateShortNamed(error);
}

bool PendingFile::CreateShortNamed(std::string* error) {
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
    return Fail("create", error);
  }
  return true;
}

// Whether the target's name can still take the finished file: it is not a
// directory, and a sticky directory lets only the owner of the file or of
// the directory (or a privileged process) replace it.
bool PendingFile::Replaceable(std::string* error) const {
  struct stat existing = {};
  if (fstatat(dir_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    return true;
  }
  if (S_ISDIR(existing.st_mode)) {
    *error = "cannot replace " + target_ + ": it is a directory now";
    errno = EISDIR;
    return false;
  }
  struct stat dir = {};
  const uid_t self = geteuid();
  if (fstat(dir_, &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && self != 0 &&
      existing.st_uid != self && dir.st_uid != self) {
    *error = Failure("replace", target_, EPERM) + " (another user's file in a sticky directory)";
    errno = EPERM;
    return false;
  }
  // As cp does: a file its owner protected from writing is not replaced.
  if (S_ISREG(existing.st_mode) && faccessat(dir_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
    *error = Failure("replace", target_, EACCES) + " (it is write-protected)";
    errno = EACCES;
    return false;
  }
  return NotInUse(error);
}

bool PendingFile::NotInUse(std::string* error) const {
  struct stat existing = {};
  if (fstatat(dir_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode) && LockedByAnother(dir_, name_)) {
    *error = "cannot replace " + target_ + ": it is a checkpoint in use by another study";
    errno = EBUSY;
    return false;
  }
  return true;
}

// The finished file takes the mode of the file it replaces, and its group
// where this process may give it.
bool PendingFile::Adopt(std::string* error) {
  struct stat existing = {};
  if (fstatat(dir_, name_.c_str(), &existing, 0) != 0 || !S_ISREG(existing.st_mode)) {
    return true;
  }
  [[maybe_unused]] const int grouped = fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
  if (fchmod(fd_, existing.st_mode & 07777) != 0) {
    return Fail("give the mode of the file it replaces to", error);
  }
  return true;
}

bool PendingFile::StillOwn(std::string* error) const {
  struct stat named = {};
  struct stat own = {};
  if (fstatat(dir_, pending_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd_, &own) == 0 &&
      SameFile(named, own)) {
    return true;
  }
  *error = "cannot commit " + target_ + ": its pending file " + pending_ +
           " was removed or replaced by another";
  return false;
}

void PendingFile::Compress() { gzip_ = std::make_unique<GzipWriter>(); }

// zlib fails only for want of memory.
bool PendingFile::Write(const std::string& contents, std::string* error) {
  if (gzip_ == nullptr) {
    return WriteAll(fd_, contents) || Fail("write", error);
  }
  std::string packed;
  if (!gzip_->Add(contents, &packed)) {
    errno = ENOMEM;
    return Fail("compress", error);
  }
  return WriteAll(fd_, packed) || Fail("write", error);
}

bool PendingFile::EndStream(std::string* error) {
  std::string rest;
  if (!gzip_->End(&rest)) {
    errno = ENOMEM;
    return Fail("compress", error);
  }
  gzip_.reset();
  return WriteAll(fd_, rest) || Fail("write", error);
}

bool PendingFile::Finish(std::string* error) {
  if (gzip_ != nullptr && !EndStream(error)) {
    return false;
  }
  if (InPlace()) {
    if (!Stream(error)) {
      const int cause = errno;
      Discard();
      errno = cause;
      return false;
    }
  } else {
    if (!Adopt(error)) {
      return false;
    }
    if (fsync(fd_) != 0) {
      return Fail("write", error);
    }
    if (!pending_.empty() && !StillOwn(error)) {
      pending_.clear();  // someone else's file now: not ours to remove
      Discard();
      return false;
    }
    if (!Replaceable(error)) {
      Discard();
      return false;
    }
  }
  return true;
}

bool PendingFile::Stream(std::string* error) const {
  std::string chunk(kStreamChunk, '\0');
  off_t offset = 0;
  while (true) {
    const ssize_t got = pread(fd_, chunk.data(), chunk.size(), offset);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      *error = Failure("read back what was written for", target_, errno);
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (!WriteAllUnlessStopped(device_, chunk.substr(0, static_cast<std::size_t>(got)),
                               StopSignalDescriptor())) {
      *error = Failure("write", target_, errno);
      return false;
    }
    offset += got;
  }
}

// Gives the file open as `fd` a short name beside the target, through /proc
// or, where /proc is not mounted, by its descriptor alone (which needs
// privilege).
bool PendingFile::Link(int fd, std::string* name, std::string* error) const {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = ShortName();
    if (linkat(AT_FDCWD, self.c_str(), dir_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(fd, "", dir_, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
      *name = candidate;
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  *error = Failure("commit", target_, errno);
  return false;
}

bool PendingFile::Name(std::string* error) {
  if (InPlace()) {
    return true;
  }
  if ((pending_.empty() && !Link(fd_, &pending_, error)) || !StillOwn(error) || !NotInUse(error)) {
    const int cause = errno;
    Discard();
    errno = cause;
    return false;
  }
  return true;
}

bool PendingFile::Keep(std::string* error) {
  struct stat existing = {};
  // Only a file is kept: the rename over anything else fails on its own.
  if (InPlace() || fstatat(dir_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(existing.st_mode)) {
    return true;
  }
  kept_fd_ = OpenEitherWay(dir_, name_);
  if (kept_fd_ < 0) {
    *error = Failure("keep the file it replaces,", target_, errno);
    return false;
  }
  Hold(kept_fd_);  // a file another program holds is kept all the same
  if (Link(kept_fd_, &kept_, error)) {
    return true;
  }
  // A filesystem without hard links commits this target without a way back.
  if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
    unkept_ = true;
    return true;
  }
  return false;
}

bool PendingFile::Rename(std::string* error) {
  if (InPlace()) {
    return true;
  }
  if (renameat(dir_, pending_.c_str(), dir_, name_.c_str()) != 0) {
    *error = Failure("rename the finished file to", target_, errno);
    return false;
  }
  pending_.clear();
  return true;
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

bool PendingFile::Commit(std::string* error) { return CommitAll({this}, error); }

namespace {

// Syncs each directory of the replacing files once.
bool SyncDirectories(const std::vector<int>& dirs, std::string* error) {
  std::set<std::pair<dev_t, ino_t>> synced;
  for (const int dir : dirs) {
    struct stat info = {};
    if (fstat(dir, &info) == 0 && !synced.insert({info.st_dev, info.st_ino}).second) {
      continue;
    }
    if (fsync(dir) != 0) {
      *error = std::string("cannot sync the directory of a finished file: ") + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

bool PendingFile::CommitAll(const std::vector<PendingFile*>& files, std::string* error) {
  bool committed = true;
  for (PendingFile* file : files) {
    committed = committed && file->Name(error);
  }
  for (PendingFile* file : files) {
    committed = committed && file->Keep(error);
  }
  std::size_t renamed = 0;
  while (committed && renamed < files.size()) {
    committed = files[renamed]->Rename(error);
    renamed += committed ? 1 : 0;
  }
  std::vector<int> dirs;
  for (const PendingFile* file : files) {
    if (!file->InPlace() && file->dir_ >= 0) {
      dirs.push_back(file->dir_);
    }
  }
  committed = committed && SyncDirectories(dirs, error);
  const int cause = errno;
  if (!committed) {
    for (std::size_t i = 0; i < renamed; ++i) {
      files[i]->Restore();
    }
    std::string unused;
    [[maybe_unused]] const bool restored = SyncDirectories(dirs, &unused);
  }
  for (PendingFile* file : files) {
    file->Discard();
  }
  errno = cause;
  return committed;
}

bool PendingFile::Fail(const std::string& what, std::string* error) {
  const int cause = errno;
  *error = Failure(what, target_, cause);
  Discard();
  errno = cause;
  return false;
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
