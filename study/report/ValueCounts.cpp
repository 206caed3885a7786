/*
 * Added values collect in a buffer, and Settle() sorts them and folds them into the ordered
 * value-count pairs in one linear pass. The public readers that use those pairs settle first,
 * while At() relies on Quantile() having done so. The running total already includes buffered
 * values, so it matches the sum of the pairs only after a merge.
 */
#include "report/ValueCounts.h"

#include <algorithm>
#include <cstddef>

#include "report/Statistics.h"

namespace study {

namespace {

// A batch this long, or as long as the counts if they are longer, is merged.
constexpr std::size_t kMinBatch = 1024;

}  // namespace

void ValueCounts::Add(double value) {
  batch_.push_back(value);
  ++count_;
  // A merge walks all the pairs, so waiting for a batch at least as long spreads that cost over
  // the additions.
  if (batch_.size() >= std::max(kMinBatch, counts_.size())) {
    Settle();
  }
}

std::size_t ValueCounts::Distinct() const {
  Settle();
  return counts_.size();
}

void ValueCounts::Settle() const {
  if (batch_.empty()) {
    return;
  }
  std::sort(batch_.begin(), batch_.end());
  std::vector<std::pair<double, std::int64_t>> merged;
  merged.reserve(counts_.size() + batch_.size());
  auto held = counts_.begin();
  for (std::size_t i = 0; i < batch_.size();) {
    const double value = batch_[i];
    std::int64_t same = 0;
    for (; i < batch_.size() && batch_[i] == value; ++i) {
      ++same;
    }
    for (; held != counts_.end() && held->first < value; ++held) {
      merged.push_back(*held);
    }
    // A value already held stays one entry: (2, 3) and a batch of two 2s give (2, 5).
    if (held != counts_.end() && held->first == value) {
      same += held->second;
      ++held;
    }
    merged.emplace_back(value, same);
  }
  merged.insert(merged.end(), held, counts_.end());
  counts_.swap(merged);
  batch_.clear();
}

double ValueCounts::At(std::int64_t rank) const {
  std::int64_t below = 0;
  for (const auto& [value, count] : counts_) {
    below += count;
    // With pairs (1, 2) and (4, 3), rank 1 gives 1 and rank 2 gives 4.
    if (rank < below) {
      return value;
    }
  }
  return counts_.back().first;
}

const std::vector<std::pair<double, std::int64_t>>& ValueCounts::Counts() const {
  Settle();
  return counts_;
}

double ValueCounts::Quantile(double q) const {
  Settle();
  return SortedQuantile(count_, q, [this](std::int64_t rank) { return At(rank); });
}

double ValueCounts::Min() const {
  Settle();
  return counts_.front().first;
}

double ValueCounts::Max() const {
  Settle();
  return counts_.back().first;
}

}  // namespace study
