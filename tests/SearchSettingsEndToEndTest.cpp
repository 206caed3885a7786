// End-to-end tests of the built QuorvaneStudy under the search's settings:
// each setting reaches the runs and their records, a setting given at its
// default changes nothing, and studies of other settings are never merged
// or resumed into one another.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "record/TextFields.h"

namespace {

// Smaller than the shared small study: each test runs several.
const std::vector<std::string> kTinyStudy = {"--population", "30", "--generations", "2",
                                             "--generality", "10"};

int ExitStatus(const ProcessResult& result) {
  return WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every setting given at its default is the run of no setting at all.
TEST(SearchSettingsEndToEndTest, SettingsAtTheirDefaultsReplayTheSameRun) {
  const ProcessResult plain = Study({"--replay", "12345", "--generations", "3"});
  const ProcessResult spelled =
      Study({"--replay",    "12345", "--generations",  "3",    "--tournament", "50",
             "--mutation",  "10",    "--test-lists",   "10",   "--passes",     "100",
             "--lengths",   "5-9",   "--tree-depth",   "3",    "--max-size",   "none",
             "--init",      "grow",  "--pick",         "walk", "--search",     "gp",
             "--crossover", "100",   "--elitism",      "0",    "--selection",  "tournament",
             "--parsimony", "none",  "--function-set", "all"});
  ASSERT_EQ(ExitStatus(plain), 0) << plain.err;
  ASSERT_EQ(ExitStatus(spelled), 0) << spelled.err;
  EXPECT_EQ(spelled.out, plain.out);
}

// Each setting changes the run it is given to, names itself in the header
// and stands in its column of every row of the per-run file.
TEST(SearchSettingsEndToEndTest, EachSettingChangesTheRunAndIsRecorded) {
  const ProcessResult plain = Study({"--replay", "7", "--population", "40", "--generations", "4"});
  ASSERT_EQ(ExitStatus(plain), 0) << plain.err;
  const struct {
    std::vector<std::string> option;
    const char* phrase;
  } cases[] = {
      {{"--tournament", "2"}, ", tournament 2"},
      {{"--mutation", "100"}, ", mutation 100"},
      {{"--test-lists", "3"}, ", test lists 3"},
      {{"--passes", "3"}, ", passes 3"},
      {{"--lengths", "3-11"}, ", shortest list 3, longest list 11"},
      {{"--tree-depth", "5"}, ", tree depth 5"},
      {{"--max-size", "3"}, ", max size 3"},
      {{"--init", "ramped"}, ", init ramped"},
      {{"--pick", "uniform"}, ", pick uniform"},
      {{"--search", "random"}, ", search random"},
      {{"--crossover", "50"}, ", crossover 50"},
      {{"--elitism", "5"}, ", elitism 5"},
      {{"--selection", "lexicase"}, ", selection lexicase"},
      {{"--parsimony", "lexicographic"}, ", parsimony lexicographic"},
      {{"--function-set", "SR+IAE+MR"}, ", function set IAE+MR+SR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase);
    const ProcessResult replay =
        Study(With({"--replay", "7", "--population", "40", "--generations", "4"}, c.option));
    ASSERT_EQ(ExitStatus(replay), 0) << replay.err;
    EXPECT_NE(replay.out, plain.out);
    const ProcessResult trace =
        Study(With({"--trace", "7", "--population", "40", "--generations", "4"}, c.option));
    ASSERT_EQ(ExitStatus(trace), 0) << trace.err;
    EXPECT_NE(FirstLine(trace.out).find(c.phrase), std::string::npos) << trace.out;

    ScratchDirectory dir;
    const ProcessResult study = Study(
        With(With(kTinyStudy, {"--seeds", "1-2", "--runs-csv", dir.File("runs.csv")}), c.option));
    ASSERT_EQ(ExitStatus(study), 0) << study.err;
    EXPECT_NE(FirstLine(study.out).find(c.phrase), std::string::npos) << study.out;
    const ProcessResult merged = Study({"--merge", dir.File("runs.csv")});
    ASSERT_EQ(ExitStatus(merged), 0) << merged.err;
    EXPECT_NE(FirstLine(merged.out).find(c.phrase), std::string::npos) << merged.out;
  }
}

// The settings of the first file, or of the study resuming, are the ones
// the others must have; the refusal names the first setting that differs.
TEST(SearchSettingsEndToEndTest, MergeAndResumeRefuseOtherSettingsNamingTheSetting) {
  const struct {
    std::vector<std::string> first;
    std::vector<std::string> second;
    const char* merge_refusal;
    const char* resume_refusal;
  } cases[] = {
      {{}, {"--init", "ramped"}, "init ramped, not grow", "init grow, not ramped"},
      {{"--tournament", "7"}, {"--tournament", "8"}, "tournament 8, not 7", "tournament 7, not 8"},
      {{"--max-size", "60"}, {}, "max_size none, not 60", "max_size 60, not none"},
      {{"--lengths", "4-10"},
       {"--lengths", "4-11"},
       "max_length 11, not 10",
       "max_length 10, not 11"},
      {{"--search", "random"}, {}, "search gp, not random", "search random, not gp"},
      {{"--selection", "lexicase"},
       {},
       "selection tournament, not lexicase",
       "selection lexicase, not tournament"},
      {{}, {"--crossover", "90"}, "crossover 90, not 100", "crossover 100, not 90"},
      {{"--elitism", "1"}, {"--elitism", "2"}, "elitism 2, not 1", "elitism 1, not 2"},
      {{},
       {"--parsimony", "lexicographic"},
       "parsimony lexicographic, not none",
       "parsimony none, not lexicographic"},
      {{"--function-set", "IBL+ML+SR"},
       {},
       "function_set all, not IBL+ML+SR",
       "function_set IBL+ML+SR, not all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.merge_refusal);
    ScratchDirectory dir;
    const std::string a = dir.File("a.csv");
    const std::string b = dir.File("b.csv");
    ASSERT_EQ(
        ExitStatus(Study(With(With(kTinyStudy, {"--seeds", "1-2", "--runs-csv", a}), c.first))), 0);
    ASSERT_EQ(
        ExitStatus(Study(With(With(kTinyStudy, {"--seeds", "3-4", "--runs-csv", b}), c.second))),
        0);
    const ProcessResult merge = Study({"--merge", a, b});
    EXPECT_EQ(ExitStatus(merge), 2);
    const std::string merge_refusal = b + ":2: " + c.merge_refusal + " as in ";
    EXPECT_NE(merge.err.find(merge_refusal + a), std::string::npos) << merge.err;

    const std::string checkpoint = dir.File("checkpoint.csv");
    ASSERT_EQ(ExitStatus(Study(
                  With(With(kTinyStudy, {"--seeds", "1-2", "--checkpoint", checkpoint}), c.first))),
              0);
    const ProcessResult resume =
        Study(With(With(kTinyStudy, {"--seeds", "1-3", "--checkpoint", checkpoint}), c.second));
    EXPECT_EQ(ExitStatus(resume), 2);
    EXPECT_NE(resume.err.find(checkpoint + ":2: " + c.resume_refusal + " as in this study"),
              std::string::npos)
        << resume.err;
  }
}

// Every tree a study under a function set records, with ramped
// initialisation, mutation or random search, is built of its kinds alone,
// and its column says so on every row.
TEST(SearchSettingsEndToEndTest, AFunctionSetBuildsEveryTreeOfItsKindsAlone) {
  const std::vector<std::vector<std::string>> searches = {
      {}, {"--init", "ramped", "--mutation", "100"}, {"--search", "random"}};
  for (const std::vector<std::string>& search : searches) {
    SCOPED_TRACE(testing::PrintToString(search));
    ScratchDirectory dir;
    const std::string runs = dir.File("runs.csv");
    const ProcessResult study = Study(With(
        With(kTinyStudy, {"--seeds", "1-6", "--function-set", "IBL+ML+SR", "--runs-csv", runs}),
        search));
    ASSERT_EQ(ExitStatus(study), 0) << study.err;
    const std::vector<std::vector<std::string>> rows = Cells(ReadFile(runs));
    const std::size_t kinds = Column(rows[0], "function_set");
    const std::size_t tree = Column(rows[0], "tree");
    int trees = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r][kinds], "IBL+ML+SR");
      if (rows[r][tree].empty()) {
        continue;
      }
      ++trees;
      for (const std::string& kind : study::Split(rows[r][tree], ' ')) {
        EXPECT_TRUE(kind == "IBL" || kind == "ML" || kind == "SR") << rows[r][tree];
      }
    }
    EXPECT_EQ(trees, 6);
  }
}

// The largest population with the most test lists of the longest length:
// the scores' sum passes what an int holds, their average does not, and the
// replay and the study's per-run file agree on it.
TEST(SearchSettingsEndToEndTest, TheLargestSettingsAverageTheirScoresExactly) {
  const std::vector<std::string> largest = {"--population", "100000", "--generations", "1",
                                            "--test-lists", "1000",   "--lengths",     "12-12",
                                            "--passes",     "1"};
  const ProcessResult replay = Study(With({"--replay", "1"}, largest));
  ASSERT_EQ(ExitStatus(replay), 0) << replay.err;
  int average = 0;
  int best = 0;
  ASSERT_EQ(std::sscanf(replay.out.c_str(), "Average: %d  Best: %d", &average, &best), 2)
      << replay.out;
  EXPECT_GE(average, best);
  EXPECT_LE(average, 1000 * 66) << "1000 lists of 66 pairs at the most";

  ScratchDirectory dir;
  const std::string runs = dir.File("runs.csv");
  const ProcessResult study =
      Study(With(largest, {"--seeds", "1", "--generality", "0", "--runs-csv", runs}));
  ASSERT_EQ(ExitStatus(study), 0) << study.err;
  const std::vector<std::vector<std::string>> rows = Cells(ReadFile(runs));
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[2][Column(rows[0], "average")], std::to_string(average));
  EXPECT_EQ(rows[2][Column(rows[0], "best")], std::to_string(best));
}

// A per-run file of random search with a tournament of its own cannot come
// from any study, and is refused as such.
TEST(SearchSettingsEndToEndTest, AFileBreakingTheRulesBetweenSettingsIsRefused) {
  ScratchDirectory dir;
  const std::string runs = dir.File("runs.csv");
  ASSERT_EQ(ExitStatus(Study(
                With(kTinyStudy, {"--seeds", "1", "--search", "random", "--runs-csv", runs}))),
            0);
  std::string text = ReadFile(runs);
  const std::string cells = ",30,2,10,50,";
  for (std::size_t at = text.find(cells); at != std::string::npos; at = text.find(cells, at)) {
    text.replace(at, cells.size(), ",30,2,10,7,");
  }
  const ProcessResult merge = Study({"--merge", dir.Write("broken.csv", text)});
  EXPECT_EQ(ExitStatus(merge), 2);
  EXPECT_NE(merge.err.find("search random does not go with tournament 7"), std::string::npos)
      << merge.err;
}

}  // namespace
