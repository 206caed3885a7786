#include "record/Generality.h"

#include <algorithm>
#include <cstdint>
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

// Sorting a list within the passes is scoring 0 on it, so the check is the
// engine's fast scoring, which stops at the first sorted pass and once a
// state recurs.
bool CompiledSorts(const CompiledTree& tree, const unsigned char* list, int size, int passes) {
  return ScoreList(tree, TestList(list, size), passes).least_disorder == 0;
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
  return ScoreList(*tree_, TestList(list), passes).least_disorder == 0;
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
          CompiledSorts(tree, lists.data() + first, length, passes) ? 1 : 0;
    }
  }
  return counts;
}

GeneralityCache::GeneralityCache(const GeneralitySuite& suite)
    : GeneralityCache(suite, kPassesPerList) {}

GeneralityCache::GeneralityCache(const GeneralitySuite& suite, int passes)
    : suite_(suite), passes_(passes), oldest_(0), measurement_count_(0) {
  entries_.reserve(kCapacity);
}

GeneralityCounts GeneralityCache::Measure(const TreeNode* root) {
  std::string key = PassCodes(root);
  for (const Entry& entry : entries_) {
    if (entry.key == key) {
      return entry.counts;
    }
  }
  const GeneralityCounts counts = suite_.Measure(CompiledTree(key), passes_);
  ++measurement_count_;
  Entry measured{std::move(key), counts};
  if (static_cast<int>(entries_.size()) < kCapacity) {
    entries_.push_back(std::move(measured));
  } else {
    entries_[oldest_] = std::move(measured);
    oldest_ = (oldest_ + 1) % kCapacity;
  }
  return counts;
}

}  // namespace study
