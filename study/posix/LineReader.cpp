/*
 * Cuts a descriptor's bytes into lines, decompressing them first where needed. Next searches the
 * buffer and calls Fill whenever no line end is found; Fill reads once, or drains the
 * decompressor, and passes through Decode. Between these methods kLine means only "search again",
 * and any other result goes straight to the caller.
 */
#include "posix/LineReader.h"

#include <poll.h>

#include <cerrno>

#include "posix/Descriptors.h"
#include "posix/StopSignals.h"

namespace study {

LineReader::Result LineReader::Next(std::size_t max_length, std::string* line) {
  std::size_t searched = start_;
  while (true) {
    const std::size_t end = buffer_.find('\n', searched);
    if (end != std::string::npos && end - start_ <= max_length) {
      line->assign(buffer_, start_, end - start_);
      start_ = end + 1;
      return Result::kLine;
    }
    // With a limit of 3, "abc" without its end may still become a line, but a fourth byte settles
    // it. Nothing is consumed, so calling again with the same limit gives kTooLong again.
    if (buffer_.size() - start_ > max_length) {
      return Result::kTooLong;
    }
    // The descriptor can end while decompressed text is still held back, so the remainder counts
    // as cut only once that is drained.
    if (ended_ && !Holding()) {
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
    // The kept bytes hold no line end, so the search resumes at the new ones.
    searched = buffer_.size();
    const Result filled = Fill();
    if (filled != Result::kLine) {
      return filled;
    }
  }
}

LineReader::Result LineReader::Fill() {
  // Polling here could wait for input while text is already available.
  if (Holding()) {
    return Decode();
  }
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
    if (events[1].revents == 0) {
      continue;
    }
    std::string* const into = format_ == Format::kPlain ? &buffer_ : &raw_;
    const std::size_t before = into->size();
    switch (ReadSome(fd_, into)) {
      case ReadResult::kMore:
        if (into->size() > before) {
          return Decode();
        }
        break;
      case ReadResult::kEnd:
        ended_ = true;
        return Decode();
      case ReadResult::kFailed:
        return Result::kFailed;
    }
  }
}

// The format is known by the first two bytes, or by all the input has.
LineReader::Result LineReader::Decode() {
  if (format_ == Format::kUnknown) {
    // One byte cannot settle the format, so Next is sent round for another read.
    if (raw_.size() < 2 && !ended_) {
      return Result::kLine;
    }
    format_ = StartsAsGzip(raw_) ? Format::kGzip : Format::kPlain;
    if (format_ == Format::kPlain) {
      buffer_ += raw_;
      raw_.clear();
      return Result::kLine;
    }
    gzip_ = std::make_unique<GzipReader>();
  }
  if (format_ == Format::kPlain) {
    return Result::kLine;
  }
  gzip_->Give(raw_);
  raw_.clear();
  if (Status status = gzip_->Take(&buffer_); !status.ok()) {
    fault_ = status.Message();
    return Result::kDamaged;
  }
  // Checked only once nothing is held, since the end of a member may still be waiting in the
  // reader.
  if (ended_ && !gzip_->Holds() && !gzip_->Whole()) {
    fault_ = "the gzip stream is cut short";
    return Result::kDamaged;
  }
  return Result::kLine;
}

}  // namespace study
