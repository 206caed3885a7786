#ifndef QUORVANE_TESTS_STUDYSUPPORT_H_
#define QUORVANE_TESTS_STUDYSUPPORT_H_

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "record/RunRecord.h"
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

// The per-run file's settings columns as its header names them,
// "population,generations,...", and their cells in a row of `settings`,
// each made from its row of SettingRows().
std::string SettingColumns();
std::string SettingCells(const StudySettings& settings);
// The default settings with the row `name` read from `text`.
// REQUIRES: the row accepts it.
StudySettings SettingsWith(const std::string& name, const std::string& text,
                           StudySettings settings = StudySettings());
// A run's rows as the per-run file writes them for a record without its
// programs: each of `rows`, its cells up to the checksum's, then a comma,
// the last also the run's checksum, then the empty program's cell, the
// format's and the oldest reader's, and each an end of line.
std::string RunRows(const std::vector<std::string>& rows);
// The checksum of a run of `rows`, as RunRows takes them: the CRC-32C of
// every row with an end of line, written in 8 lowercase hexadecimal digits.
std::string RunChecksum(const std::vector<std::string>& rows);

// A run whose best and average scores per generation are `bests`, its best
// programs of 3 nodes, ending with the tree SR.
inline RunRecord RunOfBests(unsigned seed, const std::vector<int>& bests) {
  RunRecord run;
  run.seed = seed;
  for (const int best : bests) {
    run.generations.push_back({best, best, 3, {}, std::nullopt, ""});
  }
  run.final_tree = "SR";
  return run;
}

// A quantile worked by hand from position (n - 1) q, interpolated between
// its two neighbours: the one rule that Quantile and ValueCounts share.
struct WorkedQuantile {
  std::vector<double> sample;
  double q;
  double expected;
};

inline const std::vector<WorkedQuantile> kWorkedQuantiles = {
    {{7}, 0, 7},
    {{7}, 0.25, 7},
    {{7}, 0.5, 7},
    {{7}, 1, 7},
    {{1, 2, 3, 4}, 0.25, 1.75},  // position 0.75
    {{1, 2, 3, 4}, 0.5, 2.5},    // position 1.5
    {{1, 2, 3, 4}, 0.75, 3.25},  // position 2.25
    {{4, 1, 3, 2}, 0.75, 3.25},  // unsorted input
    {{0, 0, 0, 10}, 0.75, 2.5},  // position 2.25: 0 + 0.25 (10 - 0)
    {{10, 0, 0, 0}, 1, 10},      // the last value, whatever the order given
    {{3, 1, 2}, 0.5, 2},         // an order statistic itself
    {{5, 9}, 0, 5},
    {{5, 9}, 1, 9},
    {{2, 9}, 0.5, 5.5},                // halfway between the only two
    {{10, 20, 30, 40, 50}, 0.25, 20},  // position 1
    {{0, 0, 3, 3, 3}, 0.25, 0},        // position 1, an order statistic, among ties
    {{0, 0, 3, 3, 3}, 0.375, 1.5},     // position 1.5, between the groups of ties
    {{1, 1, 1, 4, 4, 9}, 0.9, 6.5},    // position 4.5: 4 + 0.5 (9 - 4)
};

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

// `args` with `changes` after them, each option of `changes` that `args`
// gives taken out of `args` with its value first, since an option given
// twice is refused.
std::vector<std::string> Overriding(std::vector<std::string> args,
                                    const std::vector<std::string>& changes);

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

// The user a root test runs a study as, where root could write anything.
constexpr uid_t kNobody = 65534;
// Makes `options` run as kNobody, from a copy of its program in `bin` that
// this user can reach wherever the build lies (a private home, say).
// REQUIRES: root; options->argv[0] names the program.
void RunAsNobody(const ScratchDirectory& bin, ChildOptions* options);

// Runs QuorvaneStudy with `args`, and `environment` added to the test's own.
ProcessResult Study(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {});
// A child that runs `argv`, argv[0] included, as ChildOptions' defaults have it.
ChildOptions Options(std::vector<std::string> argv);

// The study's standard output but for its title, which names how it ran.
std::string WithoutFirstLine(const std::string& text);
// Whether `line` is one of the progress lines a study writes when its
// standard error is not a terminal, an experiment's headed by its setup.
bool IsProgressLine(const std::string& line);
// A study's standard error without its progress lines.
std::string WithoutProgress(const std::string& err);

// What a study or a merge wrote: each file it was asked for, and its
// standard output.
struct Written {
  std::optional<std::string> runs;     // --runs-csv
  std::optional<std::string> summary;  // --summary-csv
  std::optional<std::string> dot;      // --dot
  std::optional<std::string> plot;     // --plot
  std::string out;
};

// Expects `made` to have written what `reference` did, standard output but
// for its title; each file of `reference` must hold something, so that two
// runs that failed alike do not pass.
void ExpectSameWritten(const Written& made, const Written& reference);

// A per-run file's rows, each split into its cells, header first.
std::vector<std::vector<std::string>> Cells(const std::string& csv);
// The column of `name` in a header row; a test fails without it.
std::size_t Column(const std::vector<std::string>& header, const std::string& name);
// The per-run file `text` without the column `name`, which a test fails
// without.
std::string WithoutColumn(const std::string& text, const std::string& name);
// A per-run file without the columns that name the file's own runs (runs,
// seed_list), which differ between files that hold the same run.
std::string WithoutFileMark(const std::string& runs);
// The per-run file `text` with only the columns of a file written before
// the checksum: no checksum, no population's figures and, of the settings,
// population, generations and generality alone; the rows must hold the
// other settings at their defaults.
std::string BeforeTheChecksum(const std::string& text);

// True where gnuplot is installed, so that a study can draw its plots.
bool PlotsAvailable();

// The workers of a study or an experiment; expects two to have started. A worker takes its
// seed's name only after the fork, so a busy machine can show it unnamed for
// a while.
std::vector<pid_t> StartedWorkers(const Child& study);

// Stops `worker` (SIGSTOP) once its name, read while it is stopped, begins
// with `run_prefix`, and returns that name: the run that a kill would then
// end, unless the worker was stopped in the instant between one run's end
// and the next one's naming, which runs far longer than that make rare.
// Between an experiment's runs a worker bears for a moment the pool's name
// for it, which names no run; it is let go on until it is named again. The
// test fails, and "" is returned, when that takes a minute.
std::string StoppedInARun(pid_t worker, const std::string& run_prefix);

#endif  // QUORVANE_TESTS_STUDYSUPPORT_H_
