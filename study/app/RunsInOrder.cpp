/*
 * Puts rows that arrive by index in any order into one file in index order: Add parks them, and
 * Flush writes from `next_` on until a run is neither waiting nor held.
 */
#include "app/RunsInOrder.h"

#include <utility>

namespace study {

Status RunsInOrder::Add(std::size_t index, std::string rows) {
  waiting_.emplace(index, std::move(rows));
  return Flush();
}

Status RunsInOrder::Flush() {
  std::string rows;
  // With `next_` at 0, rows added for run 1 wait; adding run 0 then writes both.
  while (next_ < runs_) {
    const auto waiting = waiting_.find(next_);
    if (waiting != waiting_.end()) {
      rows = std::move(waiting->second);
      waiting_.erase(waiting);
    } else {
      if (!held_) {
        return Status::Ok();
      }
      StatusOr<std::optional<std::string>> held = held_(next_);
      if (!held.ok() || !held->has_value()) {
        return std::move(held).status();
      }
      rows = **std::move(held);
    }
    if (Status status = file_->Write(rows); !status.ok()) {
      return status;
    }
    ++next_;
  }
  return Status::Ok();
}

}  // namespace study
