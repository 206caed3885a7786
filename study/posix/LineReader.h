#ifndef QUORVANE_STUDY_POSIX_LINEREADER_H_
#define QUORVANE_STUDY_POSIX_LINEREADER_H_

#include <cstddef>
#include <memory>
#include <string>

#include "posix/Gzip.h"

namespace study {

// Reads a descriptor line by line, holding at most one line and one read's
// worth beyond it, so a file of any size, or one that is endless or never
// has an end of line, costs no more memory than the longest line allowed.
// An input that starts as gzip does (see StartsAsGzip) is read as the text
// it decompresses to, a bounded piece at a time.
// Before each read it waits for the descriptor or a stop signal (see
// StopSignals.h), so a read from a slow pipe ends as soon as one is caught.
// The caller owns the descriptor; the reader owns its buffer.
class LineReader {
 public:
  enum class Result {
    kLine,     // `*line` holds the next line, without its end
    kEnd,      // the input has ended, after a whole line
    kCut,      // the input ends in a line without its end; `*line` holds it
    kTooLong,  // the next line is longer than allowed
    kFailed,   // a read failed, with errno set
    kStopped,  // a stop signal was caught
    kDamaged,  // compressed input that is damaged or cut short; Fault() says how
  };

  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, if it is at most `max_length` bytes long.
  Result Next(std::size_t max_length, std::string* line);

  // Whether the input is gzip-compressed, known once Next has returned.
  bool Compressed() const { return gzip_ != nullptr; }
  // What is wrong with compressed input, after kDamaged.
  const std::string& Fault() const { return fault_; }

 private:
  enum class Format { kUnknown, kPlain, kGzip };

  // Waits for input, then reads once into the buffer, or decompresses a
  // piece of what was read; kLine when the buffer may have grown or the
  // input ended.
  Result Fill();
  // Moves what was read into the buffer, as it is or decompressed.
  Result Decode();
  // Whether decompressed text is held back for the buffer.
  bool Holding() const { return gzip_ != nullptr && gzip_->Holds(); }

  const int fd_;
  std::string buffer_;
  std::size_t start_ = 0;  // where the next line begins in `buffer_`
  bool ended_ = false;
  Format format_ = Format::kUnknown;
  std::string raw_;  // read and not yet in the buffer, while the format is not plain
  std::unique_ptr<GzipReader> gzip_;
  std::string fault_;
};

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_LINEREADER_H_
