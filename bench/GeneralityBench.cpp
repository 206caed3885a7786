// Benchmarks of the generality measure: building the test lists, the naive
// and the early-stopping check on best programs of real runs, and a whole
// measurement of one tree.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Generality.h"
#include "Program.h"
#include "Run.h"

namespace {

constexpr int kPopulationSize = 600;
constexpr int kGenerations = 20;
constexpr int kLists = 1000;
constexpr int kCheckedLength = 9;

const GeneralitySuite& Suite() {
  static const GeneralitySuite suite(kLists);
  return suite;
}

// True when some pass leaves `list` ascending but the 100th does not.
bool SortsOnlyInPassing(const TreeNode* root, const std::vector<int>& list) {
  State state(0, list);
  bool sorted = false;
  for (int pass = 0; pass < 100; ++pass) {
    Program::ReadNode(root, state);
    sorted = sorted || std::is_sorted(state.list.begin(), state.list.end());
  }
  return sorted && !std::is_sorted(state.list.begin(), state.list.end());
}

bool SortsSomeListOnlyInPassing(const TreeNode* root) {
  for (int i = 0; i < kLists; ++i) {
    if (SortsOnlyInPassing(root, Suite().List(kCheckedLength, i))) {
      return true;
    }
  }
  return false;
}

bool SortsEveryTrainingList(const TreeNode* root) {
  const GeneralityCounts counts = Suite().Measure(root);
  const GeneralityCounts totals = Suite().Totals();
  for (int length = 5; length <= 9; ++length) {
    if (counts[length - kMinGeneralityLength] != totals[length - kMinGeneralityLength]) {
      return false;
    }
  }
  return true;
}

enum Kind { kSorter, kNonSorter, kTransient };

// Best programs of seeded runs: the first best that sorts every test list of
// lengths 5 to 9, the initial best of the first run, and the first bred best
// that sorts a list of length 9 only on its way to another order.
struct BestPrograms {
  std::unique_ptr<TreeNode> Trees[3];

  BestPrograms() {
    for (unsigned seed = 1; Trees[kSorter] == nullptr || Trees[kTransient] == nullptr; ++seed) {
      RunEvolution(seed, kPopulationSize, kGenerations,
                   [this](int generation, int, const Program& best) {
                     const TreeNode* root = best.GetRoot();
                     Keep(kNonSorter, generation == 0, root);
                     Keep(kSorter, SortsEveryTrainingList(root), root);
                     Keep(kTransient, generation > 0 && SortsSomeListOnlyInPassing(root), root);
                   });
    }
  }

  void Keep(Kind kind, bool fits, const TreeNode* root) {
    if (Trees[kind] == nullptr && fits) {
      Trees[kind] = std::make_unique<TreeNode>(*root);
    }
  }
};

const TreeNode* Best(const benchmark::State& state) {
  static const BestPrograms programs;
  return programs.Trees[state.range(0)].get();
}

void BM_BuildSuite(benchmark::State& state) {
  for (auto _ : state) {
    const GeneralitySuite suite(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(&suite);
  }
}
BENCHMARK(BM_BuildSuite)->Arg(kLists)->Arg(kMaxGeneralityLists)->Unit(benchmark::kMillisecond);

// One iteration checks the 1000 test lists of length 9.
template <bool (*Check)(const TreeNode*, const std::vector<int>&)>
void BM_Check(benchmark::State& state) {
  const TreeNode* root = Best(state);
  std::vector<std::vector<int>> lists;
  lists.reserve(kLists);
  for (int i = 0; i < kLists; ++i) {
    lists.push_back(Suite().List(kCheckedLength, i));
  }
  int sorted = 0;
  for (auto _ : state) {
    sorted = 0;
    for (const std::vector<int>& list : lists) {
      sorted += Check(root, list) ? 1 : 0;
    }
    benchmark::DoNotOptimize(sorted);
  }
  state.counters["sorted"] = sorted;
}
BENCHMARK_TEMPLATE(BM_Check, SortsNaive)
    ->ArgName("sorter|non-sorter|transient")
    ->DenseRange(kSorter, kTransient)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Check, Sorts)
    ->ArgName("sorter|non-sorter|transient")
    ->DenseRange(kSorter, kTransient)
    ->Unit(benchmark::kMicrosecond);

// All 6,872 test lists of lengths 2 to 12 at N = 1000.
void BM_Measure(benchmark::State& state) {
  const TreeNode* root = Best(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Suite().Measure(root));
  }
}
BENCHMARK(BM_Measure)
    ->ArgName("sorter|non-sorter|transient")
    ->DenseRange(kSorter, kTransient)
    ->Unit(benchmark::kMillisecond);

// The same lists through the naive check: what the measurement would cost
// without stopping early.
void BM_MeasureNaive(benchmark::State& state) {
  const TreeNode* root = Best(state);
  const GeneralityCounts totals = Suite().Totals();
  std::vector<std::vector<int>> lists;
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    for (int i = 0; i < totals[length - kMinGeneralityLength]; ++i) {
      lists.push_back(Suite().List(length, i));
    }
  }
  for (auto _ : state) {
    int sorted = 0;
    for (const std::vector<int>& list : lists) {
      sorted += SortsNaive(root, list) ? 1 : 0;
    }
    benchmark::DoNotOptimize(sorted);
  }
}
BENCHMARK(BM_MeasureNaive)
    ->ArgName("sorter|non-sorter|transient")
    ->DenseRange(kSorter, kTransient)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
