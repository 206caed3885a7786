#include "Run.h"

#include <cstdlib>
#include <iostream>

#include "Evolution.h"

namespace {

void Report(const Evolution& evolution, int generation, const GenerationObserver& observe) {
  const Program best = evolution.GetBestProgram();
  observe(generation, evolution.GetAverage(), best);
}

}  // namespace

void RunEvolution(unsigned seed, int population, int generations,
                  const GenerationObserver& observe) {
  SearchSettings settings;
  settings.population = population;
  settings.generations = generations;
  RunEvolution(seed, settings, observe);
}

void RunEvolution(unsigned seed, const SearchSettings& settings,
                  const GenerationObserver& observe) {
  srand(seed);
  Evolution evolution(settings);
  Report(evolution, 0, observe);
  for (int generation = 1; generation <= settings.generations; ++generation) {
    evolution.UpdatePopulation();
    Report(evolution, generation, observe);
  }
}

void PrintGeneration(int average, const Program& best) {
  std::cout << "Average: " << average << "  Best: " << best.Fitness << std::endl;
  best.PrintProgram();
  std::cout << std::endl;
}
