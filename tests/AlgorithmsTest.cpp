#include "StudySupport.h"
#include "report/Algorithms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace study {
namespace {

// A run of four bred generations whose best score first reached 0 at
// `first_solved` (never when negative), with this simplified program.
RunRecord MadeRun(unsigned seed, int first_solved, const std::string& simplified,
                  const GeneralityCounts& sorted = {}) {
  RunRecord run;
  run.seed = seed;
  for (int g = 0; g <= 4; ++g) {
    GenerationRecord figures;
    figures.best = first_solved >= 0 && g >= first_solved ? 0 : 5;
    run.generations.push_back(figures);
  }
  run.final_tree = simplified;
  run.simplified_tree = simplified;
  run.simplified_sorted = sorted;
  return run;
}

// The sequence is associative: both trees swap, step right and swap again,
// so they are one algorithm, and its smallest program is the first of the
// two in text order.
constexpr const char* kLeftFirst = "PROC2 PROC2 SR MR SR";
constexpr const char* kRightFirst = "PROC2 SR PROC2 MR SR";
constexpr const char* kBubbleSorter = "IAE MR IBR MR SR";

std::vector<RunRecord> SixRuns() {
  return {MadeRun(1, 0, kRightFirst),
          MadeRun(2, 1, kBubbleSorter, {2, 6, 24}),
          MadeRun(3, 2, kLeftFirst),
          MadeRun(4, -1, "MR"),
          MadeRun(5, 4, kBubbleSorter, {2, 6, 24}),
          MadeRun(6, -1, kRightFirst)};
}

TEST(AlgorithmsTest, EquivalentButDifferentProgramsAreOneAlgorithm) {
  const std::vector<AlgorithmRow> rows = FindAlgorithms(SixRuns());
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].runs, 3);
  EXPECT_EQ(rows[0].program, kLeftFirst);
  EXPECT_EQ(rows[0].size, 5);
  ASSERT_TRUE(rows[0].solved_median.has_value());
  EXPECT_EQ(*rows[0].solved_median, 1.0) << "the median of 0 and 2; seed 6 never reached 0";
  EXPECT_EQ(rows[1].runs, 2);
  EXPECT_EQ(rows[1].program, kBubbleSorter);
  EXPECT_EQ(rows[1].sorted, (GeneralityCounts{2, 6, 24}));
  ASSERT_TRUE(rows[1].solved_median.has_value());
  EXPECT_EQ(*rows[1].solved_median, 2.5) << "the median of 1 and 4";
  EXPECT_EQ(rows[2].runs, 1);
  EXPECT_EQ(rows[2].program, "MR");
  EXPECT_FALSE(rows[2].solved_median.has_value());
}

TEST(AlgorithmsTest, RowsDependOnTheRunsNotOnTheirOrder) {
  std::vector<RunRecord> runs = SixRuns();
  const std::vector<AlgorithmRow> first = FindAlgorithms(runs);
  const StudySettings settings = SettingsOf(60, 4, 3, true);
  std::sort(runs.begin(), runs.end(),
            [](const RunRecord& a, const RunRecord& b) { return a.seed > b.seed; });
  do {
    EXPECT_EQ(AlgorithmsCsv(FindAlgorithms(runs), settings), AlgorithmsCsv(first, settings));
  } while (std::next_permutation(
      runs.begin(), runs.begin() + 3,
      [](const RunRecord& a, const RunRecord& b) { return a.seed > b.seed; }));
}

// A best of 1 sorts all but one list's pass: not solved. The median is of
// the generations when the best first reached 0, among the runs that did.
TEST(AlgorithmsTest, OnlyABestOfZeroCountsAsSolved) {
  const struct {
    const char* what;
    std::vector<int> bests;  // one run's best score per generation
    std::optional<double> solved_median;
  } cases[] = {
      {"down to 1 and never to 0", {5, 1, 1, 1, 1}, std::nullopt},
      {"at 1 before it reaches 0", {5, 1, 1, 0, 0}, 3.0},
      {"at 0 from the start", {0, 0, 0, 0, 0}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecord run = MadeRun(1, -1, kBubbleSorter);
    ASSERT_EQ(run.generations.size(), c.bests.size());
    for (std::size_t g = 0; g < c.bests.size(); ++g) {
      run.generations[g].best = c.bests[g];
    }
    const std::vector<AlgorithmRow> rows = FindAlgorithms({run});
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].solved_median, c.solved_median);
  }
}

// Three lists of each length but 2 lists of length 2. Of two algorithms
// with as many runs the smaller program comes first.
TEST(AlgorithmsTest, TableAndFileHoldTheSameRows) {
  std::vector<RunRecord> runs = {MadeRun(1, 0, kBubbleSorter, {2, 3, 3, 3, 3, 3, 3, 3, 2, 1, 0}),
                                 MadeRun(2, -1, "MR")};
  const std::vector<AlgorithmRow> rows = FindAlgorithms(runs);
  const StudySettings settings = SettingsOf(60, 4, 3, true);
  const std::string columns =
      "algorithm,runs,size,general_2,general_3,general_4,general_5,general_6,general_7,"
      "general_8,general_9,general_10,general_11,general_12,first_solved_median,program\n";
  EXPECT_EQ(AlgorithmsCsv(rows, settings),
            columns +
                "1,1,1,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
                "0.000000,0.000000,0.000000,,MR\n"
                "2,1,5,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,"
                "0.666667,0.333333,0.000000,0.000000,IAE MR IBR MR SR\n");
  EXPECT_EQ(AlgorithmsCsv(rows, SettingsOf(60, 4, 0, true)),
            columns + "1,1,1,,,,,,,,,,,,,MR\n2,1,5,,,,,,,,,,,,0.000000,IAE MR IBR MR SR\n");
  EXPECT_EQ(AlgorithmsTable(rows, settings),
            "algorithm  runs  size  general_2  general_3  general_4  general_5  general_6  "
            "general_7  general_8  general_9  general_10  general_11  general_12  "
            "first_solved_median  program\n"
            "        1     1     1   0.000000   0.000000   0.000000   0.000000   0.000000   "
            "0.000000   0.000000   0.000000    0.000000    0.000000    0.000000                 "
            "      MR\n"
            "        2     1     5   1.000000   1.000000   1.000000   1.000000   1.000000   "
            "1.000000   1.000000   1.000000    0.666667    0.333333    0.000000             "
            "0.000000  IAE MR IBR MR SR\n");
}

}  // namespace
}  // namespace study
