/*
 * Turns run counts and elapsed time into progress text and writes it to a descriptor, in a manner
 * fixed at construction by isatty. A terminal's line is erased and redrawn at each update, without
 * a newline; elsewhere the last logged tenth and time decide whether a line is due. Notes keep a
 * clock and schedule of their own.
 */
#include "posix/ProgressLine.h"

#include <unistd.h>

#include <cmath>

#include "posix/Descriptors.h"

namespace study {

namespace {

// Back to the start of the line and erase it to its end.
const char kErase[] = "\r\033[K";

std::string Seconds(double seconds) {
  return std::to_string(static_cast<long long>(std::lround(seconds))) + " s";
}

void WriteText(int fd, const std::string& text) {
  // A progress line is a courtesy: a failed write is not worth reporting,
  // and a reader that has gone must not end the study.
  [[maybe_unused]] const bool ignored = WriteAllUnsignalled(fd, text);
}

}  // namespace

// Starting from the resumed tenth keeps old runs from triggering a line: with 300 of 1000 resumed,
// the first tenth logged is 4, at run 400.
ProgressLine::ProgressLine(int fd, std::size_t total, std::size_t resumed)
    : fd_(fd),
      total_(total),
      resumed_(resumed),
      terminal_(isatty(fd) == 1),
      start_(std::chrono::steady_clock::now()),
      logged_tenth_(TenthOf(resumed)) {}

void ProgressLine::Update(std::size_t done, const std::string& running) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  UpdateAt(done, elapsed.count(), running);
}

void ProgressLine::UpdateAt(std::size_t done, double elapsed_seconds, const std::string& running) {
  const std::string text = (running.empty() ? "" : running + ": ") +
                           ProgressText(done, total_, resumed_, elapsed_seconds);
  if (terminal_) {
    WriteText(fd_, kErase + text);
    drawn_ = true;
    return;
  }
  const std::size_t tenth = TenthOf(done);
  // Either cause resets both marks, so the minute counts from the last line, and a jump over
  // several tenths gives one line.
  if (tenth > logged_tenth_ || elapsed_seconds - logged_seconds_ >= kLogIntervalSeconds) {
    WriteText(fd_, text + "\n");
    logged_tenth_ = tenth;
    logged_seconds_ = elapsed_seconds;
  }
}

void ProgressLine::Clear() {
  if (drawn_) {
    WriteText(fd_, kErase);
    drawn_ = false;
  }
}

ProgressNotes::ProgressNotes(int fd)
    : fd_(fd), terminal_(isatty(fd) == 1), start_(std::chrono::steady_clock::now()) {}

void ProgressNotes::WriteAt(const std::string& text, double elapsed_seconds) {
  WriteText(fd_, (terminal_ ? kErase : "") + text + ", " + Seconds(elapsed_seconds) + " elapsed\n");
  // Skips missed intervals rather than catching up: a note at 34 s makes the next due at 40.
  while (due_seconds_ <= elapsed_seconds) {
    due_seconds_ += kIntervalSeconds;
  }
}

std::size_t ProgressLine::TenthOf(std::size_t done) const {
  // No runs count as complete, which also avoids dividing by zero.
  return total_ == 0 ? 10 : done * 10 / total_;
}

std::string ProgressText(std::size_t done, std::size_t total, std::size_t resumed,
                         double elapsed_seconds) {
  std::string text = "runs " + std::to_string(done) + "/" + std::to_string(total) + ", ";
  if (resumed > 0) {
    text += std::to_string(resumed) + " from the checkpoint, ";
  }
  text += Seconds(elapsed_seconds) + " elapsed, ";
  if (done <= resumed) {
    return text + "time left not known yet";
  }
  // Only runs made since the start set the pace: 12 s for 37 of 100, none resumed, leaves 12 / 37
  // * 63, about 20 s. The check above keeps the divisor positive; `done` must not exceed `total`,
  // or the unsigned difference wraps.
  const double left =
      elapsed_seconds / static_cast<double>(done - resumed) * static_cast<double>(total - done);
  return text + "about " + Seconds(left) + " left";
}

}  // namespace study
