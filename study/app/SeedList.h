#ifndef QUORVANE_STUDY_APP_SEEDLIST_H_
#define QUORVANE_STUDY_APP_SEEDLIST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "posix/Status.h"

namespace study {

// The seeds of a study as the user wrote them: single seeds and inclusive
// ranges, in the order given, each seed an unsigned 32-bit value. The list is
// kept as ranges, so counting it or checking it for repeats never expands
// it: a range of four billion seeds is refused as quickly as a short one.
//
// A parsed list is valid: it is not empty, every range ends at or above its
// start, it holds at most `kMaxRuns` seeds and no seed twice. It is a plain
// value that nothing changes after parsing.
class SeedList {
 public:
  struct Range {
    std::uint32_t first;
    std::uint32_t last;  // inclusive; >= first
  };

  static constexpr std::uint64_t kMaxRuns = 1000000;
  static constexpr std::uint64_t kMaxSeed = 4294967295ULL;

  // Parses "3,17,40-49"; bad input saying what is wrong when `text` is not
  // a valid list.
  static StatusOr<SeedList> Parse(const std::string& text);

  // The number of seeds, at most `kMaxRuns`.
  std::uint64_t Count() const;
  // Every seed, in the order given.
  std::vector<unsigned> Expand() const;
  // The place of `seed` in the order given, or none when it is not listed.
  std::optional<std::size_t> IndexOf(unsigned seed) const;
  // The list as it was written.
  const std::string& Text() const { return text_; }
  const std::vector<Range>& Ranges() const { return ranges_; }

 private:
  // A range with the place of its first seed in the list, for IndexOf.
  struct Placed {
    Range range;
    std::uint64_t first_index;
  };

  std::string text_;
  std::vector<Range> ranges_;
  std::vector<Placed> by_start_;  // the ranges sorted by their first seed
};

// The places [begin, end) of the K-th of N contiguous parts of a list of
// `count` seeds, K from 0: part K begins at floor(K count / N), so the
// parts differ by at most one seed, and some are empty when N > count.
// REQUIRES: K < N.
struct SeedPart {
  std::uint64_t begin;
  std::uint64_t end;
};
SeedPart PartOf(std::uint64_t count, std::uint64_t k, std::uint64_t n);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_SEEDLIST_H_
