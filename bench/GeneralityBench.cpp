// Benchmarks of the generality measure: building the test lists, the naive
// and the early-stopping check on best programs of real runs, a whole
// measurement of one tree, and the measurements a study's worker makes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Program.h"
#include "Run.h"
#include "record/Generality.h"

namespace study {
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

// The program that the benchmark's argument names, which its label shows.
const TreeNode* Best(benchmark::State& state) {
  static const BestPrograms programs;
  static const char* const kLabels[] = {"sorter", "non-sorter", "transient"};
  state.SetLabel(kLabels[state.range(0)]);
  return programs.Trees[state.range(0)].get();
}

void OverBestPrograms(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("program")->DenseRange(kSorter, kTransient);
}

void BM_BuildSuite(benchmark::State& state) {
  for (auto _ : state) {
    const GeneralitySuite suite(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(&suite);
  }
}
BENCHMARK(BM_BuildSuite)->Arg(kLists)->Arg(kMaxGeneralityLists)->Unit(benchmark::kMillisecond);

// The suite's lists of lengths `first` to `last`.
std::vector<std::vector<int>> Lists(int first, int last) {
  std::vector<std::vector<int>> lists;
  for (int length = first; length <= last; ++length) {
    for (int i = 0; i < Suite().Totals()[length - kMinGeneralityLength]; ++i) {
      lists.push_back(Suite().List(length, i));
    }
  }
  return lists;
}

// One iteration checks every list of `lists` with `check`.
template <typename Check>
void RunChecks(benchmark::State& state, const std::vector<std::vector<int>>& lists,
               const Check& check) {
  int sorted = 0;
  for (auto _ : state) {
    sorted = 0;
    for (const std::vector<int>& list : lists) {
      sorted += check(list) ? 1 : 0;
    }
    benchmark::DoNotOptimize(sorted);
  }
  state.counters["sorted"] = sorted;
}

void BM_SortsNaive(benchmark::State& state) {
  const TreeNode* root = Best(state);
  RunChecks(state, Lists(kCheckedLength, kCheckedLength),
            [root](const std::vector<int>& list) { return SortsNaive(root, list); });
}
BENCHMARK(BM_SortsNaive)->Apply(OverBestPrograms)->Unit(benchmark::kMicrosecond);

// The tree prepared once, as a measurement does.
void BM_SortCheck(benchmark::State& state) {
  const SortCheck check(Best(state));
  RunChecks(state, Lists(kCheckedLength, kCheckedLength),
            [&check](const std::vector<int>& list) { return check.Sorts(list); });
}
BENCHMARK(BM_SortCheck)->Apply(OverBestPrograms)->Unit(benchmark::kMicrosecond);

// The tree prepared for every list.
void BM_Sorts(benchmark::State& state) {
  const TreeNode* root = Best(state);
  RunChecks(state, Lists(kCheckedLength, kCheckedLength),
            [root](const std::vector<int>& list) { return Sorts(root, list); });
}
BENCHMARK(BM_Sorts)->Apply(OverBestPrograms)->Unit(benchmark::kMicrosecond);

// All 6,872 test lists of lengths 2 to 12 at N = 1000.
void BM_Measure(benchmark::State& state) {
  const TreeNode* root = Best(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Suite().Measure(root));
  }
}
BENCHMARK(BM_Measure)->Apply(OverBestPrograms)->Unit(benchmark::kMillisecond);

// The same within more passes (argument 1), as a study with a large
// --passes measures: what a tree caught in a cycle costs there.
void BM_MeasureWithinPasses(benchmark::State& state) {
  const TreeNode* root = Best(state);
  const int passes = static_cast<int>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Suite().Measure(root, passes));
  }
}
BENCHMARK(BM_MeasureWithinPasses)
    ->ArgNames({"program", "passes"})
    ->ArgsProduct({{kSorter, kNonSorter, kTransient}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond);

// The same lists through the naive check: what the measurement would cost
// without stopping early.
void BM_MeasureNaive(benchmark::State& state) {
  const TreeNode* root = Best(state);
  RunChecks(state, Lists(kMinGeneralityLength, kMaxGeneralityLength),
            [root](const std::vector<int>& list) { return SortsNaive(root, list); });
}
BENCHMARK(BM_MeasureNaive)->Apply(OverBestPrograms)->Unit(benchmark::kMillisecond);

// The best program of every generation of the default runs of seeds 1 to
// 100, run by run: what a study of those seeds with one worker measures.
const std::vector<std::vector<std::unique_ptr<TreeNode>>>& StudyBests() {
  static const std::vector<std::vector<std::unique_ptr<TreeNode>>> runs = [] {
    std::vector<std::vector<std::unique_ptr<TreeNode>>> made;
    for (unsigned seed = 1; seed <= 100; ++seed) {
      made.emplace_back();
      RunEvolution(seed, kPopulationSize, kGenerations, [&made](int, int, const Program& best) {
        made.back().push_back(std::make_unique<TreeNode>(*best.GetRoot()));
      });
    }
    return made;
  }();
  return runs;
}

// Those programs measured through a cache of each run's own (argument 0)
// or one the runs share, as a worker's do (1); the counter is the
// measurements made.
void BM_MeasureStudyBests(benchmark::State& state) {
  const bool shared = state.range(0) == 1;
  const auto& runs = StudyBests();
  int measurements = 0;
  for (auto _ : state) {
    measurements = 0;
    std::unique_ptr<GeneralityCache> cache;
    for (const auto& bests : runs) {
      if (!shared || cache == nullptr) {
        measurements += cache != nullptr ? cache->Measurements() : 0;
        cache = std::make_unique<GeneralityCache>(Suite());
      }
      for (const auto& best : bests) {
        benchmark::DoNotOptimize(cache->Measure(best.get()));
      }
    }
    measurements += cache->Measurements();
  }
  state.counters["measurements"] = measurements;
}
BENCHMARK(BM_MeasureStudyBests)
    ->ArgName("shared")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace study

BENCHMARK_MAIN();
