/*
 * Drives a search from seeding to its last generation and hands each scored population to an
 * observer. The public overloads differ in how they take their settings and in what they pass on;
 * one shared loop seeds, builds and breeds for all of them. The best program is copied for each
 * report and destroyed once the observer returns.
 */
#include "Run.h"

#include <cstdlib>
#include <iostream>

#include "Evolution.h"

namespace {

void Report(const Evolution& evolution, int generation, const GenerationObserver& observe) {
  const Program best = evolution.GetBestProgram();
  observe(generation, evolution.GetAverage(), best);
}

// The one loop of every run: `report` sees the population of generation 0
// and of each bred generation.
template <typename Step>
void RunGenerations(unsigned seed, const SearchSettings& settings, const Step& report) {
  // Seeding has to precede the constructor, which already draws the first population; otherwise
  // the seed would not determine generation 0.
  srand(seed);
  Evolution evolution(settings);
  report(0, evolution);
  // With `generations` 0 this loop is skipped and one report is made; with 20 there are 21.
  for (int generation = 1; generation <= settings.generations; ++generation) {
    evolution.UpdatePopulation();
    report(generation, evolution);
  }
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
  RunGenerations(seed, settings, [&observe](int generation, const Evolution& evolution) {
    Report(evolution, generation, observe);
  });
}

void RunEvolution(unsigned seed, const SearchSettings& settings,
                  const PopulationObserver& observe) {
  RunGenerations(seed, settings, [&observe](int generation, const Evolution& evolution) {
    const Program best = evolution.GetBestProgram();
    observe(generation, evolution.GetAverage(), best, evolution.GetPopulationFigures());
  });
}

void PrintGeneration(int average, const Program& best) {
  std::cout << "Average: " << average << "  Best: " << best.Fitness << std::endl;
  best.PrintProgram();
  std::cout << std::endl;
}
