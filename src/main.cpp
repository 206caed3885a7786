#include <ctime>
#include <iostream>

#include "Console.h"
#include "Program.h"
#include "Run.h"

namespace {

constexpr int kPopulationSize = 600;
constexpr int kGenerations = 20;

// The initial population is not reported.
void ReportGeneration(int generation, int average, const Program& best) {
  if (generation > 0) {
    PrintGeneration(average, best);
  }
}

}  // namespace

// Any arguments are ignored, and so are failed writes to standard output:
// the run goes on to the end and exits with status 0 either way.
int main() {
  RunEvolution(static_cast<unsigned>(time(nullptr)), kPopulationSize, kGenerations,
               ReportGeneration);
  std::cout << "press any key to quit...";
  WaitForAnyKey();
  return 0;
}
