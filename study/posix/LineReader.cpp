/*
 * Hands out lines from a buffer that is refilled on demand. Next searches the unread part and
 * calls Fill when no line end is there, then judges the buffer again, which after the end of the
 * input yields a cut line or kEnd.
 */
#include "posix/LineReader.h"

#include <poll.h>

#include <cerrno>

#include "posix/Descriptors.h"
#include "posix/StopSignals.h"

namespace study {

LineReader::Result LineReader::Next(std::size_t max_length, std::string* line) {
  // Bytes already searched are not scanned again after a refill.
  std::size_t searched = start_;
  while (true) {
    const std::size_t end = buffer_.find('\n', searched);
    if (end != std::string::npos && end - start_ <= max_length) {
      line->assign(buffer_, start_, end - start_);
      start_ = end + 1;
      return Result::kLine;
    }
    // With a limit of 5, "abcdef" is too long whatever follows, while "abcde" may still get its
    // line end. `start_` stays put, so the line remains unread.
    if (buffer_.size() - start_ > max_length) {
      return Result::kTooLong;
    }
    if (ended_) {
      if (start_ == buffer_.size()) {
        return Result::kEnd;
      }
      line->assign(buffer_, start_, std::string::npos);
      start_ = buffer_.size();
      return Result::kCut;
    }
    // Only what is unread is kept, so the buffer holds at most one line and
    // one read.
    buffer_.erase(0, start_);
    start_ = 0;
    searched = buffer_.size();
    const Result filled = Fill();
    if (filled != Result::kLine) {
      return filled;
    }
  }
}

LineReader::Result LineReader::Fill() {
  while (true) {
    if (CaughtStopSignal() != 0) {
      return Result::kStopped;
    }
    pollfd events[] = {{StopSignalDescriptor(), POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(events, 2, -1) < 0 && errno != EINTR) {
      return Result::kFailed;
    }
    if (CaughtStopSignal() != 0) {
      return Result::kStopped;
    }
    // An interrupted poll leaves the zeros set above, so this also covers EINTR.
    if (events[1].revents == 0) {
      continue;
    }
    const std::size_t before = buffer_.size();
    switch (ReadSome(fd_, &buffer_)) {
      case ReadResult::kMore:
        // ReadSome reports kMore for an interrupted read too, so only growth ends the wait.
        if (buffer_.size() > before) {
          return Result::kLine;
        }
        break;
      case ReadResult::kEnd:
        ended_ = true;
        return Result::kLine;
      case ReadResult::kFailed:
        return Result::kFailed;
    }
  }
}

}  // namespace study
