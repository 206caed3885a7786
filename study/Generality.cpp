#include "Generality.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "Program.h"

namespace {

// As many passes as scoring runs on each list.
constexpr int kPasses = 100;
// Arbitrary but fixed: changing it changes every study's drawn lists.
constexpr std::uint64_t kListSeed = 0x51a7e5eedULL;

int Index(int length) { return length - kMinGeneralityLength; }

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

std::vector<int> MakeLists(int length, int lists_per_length) {
  const int count = ListCount(length, lists_per_length);
  std::vector<int> lists;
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

// The passes of one tree from one list, with working memory that is reused
// from list to list, so that neither a pass nor a new list allocates once
// the buffers have grown to the longest list.
class Trajectory {
 public:
  // Puts the cursor at 0 on a copy of `list`.
  void Start(const int* list, int size) {
    Current.location = 0;
    Current.list.assign(list, list + size);
  }

  bool SortsNaive(const TreeNode* root) {
    bool sorted = false;
    for (int pass = 0; pass < kPasses; ++pass) {
      Program::ReadNode(root, Current);
      sorted = sorted || Ascending(Current.list);
    }
    return sorted;
  }

  // Brent's cycle detection: the state is compared with one saved state,
  // saved anew whenever the passes since the last save reach a power of two,
  // so a cycle is caught within about twice its length once the passes have
  // entered it. The start is saved first; it never counts as sorted, but
  // when it recurs every state of its cycle has been checked after a pass.
  bool Sorts(const TreeNode* root) {
    Save();
    int since_save = 0;
    int next_save = 1;
    for (int pass = 0; pass < kPasses; ++pass) {
      Program::ReadNode(root, Current);
      if (Ascending(Current.list)) {
        return true;
      }
      if (Current.location == Saved.location && Current.list == Saved.list) {
        return false;
      }
      if (++since_save == next_save) {
        Save();
        since_save = 0;
        next_save *= 2;
      }
    }
    return false;
  }

 private:
  // Copies element by element into the saved list's own storage.
  void Save() {
    Saved.location = Current.location;
    Saved.list.assign(Current.list.begin(), Current.list.end());
  }

  State Current;
  State Saved;
};

}  // namespace

bool SortsNaive(const TreeNode* root, const std::vector<int>& list) {
  Trajectory trajectory;
  trajectory.Start(list.data(), static_cast<int>(list.size()));
  return trajectory.SortsNaive(root);
}

bool Sorts(const TreeNode* root, const std::vector<int>& list) {
  Trajectory trajectory;
  trajectory.Start(list.data(), static_cast<int>(list.size()));
  return trajectory.Sorts(root);
}

GeneralitySuite::GeneralitySuite(int lists_per_length) : ListsPerLengthValue(lists_per_length) {
  if (lists_per_length < 0 || lists_per_length > kMaxGeneralityLists) {
    throw std::invalid_argument("a generality suite holds 0 to " +
                                std::to_string(kMaxGeneralityLists) +
                                " lists of each length, not " + std::to_string(lists_per_length));
  }
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    Lists[Index(length)] = MakeLists(length, lists_per_length);
  }
}

GeneralityCounts GeneralitySuite::Totals() const {
  GeneralityCounts totals{};
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    totals[Index(length)] = ListCount(length, ListsPerLengthValue);
  }
  return totals;
}

std::vector<int> GeneralitySuite::List(int length, int index) const {
  const auto first = Lists[Index(length)].begin() + static_cast<std::ptrdiff_t>(index) * length;
  return {first, first + length};
}

GeneralityCounts GeneralitySuite::Measure(const TreeNode* root) const {
  GeneralityCounts counts{};
  Trajectory trajectory;
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    const std::vector<int>& lists = Lists[Index(length)];
    for (std::size_t first = 0; first < lists.size(); first += length) {
      trajectory.Start(lists.data() + first, length);
      counts[Index(length)] += trajectory.Sorts(root) ? 1 : 0;
    }
  }
  return counts;
}

GeneralityCache::GeneralityCache(const GeneralitySuite& suite)
    : Suite(suite), Oldest(0), MeasurementCount(0) {
  Entries.reserve(kCapacity);
}

GeneralityCounts GeneralityCache::Measure(const std::string& key, const TreeNode* root) {
  for (const Entry& entry : Entries) {
    if (entry.Key == key) {
      return entry.Counts;
    }
  }
  const GeneralityCounts counts = Suite.Measure(root);
  ++MeasurementCount;
  Entry measured{key, counts};
  if (static_cast<int>(Entries.size()) < kCapacity) {
    Entries.push_back(std::move(measured));
  } else {
    Entries[Oldest] = std::move(measured);
    Oldest = (Oldest + 1) % kCapacity;
  }
  return counts;
}
