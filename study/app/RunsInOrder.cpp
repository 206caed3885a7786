#include "app/RunsInOrder.h"

#include <utility>

namespace study {

bool RunsInOrder::Add(std::size_t index, std::string rows, std::string* error) {
  waiting_.emplace(index, std::move(rows));
  return Flush(error);
}

bool RunsInOrder::Flush(std::string* error) {
  std::string rows;
  while (next_ < runs_) {
    const auto waiting = waiting_.find(next_);
    if (waiting != waiting_.end()) {
      rows = std::move(waiting->second);
      waiting_.erase(waiting);
    } else {
      error->clear();
      if (!held_ || !held_(next_, &rows, error)) {
        return error->empty();
      }
    }
    if (Status status = file_->Write(rows); !status.ok()) {
      *error = status.Message();
      return false;
    }
    ++next_;
  }
  return true;
}

}  // namespace study
