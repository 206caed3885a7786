// End-to-end tests of QuorvaneStudy --replay: Quorvane's own report for a
// seed, written by the study's binary.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "TestSupport.h"

namespace study {
namespace {

// Each generation of a replay as its report gives it: the average, the best
// score and the best tree's kinds in the listing's order, which is pre-order.
struct ReplayedGeneration {
  std::string average;
  std::string best;
  std::string program;
};

std::vector<ReplayedGeneration> Replayed(const std::string& report) {
  std::vector<ReplayedGeneration> generations;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Average: ", 0) == 0) {
      const std::size_t best = line.find("  Best: ");
      generations.push_back({line.substr(9, best - 9), line.substr(best + 8), ""});
    } else if (const std::size_t dash = line.find(" - "); dash != std::string::npos) {
      std::string& program = generations.back().program;
      program += (program.empty() ? "" : " ") + line.substr(dash + 3);
    }
  }
  return generations;
}

// A lineage is read from the per-run file without replaying: every
// generation's row holds the best program that the replay of its seed
// prints for that generation, beside its average and best score.
TEST(StudyReplayTest, EachGenerationsProgramInThePerRunFileIsTheOneTheReplayPrints) {
  const std::vector<std::vector<std::string>> setups = {
      {"--population", "60", "--generations", "6"},
      {"--population", "40", "--generations", "5", "--selection", "lexicase", "--init", "ramped",
       "--tree-depth", "4", "--mutation", "40"},
      {"--population", "30", "--generations", "4", "--search", "random", "--function-set",
       "IBR+PROC2+MR+SR"},
  };
  for (const std::vector<std::string>& setup : setups) {
    ScratchDirectory dir;
    const ProcessResult study = Study(With(
        setup, {"--seeds", "7,12345", "--generality", "0", "--runs-csv", dir.File("runs.csv")}));
    ASSERT_TRUE(ExitedWith(study, 0)) << study.err;
    const std::vector<std::vector<std::string>> rows = Cells(ReadFile(dir.File("runs.csv")));
    const std::size_t seed = Column(rows[0], "seed");
    const std::size_t generation = Column(rows[0], "generation");
    const std::size_t program = Column(rows[0], "program");
    for (const char* replayed_seed : {"7", "12345"}) {
      SCOPED_TRACE(setup[3] + " generations, seed " + replayed_seed);
      const ProcessResult replay = Study(With(setup, {"--replay", replayed_seed}));
      ASSERT_TRUE(ExitedWith(replay, 0)) << replay.err;
      const std::vector<ReplayedGeneration> generations = Replayed(replay.out);
      std::size_t compared = 0;
      for (const std::vector<std::string>& row : rows) {
        if (row[seed] != replayed_seed || row[generation] == "0") {
          continue;
        }
        const ReplayedGeneration& replayed = generations.at(std::stoul(row[generation]) - 1);
        EXPECT_EQ(row[program], replayed.program) << "generation " << row[generation];
        EXPECT_EQ(row[Column(rows[0], "average")], replayed.average);
        EXPECT_EQ(row[Column(rows[0], "best")], replayed.best);
        ++compared;
      }
      EXPECT_EQ(compared, generations.size());
      EXPECT_FALSE(generations.empty());
    }
  }
}

TEST(StudyReplayTest, ReplayWritesQuorvanesReportWithoutThePrompt) {
  const std::string golden = ReadFile(GOLDEN_DIR "/clock-12345.txt");
  ASSERT_FALSE(golden.empty());
  const ProcessResult replay = Study({"--replay", "12345"});
  EXPECT_TRUE(ExitedWith(replay, 0)) << replay.status << replay.err;
  // The expectation is the golden file up to and including its last newline, so the prompt, which
  // no newline ends, falls away: "a\nb\nprompt" would leave "a\nb\n". The replay must write
  // exactly that and nothing on standard error.
  EXPECT_EQ(replay.out, golden.substr(0, golden.rfind('\n') + 1));
  EXPECT_EQ(replay.err, "");
}

TEST(StudyReplayTest, AReplayThatCannotBeWrittenFailsWithOneLine) {
  ChildOptions options;
  options.argv = {QUORVANE_STUDY_BINARY, "--replay", "7", "--population", "60",
                  "--generations",       "5"};
  // The run is kept to 60 programs and 5 generations because only the failed write of its report
  // matters here.
  options.stdout_full = true;
  const ProcessResult replay = RunProcess(options);
  EXPECT_TRUE(ExitedWith(replay, 1)) << replay.status;
  EXPECT_EQ(replay.err, "QuorvaneStudy: cannot write the report to standard output\n");
}

}  // namespace
}  // namespace study
