#ifndef QUORVANE_STUDY_POSIX_PROGRESSLINE_H_
#define QUORVANE_STUDY_POSIX_PROGRESSLINE_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace study {

// Tells how far a study has got. On a terminal it is one line, redrawn in
// place and cleared at the end. Anywhere else (a batch job's log, a file, a
// pipe) it writes the same text as a plain line of its own at each tenth of
// the runs and whenever a minute has passed since its last line, so that a
// log shows the pace without filling up. It owns no resource and does not
// close its descriptor.
class ProgressLine {
 public:
  // How often a log gets a line when the runs are slow.
  static constexpr double kLogIntervalSeconds = 60;

  // The clock starts now. `resumed` of the `total` runs were done before.
  ProgressLine(int fd, std::size_t total, std::size_t resumed = 0);

  bool OnTerminal() const { return terminal_; }
  // Tells of `done` runs finished, and of what runs now when `running` is
  // not empty ("setup tournament7, 4 of 8"), which heads the line.
  void Update(std::size_t done, const std::string& running = "");
  // Update at `elapsed_seconds` after the clock started.
  // REQUIRES: no less than at the previous call.
  void UpdateAt(std::size_t done, double elapsed_seconds, const std::string& running = "");
  // Removes a terminal's line, leaving the cursor at the start of an empty
  // line; a log's lines stay.
  void Clear();

 private:
  // Which tenth of the runs `done` has reached, 0 to 10.
  std::size_t TenthOf(std::size_t done) const;

  const int fd_;
  const std::size_t total_;
  const std::size_t resumed_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point start_;
  bool drawn_ = false;         // whether a terminal shows the line
  std::size_t logged_tenth_;   // the tenth of the log's last line
  double logged_seconds_ = 0;  // when the log's last line was written
};

// Lines of their own telling how one long piece of work goes, written
// beside a study's progress line from wherever the work runs, a worker
// process too: none before kIntervalSeconds have passed, then one each
// kIntervalSeconds. On a terminal each first erases the runs' line drawn
// there, which its next update draws again below. A failed write is not
// worth reporting. It owns no resource and does not close its descriptor.
class ProgressNotes {
 public:
  static constexpr double kIntervalSeconds = 10;

  // The clock starts now.
  explicit ProgressNotes(int fd);

  // Writes "`text`, 12 s elapsed" when a line is due; `text` is only made
  // then.
  template <typename Text>
  void Update(Text text) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed.count() >= due_seconds_) {
      WriteAt(text(), elapsed.count());
    }
  }
  // Update at `elapsed_seconds` after the clock started.
  // REQUIRES: no less than at the previous call.
  template <typename Text>
  void UpdateAt(double elapsed_seconds, Text text) {
    if (elapsed_seconds >= due_seconds_) {
      WriteAt(text(), elapsed_seconds);
    }
  }

 private:
  void WriteAt(const std::string& text, double elapsed_seconds);

  const int fd_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point start_;
  double due_seconds_ = kIntervalSeconds;
};

// The line's text: "runs 37/100, 12 s elapsed, about 20 s left", or with
// runs resumed from a checkpoint "runs 412/1000, 300 from the checkpoint,
// ..."; `done` counts the resumed runs. The time left is estimated from
// the pace of the runs made so far, and unknown before the first of them.
std::string ProgressText(std::size_t done, std::size_t total, std::size_t resumed,
                         double elapsed_seconds);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_PROGRESSLINE_H_
