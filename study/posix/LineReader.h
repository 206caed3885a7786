#ifndef QUORVANE_STUDY_POSIX_LINEREADER_H_
#define QUORVANE_STUDY_POSIX_LINEREADER_H_

#include <cstddef>
#include <string>

namespace study {

// Reads a descriptor line by line, holding at most one line and one read's
// worth beyond it, so a file of any size, or one that is endless or never
// has an end of line, costs no more memory than the longest line allowed.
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
  };

  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, if it is at most `max_length` bytes long.
  Result Next(std::size_t max_length, std::string* line);

 private:
  // Waits for input, then reads once into the buffer; kLine when the buffer
  // grew or the input ended.
  Result Fill();

  const int fd_;
  std::string buffer_;
  std::size_t start_ = 0;  // where the next line begins in `buffer_`
  bool ended_ = false;
};

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_LINEREADER_H_
