/*
 * Moves whole texts through descriptors by looping over single write, poll and read calls,
 * advancing only by the count the kernel reports. WriteAll is the plain loop, and
 * WriteAllUnsignalled runs it with SIGPIPE blocked; ReadAll repeats ReadSome until the end or a
 * failure. No state is kept between calls, so a failure's cause travels in errno alone.
 */
#include "posix/Descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>

namespace study {

namespace {

constexpr std::size_t kReadChunk = 65536;

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    // A write of zero bytes sets no errno and makes no progress, so it is turned into an error
    // rather than retried forever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAllUnsignalled(int fd, const std::string& text) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE already pending before the write is not this call's to take, so it is noted first
  // and left alone below.
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &mask);
  const bool written = WriteAll(fd, text);
  const int cause = errno;
  // The signal must be taken before the old mask returns, or it would be delivered then. The zero
  // timeout keeps this from waiting when none is pending.
  if (!written && cause == EPIPE && !was_pending) {
    const timespec now = {0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  errno = cause;
  return written;
}

// A pipe that polls writable has room for PIPE_BUF bytes, so a write of at
// most that much does not block.
bool WriteAllUnlessStopped(int fd, const std::string& text, int stop_fd) {
  std::size_t written = 0;
  while (written < text.size()) {
    pollfd events[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
    if (poll(events, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // Tested before the write, so a stop wins even when the descriptor is writable too.
    if (events[1].revents != 0) {
      errno = EINTR;
      return false;
    }
    // With a PIPE_BUF of 4096, a text of 10000 bytes goes out as 4096, 4096 and 1808, with a fresh
    // poll before each.
    const std::size_t chunk = std::min<std::size_t>(text.size() - written, PIPE_BUF);
    const ssize_t n = write(fd, text.data() + written, chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (n <= 0) {
      errno = n == 0 ? EIO : errno;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

ReadResult ReadSome(int fd, std::string* text) {
  char chunk[kReadChunk];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  if (n < 0) {
    return errno == EINTR || errno == EAGAIN ? ReadResult::kMore : ReadResult::kFailed;
  }
  text->append(chunk, static_cast<std::size_t>(n));
  return n > 0 ? ReadResult::kMore : ReadResult::kEnd;
}

bool ReadAll(int fd, std::string* text) {
  while (true) {
    switch (ReadSome(fd, text)) {
      case ReadResult::kMore:
        break;
      case ReadResult::kEnd:
        return true;
      case ReadResult::kFailed:
        return false;
    }
  }
}

bool OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free number is `fd`, since those below it are open.
    if (open("/dev/null", O_RDONLY) != fd) {
      return false;
    }
  }
  return true;
}

bool WritableDescriptor(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // The access mode is a field of values, not separate bits, so it is masked out and compared;
  // O_RDWR passes as well.
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

int ScratchFile() {
  const char* dir = std::getenv("TMPDIR");
  const int fd =
      open(dir != nullptr && *dir != '\0' ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Whatever made the open fail, memory is tried next.
  return fd >= 0 ? fd : memfd_create("scratch", MFD_CLOEXEC);
}

}  // namespace study
