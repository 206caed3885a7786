/*
 * Turns the text of a seed list into checked ranges and answers questions about them. Parse reads
 * the items as written, refuses too many seeds or a repeated one, and then keeps two views:
 * `ranges_` in the written order for counting and expanding, and `by_start_` sorted for looking a
 * seed up. PartOf works on places alone, not on seeds.
 */
#include "app/SeedList.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <utility>

namespace study {

namespace {

bool ParseSeed(const std::string& text, std::uint32_t* seed, std::string* error) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    *error = "malformed seed '" + text + "' in the seed list";
    return false;
  }
  std::uint64_t value = 0;
  for (const char digit : text) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    // Tested after every digit, so `value` is at most 4294967295 before the next step and the
    // 64-bit product cannot overflow, however long the text.
    if (value > SeedList::kMaxSeed) {
      *error = "seed " + text + " is outside 0 to 4294967295";
      return false;
    }
  }
  *seed = static_cast<std::uint32_t>(value);
  return true;
}

bool ParseRange(const std::string& item, SeedList::Range* range, std::string* error) {
  const std::size_t dash = item.find('-');
  if (dash == std::string::npos) {
    if (!ParseSeed(item, &range->first, error)) {
      return false;
    }
    range->last = range->first;
    return true;
  }
  // A side left empty ("-1", "3-") is named by the whole item, as written.
  if (dash == 0 || dash + 1 == item.size()) {
    // The item still holds its dash, so this call always fails and serves only to set the error.
    return ParseSeed(item, &range->first, error);
  }
  if (!ParseSeed(item.substr(0, dash), &range->first, error) ||
      !ParseSeed(item.substr(dash + 1), &range->last, error)) {
    return false;
  }
  if (range->last < range->first) {
    *error = "the range " + item + " ends below its start";
    return false;
  }
  return true;
}

std::uint64_t Size(const SeedList::Range& range) {
  // Widened first, since the full range 0-4294967295 holds 4294967296 seeds, one more than 32 bits
  // can hold.
  return std::uint64_t{range.last} - range.first + 1;
}

// Sorted by start, two ranges share a seed exactly when one starts at or
// before the furthest end seen so far; that start is then a repeated seed.
bool FindRepeat(std::vector<SeedList::Range> ranges, std::uint32_t* repeated) {
  // Sorts its own copy, so the caller's order survives. For "5,1-9", the range 1-9 comes first,
  // and 5 <= 9 reports seed 5.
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
bool ParseRanges(const std::string& text, std::vector<SeedList::Range>* ranges,
                 std::string* error) {
  if (text.empty()) {
    *error = "the seed list is empty";
    return false;
  }
  std::uint64_t count = 0;
  // The `<=` lets a trailing comma be seen: for "3," `start` becomes 2, the size, and the empty
  // item is refused.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    const std::string item = text.substr(start, end - start);
    if (item.empty()) {
      *error = "the seed list '" + text + "' has an empty item";
      return false;
    }
    SeedList::Range range{};
    if (!ParseRange(item, &range, error)) {
      return false;
    }
    count += Size(range);
    if (count > SeedList::kMaxRuns) {
      *error = "the seed list holds more than " + std::to_string(SeedList::kMaxRuns) + " runs";
      return false;
    }
    ranges->push_back(range);
    start = end + 1;
  }
  return true;
}

}  // namespace

bool SeedList::Parse(const std::string& text, SeedList* list, std::string* error) {
  std::vector<Range> ranges;
  if (!ParseRanges(text, &ranges, error)) {
    return false;
  }
  std::uint32_t repeated = 0;
  if (FindRepeat(ranges, &repeated)) {
    *error = "seed " + std::to_string(repeated) + " is listed twice";
    return false;
  }
  // All checks are done, so `*list` changes only from here on.
  list->text_ = text;
  list->by_start_.clear();
  std::uint64_t place = 0;
  for (const Range& range : ranges) {
    list->by_start_.push_back({range, place});
    place += Size(range);
  }
  std::sort(list->by_start_.begin(), list->by_start_.end(),
            [](const Placed& a, const Placed& b) { return a.range.first < b.range.first; });
  list->ranges_ = std::move(ranges);
  return true;
}

std::optional<std::size_t> SeedList::IndexOf(unsigned seed) const {
  const auto after = std::upper_bound(
      by_start_.begin(), by_start_.end(), seed,
      [](unsigned value, const Placed& placed) { return value < placed.range.first; });
  if (after == by_start_.begin()) {
    return std::nullopt;
  }
  // The ranges do not overlap, so only the last one starting at or below `seed` can hold it. In
  // "40-49,3" the ranges have first places 0 and 10: seed 45 gives 0 + 5 = 5, while 20 lands on
  // the range of 3, is past its end and has no place.
  const Placed& placed = *(after - 1);
  if (seed > placed.range.last) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(placed.first_index + (seed - placed.range.first));
}

SeedPart PartOf(std::uint64_t count, std::uint64_t k, std::uint64_t n) {
  // Part k ends where part k + 1 begins, so no seed is lost or shared: 10 seeds in 3 parts give
  // [0, 3), [3, 6) and [6, 10).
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
    // The counter has 64 bits because a 32-bit one would wrap to 0 after 4294967295 and never end
    // the loop.
    for (std::uint64_t seed = range.first; seed <= range.last; ++seed) {
      seeds.push_back(static_cast<unsigned>(seed));
    }
  }
  return seeds;
}

}  // namespace study
