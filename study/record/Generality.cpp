#include "record/Generality.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>

#include "Evolution.h"
#include "Program.h"
#include "Scoring.h"

namespace study {

namespace {

// Arbitrary but fixed: changing it changes every study's drawn lists.
constexpr std::uint64_t kListSeed = 0x51a7e5eedULL;

long long Factorial(int n) {
  long long product = 1;
  for (int i = 2; i <= n; ++i) {
    product *= i;
  }
  return product;
}

int ListCount(int length, int lists_per_length) {
  return static_cast<int>(std::min<long long>(Factorial(length), lists_per_length));
}

bool Ascending(const std::vector<int>& list) { return std::is_sorted(list.begin(), list.end()); }

// A uniform value below `bound`. The draws below 2^64 mod `bound` are
// rejected, so that every remainder is left with the same number of draws;
// the standard distributions are avoided because their results differ
// between standard libraries.
std::uint64_t UniformBelow(std::mt19937_64& engine, std::uint64_t bound) {
  const std::uint64_t rejected = (0 - bound) % bound;
  for (;;) {
    const std::uint64_t draw = engine();
    if (draw >= rejected) {
      return draw % bound;
    }
  }
}

// Fisher-Yates: every arrangement of `list` is equally likely.
void Shuffle(std::vector<int>& list, std::mt19937_64& engine) {
  for (std::size_t i = list.size() - 1; i > 0; --i) {
    std::swap(list[i], list[UniformBelow(engine, i + 1)]);
  }
}

std::vector<unsigned char> MakeLists(int length, int lists_per_length) {
  const int count = ListCount(length, lists_per_length);
  std::vector<unsigned char> lists;
  lists.reserve(static_cast<std::size_t>(count) * length);
  std::vector<int> list(length);
  std::iota(list.begin(), list.end(), 0);
  if (count == Factorial(length)) {
    do {
      lists.insert(lists.end(), list.begin(), list.end());
    } while (std::next_permutation(list.begin(), list.end()));
    return lists;
  }
  std::mt19937_64 engine(kListSeed + length);
  for (int i = 0; i < count; ++i) {
    std::iota(list.begin(), list.end(), 0);
    Shuffle(list, engine);
    lists.insert(lists.end(), list.begin(), list.end());
  }
  return lists;
}

// The state a pass leaves, which the next pass depends on alone: the list,
// padded with zeros to kMaxScoredLength bytes, and the cursor.
struct StateWords {
  std::uint64_t low;  // the first 8 bytes of the list
  std::uint64_t high;
  int cursor;

  bool operator==(const StateWords& other) const {
    return low == other.low && high == other.high && cursor == other.cursor;
  }
};

static_assert(kMaxScoredLength == 2 * sizeof(std::uint64_t), "a list is two words");

StateWords ReadState(const unsigned char* elements, int cursor) {
  StateWords state{0, 0, cursor};
  std::memcpy(&state.low, elements, sizeof state.low);
  std::memcpy(&state.high, elements + sizeof state.low, sizeof state.high);
  return state;
}

// Sorting a list within the passes is what a score of 0 on it means. The
// lists are permutations of 0 to n - 1, so the sorted list is known before
// any pass and each pass's result is compared with it as two words, where
// scoring keeps the disorder up to date through every swap. The passes stop
// at the first sorted one, and with false once a state recurs (Brent's
// cycle check, as scoring makes it): every state that follows has been seen.
bool SortedWithin(const CompiledTree& tree, const unsigned char* list, int size, int passes) {
  unsigned char elements[kMaxScoredLength] = {};
  std::copy(list, list + size, elements);
  unsigned char ascending[kMaxScoredLength] = {};
  std::iota(ascending, ascending + size, 0);
  const StateWords sorted = ReadState(ascending, 0);
  StateWords saved = ReadState(elements, 0);
  int since_save = 0;
  int next_save = 1;
  int cursor = 0;
  for (int pass = 1;; ++pass) {
    cursor = tree.Pass(elements, size, cursor);
    const StateWords state = ReadState(elements, cursor);
    if (state.low == sorted.low && state.high == sorted.high) {
      return true;
    }
    if (pass == passes || state == saved) {
      return false;
    }
    if (++since_save == next_save) {
      saved = state;
      since_save = 0;
      next_save *= 2;
    }
  }
}

bool SortedWithin(const CompiledTree& tree, const std::vector<int>& list, int passes) {
  unsigned char elements[kMaxScoredLength] = {};
  std::copy(list.begin(), list.end(), elements);
  return SortedWithin(tree, elements, static_cast<int>(list.size()), passes);
}

}  // namespace

GeneralityCounts GeneralityTotals(int lists_per_length) {
  GeneralityCounts totals{};
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    totals[GeneralityIndex(length)] = ListCount(length, lists_per_length);
  }
  return totals;
}

bool SortsNaive(const TreeNode* root, const std::vector<int>& list) {
  return SortsNaive(root, list, kPassesPerList);
}

bool SortsNaive(const TreeNode* root, const std::vector<int>& list, int passes) {
  State state(0, list);
  bool sorted = false;
  for (int pass = 0; pass < passes; ++pass) {
    Program::ReadNode(root, state);
    sorted = sorted || Ascending(state.list);
  }
  return sorted;
}

bool Sorts(const TreeNode* root, const std::vector<int>& list) {
  return SortCheck(root).Sorts(list);
}

bool Sorts(const TreeNode* root, const std::vector<int>& list, int passes) {
  return SortCheck(root).Sorts(list, passes);
}

SortCheck::SortCheck(const TreeNode* root) : tree_(std::make_unique<const CompiledTree>(root)) {}

SortCheck::~SortCheck() = default;

bool SortCheck::Sorts(const std::vector<int>& list) const { return Sorts(list, kPassesPerList); }

bool SortCheck::Sorts(const std::vector<int>& list, int passes) const {
  return SortedWithin(*tree_, list, passes);
}

GeneralitySuite::GeneralitySuite(int lists_per_length) : lists_per_length_(lists_per_length) {
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    lists_[GeneralityIndex(length)] = MakeLists(length, lists_per_length);
  }
}

GeneralityCounts GeneralitySuite::Totals() const { return GeneralityTotals(lists_per_length_); }

std::vector<int> GeneralitySuite::List(int length, int index) const {
  const auto first =
      lists_[GeneralityIndex(length)].begin() + static_cast<std::ptrdiff_t>(index) * length;
  return {first, first + length};
}

GeneralityCounts GeneralitySuite::Measure(const TreeNode* root) const {
  return Measure(root, kPassesPerList);
}

GeneralityCounts GeneralitySuite::Measure(const TreeNode* root, int passes) const {
  return Measure(CompiledTree(root), passes);
}

GeneralityCounts GeneralitySuite::Measure(const std::vector<Nodes>& kinds) const {
  return Measure(kinds, kPassesPerList);
}

GeneralityCounts GeneralitySuite::Measure(const std::vector<Nodes>& kinds, int passes) const {
  return Measure(CompiledTree(kinds), passes);
}

GeneralityCounts GeneralitySuite::Measure(const CompiledTree& tree, int passes) const {
  GeneralityCounts counts{};
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    const std::vector<unsigned char>& lists = lists_[GeneralityIndex(length)];
    for (std::size_t first = 0; first < lists.size(); first += length) {
      counts[GeneralityIndex(length)] +=
          SortedWithin(tree, lists.data() + first, length, passes) ? 1 : 0;
    }
  }
  return counts;
}

GeneralityCache::GeneralityCache(const GeneralitySuite& suite)
    : GeneralityCache(suite, kDefaultCapacity) {}

GeneralityCache::GeneralityCache(const GeneralitySuite& suite, std::size_t capacity)
    : suite_(suite), capacity_(capacity) {}

GeneralityCounts GeneralityCache::Measure(const TreeNode* root) {
  return Measure(root, kPassesPerList);
}

namespace {

std::string CacheKey(int passes, const std::string& pass_codes) {
  return std::to_string(passes) + ' ' + pass_codes;
}

// About what a node of the map and the order's pointer to it take beside
// the key, so that short keys are bounded too.
constexpr std::size_t kEntryOverhead = 128;

}  // namespace

std::size_t GeneralityCache::EntryCost(int passes, const std::string& pass_codes) {
  return CacheKey(passes, pass_codes).size() + kEntryOverhead;
}

GeneralityCounts GeneralityCache::Measure(const TreeNode* root, int passes) {
  const std::string codes = PassCodes(root);
  std::string key = CacheKey(passes, codes);
  if (const auto found = entries_.find(key); found != entries_.end()) {
    return found->second;
  }
  const GeneralityCounts counts = suite_.Measure(CompiledTree(codes), passes);
  ++measurement_count_;
  const std::size_t cost = key.size() + kEntryOverhead;
  if (cost > capacity_) {
    return counts;
  }
  held_ += cost;
  while (held_ > capacity_) {
    const std::string oldest = *order_.front();
    order_.pop_front();
    held_ -= oldest.size() + kEntryOverhead;
    entries_.erase(oldest);
  }
  const auto added = entries_.emplace(std::move(key), counts).first;
  order_.push_back(&added->first);
  return counts;
}

}  // namespace study
