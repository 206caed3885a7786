#include "record/Generality.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// The lists of one length that a tree sorts, many at once: sixteen lists
// take the tree's passes side by side, a byte each in one vector per place,
// and every step runs for the lanes whose pass reaches it, under a mask. A
// lane keeps its list as seen from its cursor, so a test reads the same
// places of every lane and a move turns a lane's list by one place. Each
// pass thus takes every step any lane takes, so large trees are left to the
// one-list check (kMaxLaneSteps); the rest are measured in about a quarter
// of its time, since no branch depends on a list.
constexpr int kLanes = 16;
constexpr std::size_t kMaxLaneSteps = 256;
// The lanes run their first passes without the cycle check, which costs
// more than stopping early saves within the default passes; past them a
// tree caught in a cycle would run every pass of a large --passes.
constexpr int kUncheckedPasses = 128;
using LaneBytes = unsigned char __attribute__((vector_size(kLanes)));

LaneBytes Select(LaneBytes mask, LaneBytes taken, LaneBytes kept) {
  return (mask & taken) | (~mask & kept);
}

std::uint64_t JoinedHalves(LaneBytes mask, bool all) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return all ? halves[0] & halves[1] : halves[0] | halves[1];
}

bool AnyLane(LaneBytes mask) { return JoinedHalves(mask, false) != 0; }
bool EveryLane(LaneBytes mask) { return JoinedHalves(mask, true) == ~std::uint64_t{0}; }

// Up to kLanes lists of `Length` elements in their passes. Place i of a
// lane holds the element i places right of the lane's cursor, wrapping.
// REQUIRES: 2 <= Length <= kMaxGeneralityLength.
template <int Length>
class Lanes {
 public:
  // Lanes past `count` repeat the last list, so that they finish with it.
  // REQUIRES: 1 <= `count` <= kLanes.
  Lanes(const unsigned char* lists, int count) {
    for (int place = 0; place < Length; ++place) {
      for (int lane = 0; lane < kLanes; ++lane) {
        at_[place][lane] = lists[std::min(lane, count - 1) * Length + place];
      }
    }
  }

  // One pass of `tree` in every lane. `reached` holds a mask per step, all
  // empty, and is left so. REQUIRES: `reached` has tree.StepCount() masks.
  void Pass(const CompiledTree& tree, std::vector<LaneBytes>& reached) {
    const std::vector<CompiledTree::Step>& steps = tree.Steps();
    reached[static_cast<std::size_t>(tree.Entry())] = ~LaneBytes{};
    for (int index = tree.Entry(); index >= 0; --index) {
      LaneBytes& at_step = reached[static_cast<std::size_t>(index)];
      const LaneBytes mask = at_step;
      if (!AnyLane(mask)) {
        continue;
      }
      at_step = LaneBytes{};
      const CompiledTree::Step& step = steps[static_cast<std::size_t>(index)];
      if (IsInner(step.kind)) {
        const LaneBytes holds = Test(step.kind);
        Reach(reached, step.first, mask & holds);
        Reach(reached, step.second, mask & ~holds);
        continue;
      }
      Leaf(step.kind, mask);
      Reach(reached, step.first, mask);
    }
  }

  // The lanes whose list is ascending: read from the cursor it is the
  // ascending list turned, starting at the cursor's own position.
  LaneBytes Ascending() const {
    auto ascending = static_cast<LaneBytes>(at_[0] == cursor_);
    for (int place = 1; place < Length; ++place) {
      const LaneBytes step = at_[place] - at_[place - 1];
      ascending &= static_cast<LaneBytes>(step == 1) |
                   static_cast<LaneBytes>(step == static_cast<unsigned char>(1 - Length));
    }
    return ascending;
  }

  // The lanes whose state, the list and the cursor, is the one they hold
  // in `other`.
  LaneBytes SameState(const Lanes& other) const {
    auto same = static_cast<LaneBytes>(cursor_ == other.cursor_);
    for (int place = 0; place < Length; ++place) {
      same &= static_cast<LaneBytes>(at_[place] == other.at_[place]);
    }
    return same;
  }

 private:
  static constexpr unsigned char kLast = Length - 1;

  static void Reach(std::vector<LaneBytes>& reached, int next, LaneBytes mask) {
    if (next != CompiledTree::kEnd) {
      reached[static_cast<std::size_t>(next)] |= mask;
    }
  }

  LaneBytes Test(Nodes kind) const {
    switch (kind) {
      case IBR:
        return static_cast<LaneBytes>(at_[1] > at_[0]);
      case IBL:
        return static_cast<LaneBytes>(at_[Length - 1] > at_[0]);
      default:
        return static_cast<LaneBytes>(cursor_ == kLast);
    }
  }

  void Leaf(Nodes kind, LaneBytes mask) {
    switch (kind) {
      case SR: {
        const LaneBytes here = at_[0];
        at_[0] = Select(mask, at_[1], here);
        at_[1] = Select(mask, here, at_[1]);
        return;
      }
      case MR: {
        const LaneBytes here = at_[0];
        for (int place = 0; place + 1 < Length; ++place) {
          at_[place] = Select(mask, at_[place + 1], at_[place]);
        }
        at_[Length - 1] = Select(mask, here, at_[Length - 1]);
        const auto last = static_cast<LaneBytes>(cursor_ == kLast);
        cursor_ = Select(mask, Select(last, LaneBytes{}, cursor_ + 1), cursor_);
        return;
      }
      default: {
        const LaneBytes left = at_[Length - 1];
        for (int place = Length - 1; place > 0; --place) {
          at_[place] = Select(mask, at_[place - 1], at_[place]);
        }
        at_[0] = Select(mask, left, at_[0]);
        const auto first = static_cast<LaneBytes>(cursor_ == 0);
        cursor_ = Select(mask, Select(first, LaneBytes{} + kLast, cursor_ - 1), cursor_);
        return;
      }
    }
  }

  LaneBytes at_[Length];
  LaneBytes cursor_{};
};

// The lanes of `lanes` sorted within `passes` more passes, given those
// already `sorted`, with the one-list check's cycle check for every lane at
// once, since the lanes take their passes together: a lane whose state
// recurs unsorted is done, every state that follows having been seen.
template <int Length>
LaneBytes SortedInCheckedPasses(const CompiledTree& tree, int passes, LaneBytes sorted,
                                Lanes<Length> lanes, std::vector<LaneBytes>& reached) {
  Lanes<Length> saved = lanes;
  int since_save = 0;
  int next_save = 1;
  LaneBytes done = sorted;
  for (int pass = 0; pass < passes && !EveryLane(done); ++pass) {
    lanes.Pass(tree, reached);
    sorted |= lanes.Ascending() & ~done;
    done |= sorted | lanes.SameState(saved);
    if (++since_save == next_save) {
      saved = lanes;
      since_save = 0;
      next_save *= 2;
    }
  }
  return sorted;
}

template <int Length>
int CountSortedInLanes(const CompiledTree& tree, const unsigned char* lists, int count,
                       int passes) {
  std::vector<LaneBytes> reached(tree.StepCount());
  int sorted_lists = 0;
  for (int first = 0; first < count; first += kLanes) {
    const int used = std::min(kLanes, count - first);
    Lanes<Length> lanes(lists + static_cast<std::ptrdiff_t>(first) * Length, used);
    LaneBytes sorted{};
    const int unchecked = std::min(passes, kUncheckedPasses);
    for (int pass = 0; pass < unchecked && !EveryLane(sorted); ++pass) {
      lanes.Pass(tree, reached);
      sorted |= lanes.Ascending();
    }
    if (passes > unchecked && !EveryLane(sorted)) {
      sorted = SortedInCheckedPasses(tree, passes - unchecked, sorted, lanes, reached);
    }
    for (int lane = 0; lane < used; ++lane) {
      sorted_lists += sorted[lane] != 0 ? 1 : 0;
    }
  }
  return sorted_lists;
}

using LaneCount = int (*)(const CompiledTree&, const unsigned char*, int, int);

template <std::size_t... Index>
constexpr std::array<LaneCount, kGeneralityLengths> MakeLaneCounts(std::index_sequence<Index...>) {
  return {&CountSortedInLanes<kMinGeneralityLength + static_cast<int>(Index)>...};
}

// The lists of `length` at `lists` that `tree` sorts within `passes`.
int CountSorted(const CompiledTree& tree, const std::vector<unsigned char>& lists, int length,
                int passes) {
  const int count = static_cast<int>(lists.size()) / length;
  if (tree.StepCount() <= kMaxLaneSteps) {
    static constexpr std::array<LaneCount, kGeneralityLengths> kLaneCounts =
        MakeLaneCounts(std::make_index_sequence<kGeneralityLengths>());
    return kLaneCounts[GeneralityIndex(length)](tree, lists.data(), count, passes);
  }
  int sorted_lists = 0;
  for (std::size_t first = 0; first < lists.size(); first += static_cast<std::size_t>(length)) {
    sorted_lists += SortedWithin(tree, lists.data() + first, length, passes) ? 1 : 0;
  }
  return sorted_lists;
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
    counts[GeneralityIndex(length)] =
        CountSorted(tree, lists_[GeneralityIndex(length)], length, passes);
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

// What an entry under `key` costs of the capacity: the key, and about what
// a node of the map and the order's pointer to it take beside it, so that
// short keys are bounded too.
std::size_t KeyCost(const std::string& key) {
  constexpr std::size_t kEntryOverhead = 128;
  return key.size() + kEntryOverhead;
}

}  // namespace

std::size_t GeneralityCache::EntryCost(int passes, const std::string& pass_codes) {
  return KeyCost(CacheKey(passes, pass_codes));
}

GeneralityCounts GeneralityCache::Measure(const TreeNode* root, int passes) {
  const std::string codes = PassCodes(root);
  std::string key = CacheKey(passes, codes);
  if (const auto found = entries_.find(key); found != entries_.end()) {
    return found->second;
  }
  const GeneralityCounts counts = suite_.Measure(CompiledTree(codes), passes);
  ++measurement_count_;
  const std::size_t cost = KeyCost(key);
  if (cost > capacity_) {
    return counts;
  }
  held_ += cost;
  while (held_ > capacity_) {
    const std::string oldest = *order_.front();
    order_.pop_front();
    held_ -= KeyCost(oldest);
    entries_.erase(oldest);
  }
  const auto added = entries_.emplace(std::move(key), counts).first;
  order_.push_back(&added->first);
  return counts;
}

}  // namespace study
