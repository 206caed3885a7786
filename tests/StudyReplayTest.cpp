// End-to-end tests of QuorvaneStudy --replay: Quorvane's own report for a
// seed, written by the study's binary.

#include <gtest/gtest.h>

#include <string>

#include "ProcessSupport.h"
#include "StudySupport.h"

namespace study {
namespace {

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
