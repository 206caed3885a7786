/*
 * Turns text such as "3,17,40-49" into ranges of seeds and answers lookups and counts from the
 * ranges. Parse goes down through ParseRanges, ParseRange and ParseSeed, each handing its first
 * error up, and then refuses repeats. It keeps the ranges twice: in the order written, which Count
 * and Expand walk, and sorted by first seed, which IndexOf searches. PartOf stands apart from the
 * list and cuts a bare count into contiguous parts.
 */
#include "app/SeedList.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <utility>

namespace study {

namespace {

StatusOr<std::uint32_t> ParseSeed(const std::string& text) {
  // The empty test is needed because all_of holds for no characters; the unsigned char keeps bytes
  // above 127 from reaching isdigit as negative values.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return Status::BadInput("malformed seed '" + text + "' in the seed list");
  }
  std::uint64_t value = 0;
  for (const char digit : text) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    // Checked after each digit, so `value` is at most kMaxSeed before it is multiplied and cannot
    // overflow 64 bits, however long the text.
    if (value > SeedList::kMaxSeed) {
      return Status::BadInput("seed " + text + " is outside 0 to " +
                              std::to_string(SeedList::kMaxSeed));
    }
  }
  return static_cast<std::uint32_t>(value);
}

StatusOr<SeedList::Range> ParseRange(const std::string& item) {
  const std::size_t dash = item.find('-');
  // A side left empty ("-1", "3-") is named by the whole item, as written.
  if (dash == std::string::npos || dash == 0 || dash + 1 == item.size()) {
    StatusOr<std::uint32_t> seed = ParseSeed(item);
    if (!seed.ok()) {
      return std::move(seed).status();
    }
    return SeedList::Range{*seed, *seed};
  }
  StatusOr<std::uint32_t> first = ParseSeed(item.substr(0, dash));
  if (!first.ok()) {
    return std::move(first).status();
  }
  // Only the first dash splits the item, so "1-2-3" is refused here for its "2-3".
  StatusOr<std::uint32_t> last = ParseSeed(item.substr(dash + 1));
  if (!last.ok()) {
    return std::move(last).status();
  }
  if (*last < *first) {
    return Status::BadInput("the range " + item + " ends below its start");
  }
  return SeedList::Range{*first, *last};
}

std::uint64_t Size(const SeedList::Range& range) {
  // Widened before the arithmetic: 0-4294967295 holds 4294967296 seeds, which would wrap to 0 in
  // 32 bits.
  return std::uint64_t{range.last} - range.first + 1;
}

// Sorted by start, two ranges share a seed exactly when one starts at or
// before the furthest end seen so far; that start is then a repeated seed.
bool FindRepeat(std::vector<SeedList::Range> ranges, std::uint32_t* repeated) {
  // `ranges` is a copy, so the caller's keep the order written.
  std::sort(ranges.begin(), ranges.end(),
            [](const SeedList::Range& a, const SeedList::Range& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first <= ranges[i - 1].last) {
      *repeated = ranges[i].first;
      return true;
    }
    ranges[i].last = std::max(ranges[i].last, ranges[i - 1].last);
  }
  return false;
}

// The comma-separated items of `text`, in the order written, holding at most
// kMaxRuns seeds in all.
StatusOr<std::vector<SeedList::Range>> ParseRanges(const std::string& text) {
  if (text.empty()) {
    return Status::BadInput("the seed list is empty");
  }
  std::vector<SeedList::Range> ranges;
  std::uint64_t count = 0;
  // The `<=` gives a trailing comma its empty item: in "3," the second pass starts at 2, the size,
  // and is refused, while "3" ends the loop with `start` at 2, past its size of 1.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    const std::string item = text.substr(start, end - start);
    if (item.empty()) {
      return Status::BadInput("the seed list '" + text + "' has an empty item");
    }
    StatusOr<SeedList::Range> range = ParseRange(item);
    if (!range.ok()) {
      return std::move(range).status();
    }
    count += Size(*range);
    if (count > SeedList::kMaxRuns) {
      return Status::BadInput("the seed list holds more than " +
                              std::to_string(SeedList::kMaxRuns) + " runs");
    }
    ranges.push_back(*range);
    start = end + 1;
  }
  return ranges;
}

}  // namespace

StatusOr<SeedList> SeedList::Parse(const std::string& text) {
  StatusOr<std::vector<Range>> ranges = ParseRanges(text);
  if (!ranges.ok()) {
    return std::move(ranges).status();
  }
  std::uint32_t repeated = 0;
  if (FindRepeat(*ranges, &repeated)) {
    return Status::BadInput("seed " + std::to_string(repeated) + " is listed twice");
  }
  SeedList list;
  list.text_ = text;
  std::uint64_t place = 0;
  for (const Range& range : *ranges) {
    // For "3,17,40-49" the places are 0, 1 and 2.
    list.by_start_.push_back({range, place});
    place += Size(range);
  }
  std::sort(list.by_start_.begin(), list.by_start_.end(),
            [](const Placed& a, const Placed& b) { return a.range.first < b.range.first; });
  list.ranges_ = *std::move(ranges);
  return list;
}

std::optional<std::size_t> SeedList::IndexOf(unsigned seed) const {
  const auto after = std::upper_bound(
      by_start_.begin(), by_start_.end(), seed,
      [](unsigned value, const Placed& placed) { return value < placed.range.first; });
  if (after == by_start_.begin()) {
    return std::nullopt;
  }
  // The last range starting at or below `seed` is the only one that can hold it, as no two
  // overlap. In "3,17,40-49", 45 finds 40-49 and gives 2 + 5 = 7; 20 finds 17, lies beyond its end
  // and is not listed.
  const Placed& placed = *(after - 1);
  if (seed > placed.range.last) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(placed.first_index + (seed - placed.range.first));
}

SeedPart PartOf(std::uint64_t count, std::uint64_t k, std::uint64_t n) {
  // A part's end is the next one's begin by the same formula, so the parts leave no gap: 10 seeds
  // in 3 parts give [0, 3), [3, 6) and [6, 10).
  return {count * k / n, count * (k + 1) / n};
}

std::uint64_t SeedList::Count() const {
  std::uint64_t count = 0;
  for (const Range& range : ranges_) {
    count += Size(range);
  }
  return count;
}

std::vector<unsigned> SeedList::Expand() const {
  std::vector<unsigned> seeds;
  seeds.reserve(Count());
  for (const Range& range : ranges_) {
    // The counter has 64 bits because a range may end at 4294967295, where a 32-bit one would wrap
    // to 0 and never pass `last`.
    for (std::uint64_t seed = range.first; seed <= range.last; ++seed) {
      seeds.push_back(static_cast<unsigned>(seed));
    }
  }
  return seeds;
}

}  // namespace study
