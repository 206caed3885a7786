// Benchmarks of the run's hot paths. The population benchmarks start from
// the population a seeded run has after a few generations, when its trees
// have grown to the sizes that dominate a whole run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "CompiledTree.h"
#include "Evolution.h"
#include "Program.h"
#include "Scoring.h"

namespace {

constexpr unsigned kSeed = 12345;
constexpr int kPopulationSize = 600;
constexpr int kWarmUpGenerations = 10;

Evolution& GrownEvolution() {
  static Evolution* evolution = [] {
    srand(kSeed);
    auto* grown = new Evolution(kPopulationSize);
    for (int i = 0; i < kWarmUpGenerations; ++i) {
      grown->UpdatePopulation();
    }
    return grown;
  }();
  return *evolution;
}

void BM_Scoring(benchmark::State& state) {
  Evolution& evolution = GrownEvolution();
  for (auto _ : state) {
    evolution.ResetFitnesses();
    for (int cycle = 0; cycle < 10; ++cycle) {
      evolution.EvaluatePopulation();
    }
  }
}
BENCHMARK(BM_Scoring)->Unit(benchmark::kMillisecond);

// Each iteration breeds from the same grown population with the same draws,
// since trees keep growing from one generation to the next.
void BM_Generation(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Evolution evolution = GrownEvolution();
    srand(kSeed);
    state.ResumeTiming();
    evolution.UpdatePopulation();
  }
}
BENCHMARK(BM_Generation)->Unit(benchmark::kMillisecond);

// One pass of the grown population's best program over a 9-element list.
void BM_UpdateState(benchmark::State& state) {
  Program program = GrownEvolution().GetBestProgram();
  program.ProgramState = State(0, {4, 8, 1, 6, 0, 3, 7, 2, 5});
  for (auto _ : state) {
    program.UpdateState();
    benchmark::DoNotOptimize(program.ProgramState.list.data());
  }
}
BENCHMARK(BM_UpdateState);

// The score of the same program on the same list as scoring makes it: the
// tree compiled from its pass codes, the passes run until nothing can lower
// the disorder.
void BM_ScoreList(benchmark::State& state) {
  const Program program = GrownEvolution().GetBestProgram();
  const TestList list({4, 8, 1, 6, 0, 3, 7, 2, 5});
  for (auto _ : state) {
    const CompiledTree tree(program.GetRoot());
    benchmark::DoNotOptimize(ScoreList(tree, list, 100));
  }
}
BENCHMARK(BM_ScoreList);

void BM_EvaluateList(benchmark::State& state) {
  std::vector<int> list(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i] = static_cast<int>((i * 5 + 3) % list.size());
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.data());
    benchmark::DoNotOptimize(Evolution::EvaluateList(list));
  }
}
BENCHMARK(BM_EvaluateList)->Arg(5)->Arg(9);

}  // namespace

BENCHMARK_MAIN();
