#ifndef QUORVANE_STUDY_REPORT_VALUECOUNTS_H_
#define QUORVANE_STUDY_REPORT_VALUECOUNTS_H_

#include <cstdint>
#include <utility>
#include <vector>

namespace study {

// A sample kept as the count of each distinct value, so its quantiles are
// exactly those of the whole sample (SortedQuantile in Statistics.h) while
// its memory grows with the distinct values only. A study's scores,
// averages and sizes are small integers that repeat over the runs; the
// comparison's rank tests read the counts whole. Values added are
// gathered unsorted and merged into the sorted counts in batches, so adding
// costs about a logarithm of the distinct values.
//
// A plain value: copyable, owned by whoever holds it; the const readers
// merge the batch in, so one object is not to be read from two threads.
class ValueCounts {
 public:
  void Add(double value);

  std::int64_t Count() const { return count_; }
  // The distinct values held.
  std::size_t Distinct() const;
  // The distinct values with their counts, by ascending value.
  const std::vector<std::pair<double, std::int64_t>>& Counts() const;
  // As Quantile(sample, q) over every value added. REQUIRES: Count() > 0;
  // 0 <= q <= 1.
  double Quantile(double q) const;
  // REQUIRES: Count() > 0.
  double Min() const;
  double Max() const;

 private:
  // Merges the batch into `counts_`.
  void Settle() const;
  // The value at `rank` (from 0) of the sorted sample. REQUIRES: rank < Count().
  double At(std::int64_t rank) const;

  mutable std::vector<std::pair<double, std::int64_t>> counts_;  // by value, each distinct
  mutable std::vector<double> batch_;
  std::int64_t count_ = 0;
};

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_VALUECOUNTS_H_
