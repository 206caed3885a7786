#include <cstdlib>
#include <ctime>
#include <iostream>

#include "Evolution.h"
#include "Program.h"

namespace {

constexpr int kPopulationSize = 600;
constexpr int kGenerations = 20;

}  // namespace

// Arguments are ignored. Output errors are ignored too: the report is best
// effort and the run's result is only what it writes.
int main() {
  srand(static_cast<unsigned>(time(nullptr)));
  Evolution Evo(kPopulationSize);
  for (int i = 0; i < kGenerations; ++i) {
    Evo.UpdatePopulation();
    const Program best = Evo.GetBestProgram();
    std::cout << "Average: " << Evo.GetAverage() << "  Best: " << best.Fitness << std::endl;
    best.PrintProgram();
    std::cout << std::endl;
  }
  std::cout << "press any key to quit...";
  std::cin.get();
  return 0;
}
