// End-to-end tests of QuorvaneStudy --trace: a run's final best program
// sorting one list, pass by pass.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"

namespace study {
namespace {

// The trace follows the run's final best program, simplified or not, as the
// per-run file records it for the same seed.
TEST(StudyTraceTest, TraceShowsTheFinalBestProgramSortingTheList) {
  ScratchDirectory dir;
  // The run that writes the CSV comes first, because the trace's header and program lines are
  // compared with its cells.
  ASSERT_TRUE(ExitedWith(
      Study(With(kSimplifiedStudy, {"--seeds", "3", "--runs-csv", dir.File("runs.csv")})), 0));
  // Row 0 holds the column names that Column looks up; the last row is taken as the record of seed
  // 3.
  const std::vector<std::vector<std::string>> runs = Cells(ReadFile(dir.File("runs.csv")));
  for (const bool simplify : {false, true}) {
    SCOPED_TRACE(simplify ? "simplified" : "original");
    std::vector<std::string> args = {"--trace",       "3", "--population", "60",
                                     "--generations", "5", "--trace-list", "4,0,3,1,2"};
    if (simplify) {
      args.emplace_back("--simplify");
    }
    const ProcessResult trace = Study(args);
    ASSERT_TRUE(ExitedWith(trace, 0)) << trace.status << trace.err;
    EXPECT_EQ(trace.err, "");
    const std::vector<std::string> lines = LinesOf(trace.out);
    ASSERT_GE(lines.size(), 6U) << trace.out;
    // rfind with position 0 can only match at the start, so this is a prefix test; whatever
    // follows "nodes" is left open.
    EXPECT_EQ(lines[0].rfind("Seed 3, population 60, generations 5: the final best program, "
                             "score " +
                                 runs.back()[Column(runs[0], "best")] + ", " +
                                 runs.back()[Column(runs[0], "size")] + " nodes",
                             0),
              0U)
        << lines[0];
    // Score and size come from the same cells in both rounds; only the column holding the program
    // changes with --simplify.
    EXPECT_EQ(lines[1], runs.back()[Column(runs[0], simplify ? "simplified" : "tree")]);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].rfind("pass  list", 0), 0U) << lines[3];
    // Pass 0 is the list as given. The 6 equals its pairs out of order: 4 stands before 0, 3, 1
    // and 2, and 3 before 1 and 2.
    EXPECT_EQ(lines[4], "   0  [4] 0 3 1 2           6");
    // regex_match must cover the whole line, so the alternative for a repeated state needs its
    // trailing .* to let more text follow.
    const std::regex end(R"(Sorted after pass \d+\.|Pass \d+ repeats the state of pass \d+.*|)"
                         R"(Not sorted after 100 passes\.)");
    EXPECT_TRUE(std::regex_match(lines.back(), end)) << lines.back();
  }
}

// The header names the settings not at their defaults, and the trace runs
// the run's passes per list.
TEST(StudyTraceTest, TheTraceNamesTheSettingsAndRunsTheirPasses) {
  const ProcessResult trace =
      Study({"--trace", "3", "--population", "60", "--generations", "5", "--tournament", "7",
             "--passes", "3", "--trace-list", "9,8,7,6,5,4,3,2,1,0"});
  ASSERT_TRUE(ExitedWith(trace, 0)) << trace.status << trace.err;
  const std::vector<std::string> lines = LinesOf(trace.out);
  ASSERT_GE(lines.size(), 6U) << trace.out;
  EXPECT_EQ(lines[0].rfind("Seed 3, population 60, generations 5, tournament 7, passes 3: the "
                           "final best program, score ",
                           0),
            0U)
      << lines[0];
  const std::regex end(R"(Sorted after pass [1-3]\.|Pass [1-3] repeats the state of pass \d.*|)"
                       R"(Not sorted after 3 passes\.)");
  EXPECT_TRUE(std::regex_match(lines.back(), end)) << lines.back();
  // Four lines precede the table rows, passes 0 to 3 give at most four rows, and one closing line
  // ends the trace: nine.
  EXPECT_LE(lines.size(), 4U + 4U + 1U) << "passes 0 to 3 at most";
}

// A trace of seed 1 on `list`, which is no list to trace, and its refusal.
BadInput NoListToTrace(const std::string& list) {
  return {{"--trace", "1", "--trace-list", list},
          "--trace-list wants the numbers 0 to L-1 in some order, L from 2 to 12, with commas "
          "between them, not '" +
              list + "'"};
}

TEST(StudyTraceTest, TraceRefusesWhatItCannotTraceWithOneLineAndStatusTwo) {
  // The first list lacks 0, the second is shorter than 2, the third has 13 numbers, and the fourth
  // repeats 2 and lacks 1. The other cases are a seed below range and options that need --trace or
  // clash with it.
  const BadInput cases[] = {
      NoListToTrace("1,2,3"),
      NoListToTrace("0"),
      NoListToTrace("0,1,2,3,4,5,6,7,8,9,10,11,12"),
      NoListToTrace("2,0,2"),
      {{"--trace", "-1"}, "--trace wants a whole number from 0 to 4294967295, not '-1'"},
      {{"--trace-list", "1,0"}, "--trace-list goes with --trace"},
      {{"--trace", "1", "--seeds", "1-2"}, "--seeds does not go with --trace"},
      {{"--trace", "1", "--dot", "best.dot"}, "--dot does not go with --trace"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    ExpectRefusal(Study(bad.args), bad.message);
  }
}

}  // namespace
}  // namespace study
