#ifndef QUORVANE_RUN_H_
#define QUORVANE_RUN_H_

#include <functional>

#include "Evolution.h"
#include "Program.h"
#include "SearchSettings.h"

// Receives one generation of a run: its number (0 for the initial, scored
// population), the population's average score and a copy of its best program,
// which the observer may read but does not keep.
using GenerationObserver = std::function<void(int generation, int average, const Program& best)>;

// The same with the population's sizes and distinct trees, which the engine
// gathers only for an observer of this kind.
using PopulationObserver = std::function<void(int generation, int average, const Program& best,
                                              const PopulationFigures& population)>;

// One whole run, the same for every caller: seeds the C library's generator
// with `seed`, builds and scores `population` random programs, then breeds
// `generations` generations. `observe` sees generation 0 and then each bred
// generation as soon as it is scored; reading a generation draws nothing, so
// the observer cannot change the run. An exception thrown by `observe` or by
// the engine ends the run and propagates to the caller: settings that
// CheckSettings finds fault with, a `population` below 1 among them, throw
// std::invalid_argument before any program is built.
void RunEvolution(unsigned seed, int population, int generations,
                  const GenerationObserver& observe);
// The same run under `settings`: `settings.population` programs bred for
// `settings.generations` generations as Evolution breeds them under
// `settings`.
void RunEvolution(unsigned seed, const SearchSettings& settings, const GenerationObserver& observe);
// The same run, each generation handed on with its population's figures;
// gathering them draws nothing, so the run is draw for draw the one above.
void RunEvolution(unsigned seed, const SearchSettings& settings, const PopulationObserver& observe);

// Writes one generation's block of the console report to standard output:
// "Average: A  Best: B", the best tree's listing and an empty line, with a
// flush at every end of line.
void PrintGeneration(int average, const Program& best);

#endif  // QUORVANE_RUN_H_
