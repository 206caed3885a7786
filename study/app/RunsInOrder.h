#ifndef QUORVANE_STUDY_APP_RUNSINORDER_H_
#define QUORVANE_STUDY_APP_RUNSINORDER_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "posix/PendingFile.h"

namespace study {

// Streams the per-run file's rows to its pending file in the order of the
// seed list while the runs finish in another order: the rows of a run that
// finishes early wait here until every run before it is written. A run may
// also be held elsewhere (a checkpoint), and is then fetched from there
// when its turn comes instead of being kept. The pool hands out seeds at
// most a bounded number of places ahead of the earliest unfinished one,
// which bounds what waits here.
//
// Does not own the pending file, which must outlive it.
class RunsInOrder {
 public:
  // Gives the rows of the run at an index if they are held elsewhere:
  // sets `*rows` and returns true, or returns false with `*rows` empty
  // when they are not, or with `*error` set when they cannot be read.
  using Held = std::function<bool(std::size_t index, std::string* rows, std::string* error)>;

  RunsInOrder(PendingFile* file, std::size_t runs, Held held)
      : file_(file), runs_(runs), held_(std::move(held)) {}

  // Writes whatever of the file can be written now. False, with `*error`
  // set, when a write or a fetch fails.
  bool Flush(std::string* error);
  // Adds the rows of the run at `index`, then flushes.
  bool Add(std::size_t index, std::string rows, std::string* error);
  // Whether every run has been written.
  bool Complete() const { return next_ == runs_; }

 private:
  PendingFile* const file_;
  const std::size_t runs_;
  const Held held_;
  std::size_t next_ = 0;
  std::map<std::size_t, std::string> waiting_;
};

}  // namespace study

#endif  // QUORVANE_STUDY_APP_RUNSINORDER_H_
