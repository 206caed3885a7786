#ifndef QUORVANE_STUDY_POSIX_PROGRESSLINE_H_
#define QUORVANE_STUDY_POSIX_PROGRESSLINE_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace study {

// One line on a terminal that tells how far a study has got, redrawn in
// place and cleared at the end. It writes only when its descriptor is a
// terminal; otherwise every call does nothing. The line owns no resource and
// does not close its descriptor.
class ProgressLine {
 public:
  // The clock starts now. `resumed` of the `total` runs were done before.
  ProgressLine(int fd, std::size_t total, std::size_t resumed = 0);

  bool Enabled() const { return enabled_; }
  // Redraws the line for `done` runs finished.
  void Update(std::size_t done);
  // Removes the line, leaving the cursor at the start of an empty line.
  void Clear();

 private:
  const int fd_;
  const std::size_t total_;
  const std::size_t resumed_;
  const bool enabled_;
  const std::chrono::steady_clock::time_point start_;
  bool drawn_ = false;
};

// The line's text: "runs 37/100, 12 s elapsed, about 20 s left", or with
// runs resumed from a checkpoint "runs 412/1000, 300 from the checkpoint,
// ..."; `done` counts the resumed runs. The time left is estimated from
// the pace of the runs made so far, and unknown before the first of them.
std::string ProgressText(std::size_t done, std::size_t total, std::size_t resumed,
                         double elapsed_seconds);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_PROGRESSLINE_H_
