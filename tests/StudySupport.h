#ifndef QUORVANE_TESTS_STUDYSUPPORT_H_
#define QUORVANE_TESTS_STUDYSUPPORT_H_

#include "record/StudySettings.h"

namespace study {

// Settings at their defaults but for the population, the generations, the
// generality and the simplification, which the study's tests vary most.
inline StudySettings SettingsOf(int population, int generations, int generality,
                                bool simplify = false) {
  StudySettings settings;
  settings.population = population;
  settings.generations = generations;
  settings.generality = generality;
  settings.simplify = simplify;
  return settings;
}

}  // namespace study

#endif  // QUORVANE_TESTS_STUDYSUPPORT_H_
