/*
 * Opens, locks, appends to and flushes one file, keeping in `size_` the length up to which its
 * records are whole. Append and Truncate change `size_` only after the system call has succeeded,
 * so a failed append can be cut back to it.
 */
#include "posix/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "posix/Descriptors.h"
#include "posix/FileIdentity.h"

namespace study {

namespace {

bool LockWhole(int fd) {
  struct flock lock = {};
  // The start and length stay zero, which from SEEK_SET covers the whole file, bytes appended
  // later included. F_SETLK fails at once instead of waiting for another holder.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

// A new file's name lasts through a power cut only once its directory is
// flushed too.
void SyncDirectoryOf(const std::string& path) {
  const int fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

AppendFile::Opened AppendFile::Open(const std::string& path, std::unique_ptr<AppendFile>* file) {
  const bool existed = access(path.c_str(), F_OK) == 0;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    return Opened::kOpenFailed;
  }
  // The object owns the descriptor from here on, so the early returns below close it through the
  // destructor.
  std::unique_ptr<AppendFile> opened(new AppendFile(path, fd, !existed));
  struct stat status = {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return Opened::kNotRegular;
  }
  if (!LockWhole(fd)) {
    return errno == EACCES || errno == EAGAIN ? Opened::kInUse : Opened::kLockFailed;
  }
  opened->size_ = static_cast<std::uint64_t>(status.st_size);
  *file = std::move(opened);
  return Opened::kOpened;
}

AppendFile::AppendFile(std::string path, int fd, bool created)
    : path_(std::move(path)), fd_(fd), directory_unsynced_(created) {}

AppendFile::~AppendFile() { close(fd_); }

bool AppendFile::Truncate(std::uint64_t length) {
  if (ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    return false;
  }
  size_ = length;
  return true;
}

bool AppendFile::Append(const std::string& bytes) {
  if (!WriteAll(fd_, bytes)) {
    const int write_error = errno;
    [[maybe_unused]] const int cut = ftruncate(fd_, static_cast<off_t>(size_));
    // The cut may change errno, and the caller is to see why the write failed.
    errno = write_error;
    return false;
  }
  size_ += bytes.size();
  return true;
}

bool AppendFile::Sync() {
  if (sync_error_ == 0 && fdatasync(fd_) != 0) {
    sync_error_ = errno;
  }
  if (sync_error_ != 0) {
    errno = sync_error_;
    return false;
  }
  if (directory_unsynced_) {
    directory_unsynced_ = false;
    SyncDirectoryOf(path_);
  }
  return true;
}

bool AppendFile::ReadAt(std::uint64_t offset, std::size_t length, std::string* bytes) const {
  bytes->assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    // A short read goes on where it stopped: with 10 bytes wanted at offset 100 and 4 read, the
    // next call asks for 6 at 104.
    const ssize_t n = pread(fd_, &(*bytes)[got], length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // Zero means the file ended before `length` bytes; pread sets no errno for that, so EIO
      // stands in.
      if (n == 0) {
        errno = EIO;
      }
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace study
