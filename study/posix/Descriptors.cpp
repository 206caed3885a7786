#include "posix/Descriptors.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace study {

namespace {

constexpr std::size_t kReadChunk = 65536;

}  // namespace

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
    if (n == 0) {
      errno = EIO;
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

}  // namespace study
