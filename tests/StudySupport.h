#ifndef QUORVANE_TESTS_STUDYSUPPORT_H_
#define QUORVANE_TESTS_STUDYSUPPORT_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ProcessSupport.h"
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

// What the end-to-end tests of the built QuorvaneStudy share. The functions
// are defined in StudySupport.cpp, which runs the binary that
// QUORVANE_STUDY_BINARY names; only the executables that build it link them.

// Small enough for the sanitizer builds, large enough to reach a score of 0
// and to sample the lists of lengths 5 and more.
inline const std::vector<std::string> kSmallStudy = {"--population", "60", "--generations", "5",
                                                     "--generality", "100"};
constexpr int kSmallGenerations = 5;
constexpr int kSmallGenerality = 100;
inline const std::vector<std::string> kSimplifiedStudy = With(kSmallStudy, {"--simplify"});

// A study this large would not finish within the test's deadline, so a bad
// input that started it would show as a time-out.
inline const std::vector<std::string> kEndlessStudy = {"--seeds", "1-1000000",     "--population",
                                                       "100000",  "--generations", "100000"};

// Arguments that QuorvaneStudy refuses before it does anything.
struct BadInput {
  std::vector<std::string> args;
  std::string message;  // what stands between "QuorvaneStudy: " and the hint
};

// Expects `result` to be the refusal of bad input: status 2, nothing on
// standard output, and the one line "QuorvaneStudy: `message` (see --help)".
void ExpectRefusal(const ProcessResult& result, const std::string& message);

// Runs QuorvaneStudy with `args`, and `environment` added to the test's own.
ProcessResult Study(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {});
// A child that runs `argv`, argv[0] included, as ChildOptions' defaults have it.
ChildOptions Options(std::vector<std::string> argv);

// The study's standard output but for its title, which names how it ran.
std::string WithoutFirstLine(const std::string& text);

// A per-run file's rows, each split into its cells, header first.
std::vector<std::vector<std::string>> Cells(const std::string& csv);
// The column of `name` in a header row; a test fails without it.
std::size_t Column(const std::vector<std::string>& header, const std::string& name);
// The per-run file `text` without the column `name`, which a test fails
// without.
std::string WithoutColumn(const std::string& text, const std::string& name);

// True where gnuplot is installed, so that a study can draw its plots.
bool PlotsAvailable();

// The workers of a study; expects two to have started. A worker takes its
// seed's name only after the fork, so a busy machine can show it unnamed for
// a while.
std::vector<pid_t> StartedWorkers(const Child& study);

#endif  // QUORVANE_TESTS_STUDYSUPPORT_H_
