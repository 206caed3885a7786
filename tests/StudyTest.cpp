// End-to-end tests of the built QuorvaneStudy, with Quorvane itself as the
// reference for what a run is.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessSupport.h"

namespace {

// Small enough for the sanitizer builds, large enough to reach a score of 0.
const std::vector<std::string> kSmallStudy = {"--population", "60", "--generations", "5"};

ProcessResult Study(std::vector<std::string> args, bool stderr_terminal = false) {
  args.insert(args.begin(), QUORVANE_STUDY_BINARY);
  ChildOptions options;
  options.argv = args;
  options.stderr_terminal = stderr_terminal;
  return RunProcess(options);
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

TEST(StudyTest, ReplayWritesQuorvanesReportWithoutThePrompt) {
  const std::string golden = ReadFile(GOLDEN_DIR "/clock-12345.txt");
  ASSERT_FALSE(golden.empty());
  const ProcessResult replay = Study({"--replay", "12345"});
  EXPECT_TRUE(ExitedWith(replay, 0)) << replay.status << replay.err;
  EXPECT_EQ(replay.out, golden.substr(0, golden.rfind('\n') + 1));
  EXPECT_EQ(replay.err, "");
}

TEST(StudyTest, AReplayThatCannotBeWrittenFailsWithOneLine) {
  ChildOptions options;
  options.argv = With({QUORVANE_STUDY_BINARY, "--replay", "7"}, kSmallStudy);
  options.stdout_full = true;
  const ProcessResult replay = RunProcess(options);
  EXPECT_TRUE(ExitedWith(replay, 1)) << replay.status;
  EXPECT_EQ(replay.err, "QuorvaneStudy: cannot write the report to standard output\n");
}

TEST(StudyTest, OutputsAreTheSameWhateverTheJobs) {
  ScratchDirectory dir;
  std::vector<ProcessResult> results;
  for (const char* jobs : {"1", "3"}) {
    const std::string tag = std::string("-") + jobs + ".csv";
    results.push_back(Study(
        With(kSmallStudy, {"--seeds", "9,2,40-43", "--jobs", jobs, "--runs-csv",
                           dir.File("runs" + tag), "--summary-csv", dir.File("summary" + tag)})));
    EXPECT_TRUE(ExitedWith(results.back(), 0)) << results.back().status << results.back().err;
    EXPECT_EQ(results.back().err, "") << "nothing on standard error when it is not a terminal";
  }
  EXPECT_EQ(ReadFile(dir.File("runs-1.csv")), ReadFile(dir.File("runs-3.csv")));
  EXPECT_EQ(ReadFile(dir.File("summary-1.csv")), ReadFile(dir.File("summary-3.csv")));
  EXPECT_EQ(WithoutFirstLine(results[0].out), WithoutFirstLine(results[1].out));
  EXPECT_EQ(LinesOf(results[1].out)[0],
            "Study of 6 runs (seeds 9,2,40-43), population 60, generations 5, jobs 3.");

  const std::vector<std::string> runs = LinesOf(ReadFile(dir.File("runs-1.csv")));
  ASSERT_EQ(runs.size(), 1 + 6 * 6U);
  EXPECT_EQ(runs[0], "seed,generation,average,best,size");
  EXPECT_EQ(runs[1].rfind("9,0,", 0), 0U) << "the runs in the order given";
  EXPECT_EQ(runs[7].rfind("2,0,", 0), 0U);
  EXPECT_EQ(runs[36].rfind("43,5,", 0), 0U);
  const std::vector<std::string> summary = LinesOf(ReadFile(dir.File("summary-1.csv")));
  ASSERT_EQ(summary.size(), 1 + 6U);
  EXPECT_EQ(summary[6].rfind("5,6,", 0), 0U);
}

struct QuorvaneGeneration {
  std::string average;
  std::string best;
  int size;
};

ChildOptions QuorvaneAt(long seed) {
  ChildOptions options;
  options.argv = {QUORVANE_BINARY};
  options.environment = FixedClockEnvironment(seed);
  return options;
}

// Each block of a Quorvane report: its generation line and the node count of
// its listing.
std::vector<QuorvaneGeneration> ParseReport(const std::string& report) {
  const std::regex line("Average: (\\d+)  Best: (\\d+)");
  const std::regex node(" *\\d+ - [A-Z0-9]+");
  std::vector<QuorvaneGeneration> blocks;
  for (const std::string& text : LinesOf(report)) {
    std::smatch match;
    if (std::regex_match(text, match, line)) {
      blocks.push_back({match[1], match[2], 0});
    } else if (std::regex_match(text, node) && !blocks.empty()) {
      ++blocks.back().size;
    }
  }
  return blocks;
}

// The three programs run side by side: each full-size run takes seconds in
// the sanitizer builds.
TEST(StudyTest, RunsFileHoldsWhatQuorvanePrintsForTheSameSeeds) {
  ScratchDirectory dir;
  const long seeds[] = {1700000000L, 7L};
  ChildOptions study_options;
  study_options.argv = {QUORVANE_STUDY_BINARY,
                        "--seeds",
                        "1700000000,7",
                        "--runs-csv",
                        dir.File("runs.csv"),
                        "--jobs",
                        "2"};
  Child study(study_options);
  Child first(QuorvaneAt(seeds[0]));
  Child second(QuorvaneAt(seeds[1]));
  const ProcessResult reports[] = {first.Finish(), second.Finish()};
  const ProcessResult studied = study.Finish();
  ASSERT_TRUE(ExitedWith(studied, 0)) << studied.status << studied.err;
  const std::vector<std::string> rows = LinesOf(ReadFile(dir.File("runs.csv")));
  ASSERT_EQ(rows.size(), 1 + 2 * 21U);
  std::size_t row = 1;
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(seeds[s]);
    EXPECT_TRUE(ExitedWith(reports[s], 0)) << reports[s].status;
    const std::vector<QuorvaneGeneration> report = ParseReport(reports[s].out);
    ASSERT_EQ(report.size(), 20U);
    ++row;  // generation 0, which Quorvane does not print
    for (int g = 1; g <= 20; ++g, ++row) {
      const QuorvaneGeneration& printed = report[static_cast<std::size_t>(g - 1)];
      EXPECT_EQ(rows[row], std::to_string(seeds[s]) + "," + std::to_string(g) + "," +
                               printed.average + "," + printed.best + "," +
                               std::to_string(printed.size));
    }
  }
}

TEST(StudyTest, HelpPrintsTheUsage) {
  const ProcessResult help = Study({"--help"});
  EXPECT_TRUE(ExitedWith(help, 0)) << help.status;
  EXPECT_EQ(help.out.rfind("Usage: QuorvaneStudy", 0), 0U) << help.out;
  EXPECT_EQ(help.err, "");
}

struct BadInput {
  std::vector<std::string> args;
  std::string message;  // what stands between "QuorvaneStudy: " and the hint
};

// A study this large would not finish within the test's deadline, so a bad
// input that started it would show as a time-out.
const std::vector<std::string> kEndlessStudy = {"--seeds", "1-1000000",     "--population",
                                                "100000",  "--generations", "100000"};

TEST(StudyTest, BadInputStopsBeforeAnyRunWithOneLineAndStatusTwo) {
  ScratchDirectory dir;
  const std::string runs = dir.File("runs.csv");
  const BadInput cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--seeds", "1,x"}, "malformed seed 'x' in the seed list"},
      {{"--seeds", ""}, "the seed list is empty"},
      {{"--seeds", "8-2"}, "the range 8-2 ends below its start"},
      {{"--seeds", "4294967296"}, "seed 4294967296 is outside 0 to 4294967295"},
      {{"--seeds", "0-4294967295"}, "the seed list holds more than 1000000 runs"},
      {{"--seeds", "3,1-5"}, "seed 3 is listed twice"},
      {{"--population", "0"}, "--population wants a whole number from 1 to 100000, not '0'"},
      {{"--generations", "100001"},
       "--generations wants a whole number from 1 to 100000, not '100001'"},
      {{"--jobs", "0"}, "--jobs wants a whole number from 1 to 1000000, not '0'"},
      {{"--runs-csv"}, "option '--runs-csv' needs a value"},
      {{"stray"}, "unexpected argument 'stray'"},
      {With(kEndlessStudy, {"--runs-csv", dir.File("missing/runs.csv")}),
       "cannot create " + dir.File("missing/runs.csv") + ": No such file or directory"},
      {With(kEndlessStudy, {"--summary-csv", dir.path()}),
       "cannot create " + dir.path() + ": it is a directory"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    const ProcessResult study = Study(With({"--runs-csv", runs}, bad.args));
    EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
    EXPECT_EQ(study.err, "QuorvaneStudy: " + bad.message + " (see --help)\n");
    EXPECT_EQ(study.out, "");
    EXPECT_TRUE(dir.Entries().empty()) << testing::PrintToString(dir.Entries());
  }
}

// Runs long enough that a worker is still busy when the test acts on it.
std::vector<std::string> SlowStudy(const ScratchDirectory& dir) {
  return {QUORVANE_STUDY_BINARY,
          "--seeds",
          "1-6",
          "--jobs",
          "2",
          "--generations",
          "200",
          "--runs-csv",
          dir.File("runs.csv"),
          "--summary-csv",
          dir.File("summary.csv")};
}

// The workers of a study; expects two to have started.
std::vector<pid_t> StartedWorkers(const Child& study) {
  std::vector<pid_t> workers = WaitForChildren(study.pid(), 2);
  EXPECT_EQ(workers.size(), 2U);
  return workers;
}

void ExpectNoneRunning(const std::vector<pid_t>& workers) {
  for (const pid_t worker : workers) {
    EXPECT_FALSE(IsRunning(worker)) << worker;
  }
}

TEST(StudyTest, AKilledWorkerFailsTheStudyAndLeavesNoFile) {
  ScratchDirectory dir;
  dir.Write("runs.csv", "earlier\n");
  ChildOptions options;
  options.argv = SlowStudy(dir);
  Child study(options);
  const std::vector<pid_t> workers = StartedWorkers(study);
  ASSERT_FALSE(workers.empty());
  const std::string name = ProcessName(workers[0]);
  ASSERT_EQ(name.rfind("seed ", 0), 0U) << name;
  ASSERT_EQ(kill(workers[0], SIGKILL), 0);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
  EXPECT_EQ(result.err, "QuorvaneStudy: the run of " + name +
                            " failed: its worker was killed by signal 9 (Killed)\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadFile(dir.File("runs.csv")), "earlier\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"runs.csv"});
  ExpectNoneRunning(workers);
}

// Ctrl-C at a terminal sends SIGINT to the whole job, workers included; kill
// sends a signal to the study alone.
TEST(StudyTest, AStopSignalEndsTheStudyByThatSignalAndLeavesNoFile) {
  const struct {
    int signal;
    bool to_group;
  } cases[] = {{SIGINT, true}, {SIGINT, false}, {SIGTERM, false}};
  for (const auto& stop : cases) {
    SCOPED_TRACE(testing::Message() << stop.signal << (stop.to_group ? " to the job" : ""));
    ScratchDirectory dir;
    dir.Write("summary.csv", "earlier\n");
    ChildOptions options;
    options.argv = SlowStudy(dir);
    options.own_process_group = true;
    Child study(options);
    const std::vector<pid_t> workers = StartedWorkers(study);
    ASSERT_EQ(kill(stop.to_group ? -study.pid() : study.pid(), stop.signal), 0);
    const ProcessResult result = study.Finish();
    EXPECT_TRUE(KilledBy(result, stop.signal)) << result.status;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFile(dir.File("summary.csv")), "earlier\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
    ExpectNoneRunning(workers);
  }
}

// Nothing can clean up after SIGKILL but the workers themselves: each asked
// to be killed with its parent.
TEST(StudyTest, WorkersDieWithAStudyKilledOutright) {
  ScratchDirectory dir;
  ChildOptions options;
  options.argv = SlowStudy(dir);
  Child study(options);
  const std::vector<pid_t> workers = StartedWorkers(study);
  ASSERT_EQ(kill(study.pid(), SIGKILL), 0);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(KilledBy(result, SIGKILL)) << result.status;
  for (const pid_t worker : workers) {
    for (int tries = 0; tries < 1000 && IsRunning(worker); ++tries) {
      usleep(10000);
    }
    EXPECT_FALSE(IsRunning(worker)) << worker;
  }
}

TEST(StudyTest, ProgressOnATerminalIsClearedAtTheEnd) {
  const ProcessResult study = Study(With(kSmallStudy, {"--seeds", "1-3"}), true);
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status;
  const std::string erase = "\r\033[K";
  EXPECT_NE(study.err.find(erase + "runs 3/3, "), std::string::npos) << study.err;
  ASSERT_GE(study.err.size(), erase.size());
  EXPECT_EQ(study.err.substr(study.err.size() - erase.size()), erase) << study.err;
}

}  // namespace
