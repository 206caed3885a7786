#include <cstdlib>
#include <ctime>
#include <iostream>

#include "Evolution.h"
#include "Program.h"

namespace {

constexpr int kPopulationSize = 600;
constexpr int kGenerations = 20;

}  // namespace

// Any arguments are ignored, and so are failed writes to standard output:
// the run goes on to the end and exits with status 0 either way.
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
