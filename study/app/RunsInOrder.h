#ifndef QUORVANE_STUDY_APP_RUNSINORDER_H_
#define QUORVANE_STUDY_APP_RUNSINORDER_H_

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "posix/PendingFile.h"
#include "posix/Status.h"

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
  // The rows of the run at an index if they are held elsewhere, none when
  // they are not, or why they cannot be read.
  using Held = std::function<StatusOr<std::optional<std::string>>(std::size_t index)>;

  RunsInOrder(PendingFile* file, std::size_t runs, Held held)
      : file_(file), runs_(runs), held_(std::move(held)) {}

  // Writes whatever of the file can be written now; fails when a write or
  // a fetch fails.
  Status Flush();
  // Adds the rows of the run at `index`, then flushes.
  Status Add(std::size_t index, std::string rows);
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
