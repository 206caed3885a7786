// End-to-end tests of the built QuorvaneStudy, with Quorvane itself as the
// reference for what a run is.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProcessSupport.h"
#include "TestSupport.h"
#include "posix/ChildProcess.h"
#include "record/Generality.h"
#include "record/TextFields.h"
#include "record/TreeText.h"
#include "report/Summary.h"

namespace study {
namespace {

// Small enough for the sanitizer builds, large enough to reach a score of 0
// and to sample the lists of lengths 5 and more.
const std::vector<std::string> kSmallStudy = {"--population", "60", "--generations", "5",
                                              "--generality", "100"};
// Has to agree with kSmallStudy, since the tests count rows with it: a run has generations 0 to 5,
// so it fills 6 rows of a per-run file.
constexpr int kSmallGenerations = 5;
// Has to agree with kSmallStudy too: the suite that a test builds for the naive check holds the
// study's own lists only at the same generality.
constexpr int kSmallGenerality = 100;

// Runs the built program to its end and returns its status and both of its outputs, whether it
// succeeded or not; the caller judges the status. A test that has to signal the study, limit it or
// change its streams or environment fills a ChildOptions itself instead.
ProcessResult Study(std::vector<std::string> args, bool stderr_terminal = false) {
  args.insert(args.begin(), QUORVANE_STUDY_BINARY);
  ChildOptions options;
  options.argv = args;
  options.stderr_terminal = stderr_terminal;
  return RunProcess(options);
}

// Takes `args` by value, so the shared constants stay as they are. `more` goes to the end, which
// matters after --merge, --compare and --against: the next option ends their list of files.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Text without a newline comes back whole: find gives npos, and npos + 1 wraps round to 0.
std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

TEST(StudyTest, ReplayWritesQuorvanesReportWithoutThePrompt) {
  const std::string golden = ReadFile(GOLDEN_DIR "/clock-12345.txt");
  // An empty golden text would let a replay that prints nothing pass the comparison below.
  ASSERT_FALSE(golden.empty());
  const ProcessResult replay = Study({"--replay", "12345"});
  EXPECT_TRUE(ExitedWith(replay, 0)) << replay.status << replay.err;
  // The prompt is the golden text's last line and has no newline after it, so keeping everything
  // up to and including the last newline cuts off the prompt and nothing else.
  EXPECT_EQ(replay.out, golden.substr(0, golden.rfind('\n') + 1));
  EXPECT_EQ(replay.err, "");
}

TEST(StudyTest, AReplayThatCannotBeWrittenFailsWithOneLine) {
  ChildOptions options;
  options.argv = {QUORVANE_STUDY_BINARY, "--replay", "7", "--population", "60",
                  "--generations",       "5"};
  // Writes to standard output fail as on a full disk. That is a failure of the work, status 1,
  // while a refusal of the arguments is status 2.
  options.stdout_full = true;
  const ProcessResult replay = RunProcess(options);
  EXPECT_TRUE(ExitedWith(replay, 1)) << replay.status;
  EXPECT_EQ(replay.err, "QuorvaneStudy: cannot write the report to standard output\n");
}

// The seed list is out of order, and with three workers the runs can finish in another order
// again. The files must still follow the list, so a study that wrote runs as they finished would
// differ between the two passes.
TEST(StudyTest, OutputsAreTheSameWhateverTheJobs) {
  ScratchDirectory dir;
  std::vector<ProcessResult> results;
  for (const char* jobs : {"1", "3"}) {
    // Gives each pass files of its own in the one directory, such as runs-1.csv and runs-3.csv.
    const std::string tag = std::string("-") + jobs;
    results.push_back(Study(With(kSmallStudy, {"--seeds", "9,2,40-43", "--jobs", jobs, "--runs-csv",
                                               dir.File("runs" + tag + ".csv"), "--summary-csv",
                                               dir.File("summary" + tag + ".csv"), "--dot",
                                               dir.File("best" + tag + ".dot")})));
    EXPECT_TRUE(ExitedWith(results.back(), 0)) << results.back().status << results.back().err;
    EXPECT_EQ(results.back().err, "") << "nothing on standard error when it is not a terminal";
  }
  EXPECT_EQ(ReadFile(dir.File("runs-1.csv")), ReadFile(dir.File("runs-3.csv")));
  EXPECT_EQ(ReadFile(dir.File("summary-1.csv")), ReadFile(dir.File("summary-3.csv")));
  EXPECT_EQ(ReadFile(dir.File("best-1.dot")), ReadFile(dir.File("best-3.dot")));
  // The first line names the number of jobs, the one thing that may differ.
  EXPECT_EQ(WithoutFirstLine(results[0].out), WithoutFirstLine(results[1].out));
  EXPECT_EQ(LinesOf(results[1].out)[0],
            "Study of 6 runs (seeds 9,2,40-43), population 60, generations 5, generality 100, "
            "jobs 3.");

  const std::vector<std::string> runs = LinesOf(ReadFile(dir.File("runs-1.csv")));
  // A header, then 6 seeds (9, 2, 40, 41, 42, 43) with 6 rows each for generations 0 to 5: 37
  // lines.
  ASSERT_EQ(runs.size(), 1 + 6 * 6U);
  // The names are pinned word for word because a merge refuses a per-run file with a column it
  // does not know.
  EXPECT_EQ(runs[0],
            "seed,generation,average,best,size,general_2,general_3,general_4,general_5,general_6,"
            "general_7,general_8,general_9,general_10,general_11,general_12,population,"
            "generations,generality,tournament,mutation,tree_depth,test_lists,passes,min_length,"
            "max_length,tree,simplified,simplified_size,simplified_general_9,"
            "simplified_general_10,simplified_general_11,simplified_general_12");
  EXPECT_EQ(runs[1].rfind("9,0,", 0), 0U) << "the runs in the order given";
  EXPECT_EQ(runs[7].rfind("2,0,", 0), 0U);
  EXPECT_EQ(runs[36].rfind("43,5,", 0), 0U);
  const std::vector<std::string> summary = LinesOf(ReadFile(dir.File("summary-1.csv")));
  ASSERT_EQ(summary.size(), 1 + 6U);
  // The summary has one row per generation; its last starts with generation 5 and the 6 runs it
  // sums up.
  EXPECT_EQ(summary[6].rfind("5,6,", 0), 0U);
}

// The scores stay text, to be compared with the cells of the per-run file as they were printed.
// `size` is counted, not read: ParseReport adds one for each node line of the listing.
struct QuorvaneGeneration {
  std::string average;
  std::string best;
  int size;
};

// Quorvane gets no seed as an argument. The environment fixes its clock at `seed`, and the run it
// then makes has to be the one the study makes for that seed.
ChildOptions QuorvaneAt(long seed) {
  ChildOptions options;
  options.argv = {QUORVANE_BINARY};
  options.environment = FixedClockEnvironment(seed);
  return options;
}

// Each block of a Quorvane report: its generation line and the node count of
// its listing.
std::vector<QuorvaneGeneration> ParseReport(const std::string& report) {
  // Both patterns must match a whole line, since regex_match allows nothing before or after. A
  // line such as "  3 - SR" counts as one node.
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
// the sanitizer builds. The study measures generality, as by default, which
// draws nothing from the run's generator.
TEST(StudyTest, RunsFileHoldsWhatQuorvanePrintsForTheSameSeeds) {
  ScratchDirectory dir;
  // In the same order as --seeds below, because the rows of the per-run file follow that order.
  const long seeds[] = {1700000000L, 7L};
  ChildOptions study_options;
  study_options.argv = {QUORVANE_STUDY_BINARY,
                        "--seeds",
                        "1700000000,7",
                        "--runs-csv",
                        dir.File("runs.csv"),
                        "--jobs",
                        "2"};
  // A Child runs from its construction on and Finish waits for it, so all three have to be
  // constructed before the first Finish; otherwise they would run one after another.
  Child study(study_options);
  Child first(QuorvaneAt(seeds[0]));
  Child second(QuorvaneAt(seeds[1]));
  const ProcessResult reports[] = {first.Finish(), second.Finish()};
  const ProcessResult studied = study.Finish();
  ASSERT_TRUE(ExitedWith(studied, 0)) << studied.status << studied.err;
  const std::vector<std::string> rows = LinesOf(ReadFile(dir.File("runs.csv")));
  // A header, then 21 rows for each of the two seeds: generations 0 to 20 at the default settings.
  ASSERT_EQ(rows.size(), 1 + 2 * 21U);
  // Runs on through the whole file, across both seeds: the first seed's rows are 1 to 21, the
  // second's 22 to 42.
  std::size_t row = 1;
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(seeds[s]);
    EXPECT_TRUE(ExitedWith(reports[s], 0)) << reports[s].status;
    const std::vector<QuorvaneGeneration> report = ParseReport(reports[s].out);
    ASSERT_EQ(report.size(), 20U);
    ++row;  // generation 0, which Quorvane does not print
    for (int g = 1; g <= 20; ++g, ++row) {
      // Generation 0 is missing from the report, so generation g is its block g - 1.
      const QuorvaneGeneration& printed = report[static_cast<std::size_t>(g - 1)];
      const std::vector<std::string> cells = Split(rows[row], ',');
      // The first five cells are seed, generation, average, best and size. The columns after them
      // have no counterpart in the report.
      EXPECT_EQ(
          std::vector<std::string>(cells.begin(), cells.begin() + 5),
          (std::vector<std::string>{std::to_string(seeds[s]), std::to_string(g), printed.average,
                                    printed.best, std::to_string(printed.size)}));
    }
  }
}

TEST(StudyTest, HelpPrintsTheUsage) {
  const ProcessResult help = Study({"--help"});
  EXPECT_TRUE(ExitedWith(help, 0)) << help.status;
  EXPECT_EQ(help.out.rfind("Usage: QuorvaneStudy", 0), 0U) << help.out;
  EXPECT_EQ(help.err, "");
}

// One command line to refuse. The tests put the program's name before the message and the hint
// after it, so a case holds just what differs.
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
      {{"--generality", "362881"},
       "--generality wants a whole number from 0 to 362880, not '362881'"},
      {{"--merge", "earlier.csv"}, "--runs-csv does not go with --merge"},
      {{"--shard", "4/4"},
       "--shard wants K/N, a part K from 0 to N - 1 of N parts from 1 to 1000000, not '4/4'"},
      {{"--shard", "1/0"},
       "--shard wants K/N, a part K from 0 to N - 1 of N parts from 1 to 1000000, not '1/0'"},
      {{"--shard", "2"},
       "--shard wants K/N, a part K from 0 to N - 1 of N parts from 1 to 1000000, not '2'"},
      {{"--seeds", "1-3", "--shard", "0/9", "--summary-csv", dir.File("s.csv")},
       "shard 0/9 holds no seeds, so it writes only --runs-csv and --checkpoint"},
      {With(kEndlessStudy, {"--dot", dir.File("missing/best.dot")}),
       "cannot create " + dir.File("missing/best.dot") + ": No such file or directory"},
      {With(kEndlessStudy, {"--runs-csv", dir.File("missing/runs.csv")}),
       "--runs-csv was given twice"},
      {With(kEndlessStudy, {"--summary-csv", dir.path()}),
       "cannot create " + dir.path() + ": it is a directory"},
      {With(kEndlessStudy, {"--summary-csv", ""}), "--summary-csv was given an empty file name"},
      {With(kEndlessStudy, {"--summary-csv", dir.path() + "/./runs.csv"}),
       "--runs-csv and --summary-csv name the same file"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    // A valid --runs-csv stands in front of each case. It is why a second one is "given twice",
    // why --merge is told that --runs-csv does not go with it, and why a summary at "/./runs.csv"
    // names the same file.
    const ProcessResult study = Study(With({"--runs-csv", runs}, bad.args));
    EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
    EXPECT_EQ(study.err, "QuorvaneStudy: " + bad.message + " (see --help)\n");
    EXPECT_EQ(study.out, "");
    // Not even the valid --runs-csv target may have been created.
    EXPECT_TRUE(dir.Entries().empty()) << testing::PrintToString(dir.Entries());
  }
}

// Runs long enough that a worker is still busy when the test acts on it.
std::vector<std::string> SlowStudy(const ScratchDirectory& dir) {
  // Holds the program's path as well, to be used as argv directly. Six seeds for two jobs leave
  // four seeds waiting while the first two run, so a stop or a failure comes with work still to be
  // started.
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

// True for an empty list as well, so StartedWorkers checks the number of workers by itself.
bool NamedForTheirSeeds(const std::vector<pid_t>& workers) {
  return std::all_of(workers.begin(), workers.end(),
                     [](pid_t worker) { return ProcessName(worker).rfind("seed ", 0) == 0; });
}

// The workers of a study; expects two to have started. A worker takes its
// seed's name only after the fork, so a busy machine can show it unnamed for
// a while.
std::vector<pid_t> StartedWorkers(const Child& study) {
  // The steady clock does not jump when the system's time is set, so the minute is a real limit.
  // When it runs out the function still returns, and the caller's own checks tell what is missing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<pid_t> workers = WaitForChildren(study.pid(), 2);
  while (!NamedForTheirSeeds(workers) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The list is read anew on each try: a worker that ended in the meantime gives way to one with
    // another process id, and the old id would never show a seed's name.
    workers = WaitForChildren(study.pid(), 2);
  }
  // An EXPECT, since googletest's ASSERT macros need a function that returns void. A caller that
  // takes an element checks that there is one first.
  EXPECT_EQ(workers.size(), 2U);
  return workers;
}

// Looks once and does not wait: a study that ends by itself or by a signal it can handle must have
// taken its workers down before it is gone. After a SIGKILL they die on their own a little later,
// so that test polls instead.
void ExpectNoneRunning(const std::vector<pid_t>& workers) {
  for (const pid_t worker : workers) {
    EXPECT_FALSE(IsRunning(worker)) << worker;
  }
}

// An ignored SIGCHLD, which children inherit, would let the system reap the
// workers before the study sees how they ended.
TEST(StudyTest, AKilledWorkerFailsTheStudyAndLeavesNoFile) {
  for (const bool sigchld_ignored : {false, true}) {
    SCOPED_TRACE(sigchld_ignored ? "SIGCHLD ignored" : "SIGCHLD default");
    ScratchDirectory dir;
    // Stands for the result of an earlier study, which a failed one must leave as it was.
    dir.Write("runs.csv", "earlier\n");
    ChildOptions options;
    options.argv = SlowStudy(dir);
    options.sigchld_ignored = sigchld_ignored;
    Child study(options);
    const std::vector<pid_t> workers = StartedWorkers(study);
    ASSERT_FALSE(workers.empty());
    // Read before the kill, while the worker is there to be asked. The error must quote the name:
    // a worker called "seed 1" gives "the run of seed 1 failed".
    const std::string name = ProcessName(workers[0]);
    ASSERT_EQ(name.rfind("seed ", 0), 0U) << name;
    ASSERT_EQ(kill(workers[0], SIGKILL), 0);
    const ProcessResult result = study.Finish();
    EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
    EXPECT_EQ(result.err, "QuorvaneStudy: the run of " + name +
                              " failed: its worker was killed by signal 9 (Killed)\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(dir.File("runs.csv")), "earlier\n");
    // The earlier file is the one entry: no summary.csv, and no half-written file under another
    // name.
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"runs.csv"});
    ExpectNoneRunning(workers);
  }
}

TEST(StudyTest, AStudyStartedWithSigchldIgnoredWritesWhatAnyOtherDoes) {
  ScratchDirectory dir;
  std::vector<ProcessResult> results;
  for (const bool sigchld_ignored : {false, true}) {
    const std::string tag = sigchld_ignored ? "-ignored" : "-default";
    ChildOptions options;
    options.argv = With(kSmallStudy, {"--seeds", "1-4", "--jobs", "2", "--runs-csv",
                                      dir.File("runs" + tag + ".csv")});
    options.argv.insert(options.argv.begin(), QUORVANE_STUDY_BINARY);
    options.sigchld_ignored = sigchld_ignored;
    results.push_back(RunProcess(options));
    EXPECT_TRUE(ExitedWith(results.back(), 0)) << tag << results.back().err;
  }
  // The whole output is compared, title included, since both studies had the same seeds and jobs.
  EXPECT_EQ(results[0].out, results[1].out);
  EXPECT_EQ(ReadFile(dir.File("runs-default.csv")), ReadFile(dir.File("runs-ignored.csv")));
  // Two missing or empty files would be equal too.
  EXPECT_FALSE(ReadFile(dir.File("runs-default.csv")).empty());
  // A merge and a comparison wait for gnuplot, a child of their own.
  if (FindInPath("gnuplot").empty()) {
    GTEST_SKIP() << "the plots need gnuplot";
  }
  // The two files are those just written, and the status alone is checked. Were SIGCHLD left
  // ignored, the system would discard gnuplot's exit status and waiting for it would fail.
  const std::vector<std::string> commands[] = {
      {"--merge", dir.File("runs-default.csv"), "--plot", dir.File("merge.svg")},
      {"--compare", dir.File("runs-default.csv"), "--against", dir.File("runs-ignored.csv"),
       "--plot", dir.File("compare.svg")},
  };
  for (const std::vector<std::string>& command : commands) {
    ChildOptions options;
    options.argv = With({QUORVANE_STUDY_BINARY}, command);
    options.sigchld_ignored = true;
    const ProcessResult result = RunProcess(options);
    EXPECT_TRUE(ExitedWith(result, 0)) << command[0] << ": " << result.err;
  }
}

// Ctrl-C at a terminal sends SIGINT to the whole job, workers included; kill
// sends a signal to the study alone.
TEST(StudyTest, AStopSignalEndsTheStudyByThatSignalAndLeavesNoFile) {
  // SIGINT, SIGHUP and SIGQUIT come both ways, as a terminal sends them to the whole job and as
  // kill sends them to one process. SIGTERM is sent to the study alone.
  const struct {
    int signal;
    bool to_group;
  } cases[] = {{SIGINT, true},  {SIGINT, false}, {SIGTERM, false}, {SIGHUP, true},
               {SIGHUP, false}, {SIGQUIT, true}, {SIGQUIT, false}};
  for (const auto& stop : cases) {
    SCOPED_TRACE(testing::Message() << stop.signal << (stop.to_group ? " to the job" : ""));
    ScratchDirectory dir;
    dir.Write("summary.csv", "earlier\n");
    ChildOptions options;
    options.argv = SlowStudy(dir);
    // The study leads a process group of its own, so a signal to that group reaches the study and
    // its workers but not the test.
    options.own_process_group = true;
    Child study(options);
    const std::vector<pid_t> workers = StartedWorkers(study);
    // A negative process id addresses the whole group of that number.
    ASSERT_EQ(kill(stop.to_group ? -study.pid() : study.pid(), stop.signal), 0);
    const ProcessResult result = study.Finish();
    // The study must die of the signal itself, not exit with a status of its own, so that a shell
    // or a script that started it can tell it was interrupted.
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
    // The test is not the workers' parent and cannot wait for them, so it asks again every 10 ms,
    // up to 1000 times: about 10 seconds for each worker.
    for (int tries = 0; tries < 1000 && IsRunning(worker); ++tries) {
      usleep(10000);
    }
    EXPECT_FALSE(IsRunning(worker)) << worker;
  }
  EXPECT_TRUE(dir.Entries().empty()) << "pending files have no name to leave behind";
}

TEST(StudyTest, ProgressOnATerminalIsClearedAtTheEnd) {
  // The last argument makes standard error a terminal, without which a study writes no progress.
  const ProcessResult study = Study(With(kSmallStudy, {"--seeds", "1-3"}), true);
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status;
  // A carriage return, then the terminal's sequence for erasing from the cursor to the end of the
  // line: what is written next replaces the line before it.
  const std::string erase = "\r\033[K";
  EXPECT_NE(study.err.find(erase + "runs 3/3, "), std::string::npos) << study.err;
  // With less text than that, the subtraction below would wrap round and substr would throw.
  ASSERT_GE(study.err.size(), erase.size());
  // Ending with the erasure means that no progress line is left on the screen.
  EXPECT_EQ(study.err.substr(study.err.size() - erase.size()), erase) << study.err;
}

// PATH is the empty directory alone, so gnuplot is not found even on a machine that has it.
std::string NoGnuplotPath(const ScratchDirectory& empty) { return "PATH=" + empty.path(); }

TEST(StudyTest, APlotWithoutGnuplotStopsBeforeAnyRunWithOneLineAndStatusTwo) {
  ScratchDirectory dir;
  ScratchDirectory empty;
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merge" : "study");
    ChildOptions options;
    // The merge names a file that was never written. Being told of gnuplot and not of that file
    // shows that gnuplot is looked for before any input is read. The study's case is too long to
    // finish, so a late check would show as a time-out.
    options.argv =
        merge ? std::vector<std::string>{QUORVANE_STUDY_BINARY, "--merge", dir.File("earlier.csv")}
              : With({QUORVANE_STUDY_BINARY}, kEndlessStudy);
    options.argv = With(
        options.argv, {"--plot", dir.File("study.svg"), "--summary-csv", dir.File("summary.csv")});
    options.environment = {NoGnuplotPath(empty)};
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
    EXPECT_EQ(study.err,
              "QuorvaneStudy: --plot needs gnuplot, and there is none in PATH (see --help)\n");
    EXPECT_TRUE(dir.Entries().empty()) << testing::PrintToString(dir.Entries());
  }
}

// A gnuplot that fails the way a real one does when it cannot draw.
TEST(StudyTest, APlotThatCannotBeDrawnFailsTheStudyAndLeavesNoFile) {
  ScratchDirectory bin;
  // Two lines on standard error and status 3: the study's message has to give the status and the
  // first line, and leave out "more".
  const std::string fake = bin.Write("gnuplot",
                                     "#!/bin/sh\n"
                                     "printf 'line 3: cannot draw\\nmore\\n' >&2\n"
                                     "exit 3\n");
  // Without the execute permission the script could not be run as a program.
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  ScratchDirectory dir;
  dir.Write("summary.csv", "earlier\n");
  ChildOptions options;
  options.argv = With({QUORVANE_STUDY_BINARY},
                      With(kSmallStudy, {"--seeds", "1-2", "--runs-csv", dir.File("runs.csv"),
                                         "--summary-csv", dir.File("summary.csv"), "--plot",
                                         dir.File("study.svg"), "--dot", dir.File("best.dot")}));
  // The fake stands before the rest of PATH, so it is found even where a real gnuplot is
  // installed.
  options.environment = {"PATH=" + bin.path() + ":" + std::getenv("PATH")};
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
  EXPECT_EQ(study.err, "QuorvaneStudy: cannot draw " + dir.File("study.svg") +
                           ": gnuplot exited with status 3: line 3: cannot draw\n");
  EXPECT_EQ(study.out, "");
  // The per-run file and the graph could have been written without a picture, but the outputs come
  // together or not at all: the earlier summary is still the only file.
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
  EXPECT_EQ(ReadFile(dir.File("summary.csv")), "earlier\n");
}

// A per-run file's rows, each split into its cells, header first.
std::vector<std::vector<std::string>> Cells(const std::string& csv) {
  // Row 0 is the header, so in a file of small studies generation g of run r, both from 0, is row
  // 1 + 6r + g.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : LinesOf(csv)) {
    rows.push_back(Split(line, ','));
  }
  return rows;
}

// The column of `name` in a header row.
std::size_t Column(const std::vector<std::string>& header, const std::string& name) {
  // Found by name, so that a column added to the file does not shift what the tests read.
  const auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << name;
  return static_cast<std::size_t>(at - header.begin());
}

// Sorts a copy of its own. The values 4, 1, 3, 2 give (2 + 3) / 2 = 2.5, while 3, 1, 2 give their
// middle value, 2. REQUIRES: at least one value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each length's share of the suite's lists that the naive check finds the
// tree with these pre-order kinds sorts.
std::vector<double> NaiveShares(const GeneralitySuite& suite, const std::string& kinds_text) {
  // Works from the tree text in the per-run file and not from the study's figures, so the shares
  // are a second measurement of the same program, on the same lists.
  std::vector<Nodes> kinds;
  EXPECT_TRUE(ParsePreorderKinds(kinds_text, &kinds)) << kinds_text;
  const TreePtr tree = TreeFromKinds(kinds);
  std::vector<double> shares;
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    // Totals starts at the shortest length, so a length is turned into an index by taking
    // kMinGeneralityLength off. The shares returned are in the same order.
    const int total = suite.Totals()[static_cast<std::size_t>(length - kMinGeneralityLength)];
    int sorted = 0;
    for (int i = 0; i < total; ++i) {
      sorted += SortsNaive(tree.get(), suite.List(length, i)) ? 1 : 0;
    }
    // The cast comes before the division, which between two ints would give 0 for anything short
    // of a full count.
    shares.push_back(static_cast<double>(sorted) / total);
  }
  return shares;
}

// Both ends are included, and a length counts once however many lists it has. For lengths 5 to 9
// it adds the shares at indexes 3 to 7 and divides by 5.
double Mean(const std::vector<double>& shares, int first, int last) {
  double sum = 0;
  for (int length = first; length <= last; ++length) {
    sum += shares[static_cast<std::size_t>(length - kMinGeneralityLength)];
  }
  return sum / (last - first + 1);
}

// The final trees are measured again here with the naive check; the
// summary's last row follows from those shares and from which runs had a
// best program sorting all of 5 to 9 by then, read off the per-run file.
TEST(StudyTest, GeneralityColumnsOfAThreeSeedStudyFollowFromTheNaiveCheck) {
  ScratchDirectory dir;
  const ProcessResult study = Study(
      With(kSmallStudy, {"--seeds", "4,1,2", "--runs-csv", dir.File("runs.csv"), "--summary-csv",
                         dir.File("summary.csv"), "--dot", dir.File("best.dot")}));
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  const std::vector<std::vector<std::string>> runs = Cells(ReadFile(dir.File("runs.csv")));
  // A header and 3 runs of 6 rows: 19 rows.
  ASSERT_EQ(runs.size(), 1 + 3 * (kSmallGenerations + 1U));
  // The shares stand side by side from length 2 on, so length L is L - 2 columns further right.
  const std::size_t first_share = Column(runs[0], "general_2");
  const std::size_t tree = Column(runs[0], "tree");
  // Made with the study's own generality, so its lists are the ones the study measured on.
  const GeneralitySuite suite(kSmallGenerality);
  std::vector<double> trained;
  std::vector<double> beyond;
  int general_runs = 0;
  // What decides between two final programs, in the order in which `better` below compares them.
  struct Candidate {
    int best;
    double generality;
    int size;
    unsigned seed;
  };
  std::vector<Candidate> finals;
  for (std::size_t run = 0; run < 3; ++run) {
    // Stays true once a generation has set it: the summary counts the runs that had such a program
    // by a generation, even if a later best program sorts less.
    bool general = false;
    for (std::size_t g = 0; g <= kSmallGenerations; ++g) {
      const std::vector<std::string>& row = runs[1 + run * (kSmallGenerations + 1) + g];
      bool all = true;
      for (int length = kTrainedFirstLength; length <= kTrainedLastLength; ++length) {
        // Shares are written with six decimals, and 1.000000 stands for every list of that length
        // sorted. One length short of it is enough to clear `all` for this generation.
        all = all && row[first_share + static_cast<std::size_t>(length - 2)] == "1.000000";
      }
      general = general || all;
    }
    general_runs += general ? 1 : 0;
    // The last row of each run, rows 6, 12 and 18, is generation 5, where the final tree is
    // written.
    const std::vector<std::string>& last = runs[(run + 1) * (kSmallGenerations + 1)];
    SCOPED_TRACE("seed " + last[0]);
    ASSERT_EQ(last[1], std::to_string(kSmallGenerations));
    const std::vector<double> shares = NaiveShares(suite, last[tree]);
    for (std::size_t i = 0; i < shares.size(); ++i) {
      // Compared as text, after the same formatting, so no tolerance is needed.
      EXPECT_EQ(last[first_share + i], FormatFraction(shares[i])) << "length " << i + 2;
    }
    // The two medians are checked separately, one over the trained lengths and one over those
    // beyond. The choice of the best program below uses one mean over both ranges.
    trained.push_back(Mean(shares, kTrainedFirstLength, kTrainedLastLength));
    beyond.push_back(Mean(shares, kBeyondFirstLength, kBeyondLastLength));
    finals.push_back({std::stoi(last[3]), Mean(shares, kTrainedFirstLength, kBeyondLastLength),
                      std::stoi(last[4]), static_cast<unsigned>(std::stoul(last[0]))});
  }
  const std::vector<std::vector<std::string>> summary = Cells(ReadFile(dir.File("summary.csv")));
  // A header and generations 0 to 5: 7 rows, the last of which is checked.
  ASSERT_EQ(summary.size(), kSmallGenerations + 2U);
  const std::vector<std::string>& header = summary[0];
  const std::vector<std::string>& last = summary.back();
  EXPECT_EQ(last[Column(header, "general_median")], FormatFraction(Median(trained)));
  EXPECT_EQ(last[Column(header, "beyond_median")], FormatFraction(Median(beyond)));
  EXPECT_EQ(last[Column(header, "general_runs")], std::to_string(general_runs));
  EXPECT_EQ(last[Column(header, "p_general")], FormatFraction(general_runs / 3.0));

  // The lower score wins, then the higher generality, then the smaller tree, then the lower seed.
  // Seeds do not repeat within a study, so two candidates are never equal and the choice does not
  // depend on the order 4, 1, 2 in which they ran.
  const auto better = [](const Candidate& a, const Candidate& b) {
    return a.best != b.best               ? a.best < b.best
           : a.generality != b.generality ? a.generality > b.generality
           : a.size != b.size             ? a.size < b.size
                                          : a.seed < b.seed;
  };
  const Candidate chosen = *std::min_element(finals.begin(), finals.end(), better);
  const std::string dot = ReadFile(dir.File("best.dot"));
  // rfind from position 0 can match only at the very start, so this compares the beginning of the
  // text and leaves the rest of the first line open.
  EXPECT_EQ(dot.rfind("// The best final program of the study: seed " +
                          std::to_string(chosen.seed) + ", score " + std::to_string(chosen.best) +
                          ", generality " + FormatFraction(chosen.generality),
                      0),
            0U)
      << dot;
  // The opening bracket restricts the count to the labels of nodes, so the number of matches is
  // the number of nodes drawn.
  const std::regex label(R"(\[label=")");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(dot.begin(), dot.end(), label), std::sregex_iterator()),
      chosen.size);
}

// Seed 5 is measured on the same lists whether it runs alone or beside
// another seed, in another study.
TEST(StudyTest, EveryStudyMeasuresOnTheSameTestLists) {
  ScratchDirectory dir;
  ASSERT_TRUE(
      ExitedWith(Study(With(kSmallStudy, {"--seeds", "5", "--runs-csv", dir.File("a.csv")})), 0));
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "8,5", "--jobs", "2", "--runs-csv", dir.File("b.csv")})),
      0));
  const std::vector<std::string> alone = LinesOf(ReadFile(dir.File("a.csv")));
  const std::vector<std::string> beside = LinesOf(ReadFile(dir.File("b.csv")));
  ASSERT_EQ(alone.size(), kSmallGenerations + 2U);
  ASSERT_EQ(beside.size(), 2 * kSmallGenerations + 3U);
  // The file of seeds 8 and 5 has a header and 6 rows of seed 8 before seed 5, which starts at
  // index 5 + 2 = 7. The header is left out of both sides.
  EXPECT_EQ(std::vector<std::string>(alone.begin() + 1, alone.end()),
            std::vector<std::string>(beside.begin() + kSmallGenerations + 2, beside.end()));
}

// What a study or a merge wrote: its files and its standard output.
struct Report {
  std::string summary;
  std::string dot;
  // Empty where gnuplot is missing. Both sides of a comparison are then empty, so they still
  // match.
  std::string plot;
  std::string out;
};

// An empty answer from FindInPath means there is none. The tests then leave the plot out and still
// check the other outputs.
bool PlotsAvailable() { return !FindInPath("gnuplot").empty(); }

// Runs the study or merge with `args`, asking for the summary, the graph
// and, where gnuplot is installed, the plot in `dir` under `tag`.
Report Produce(std::vector<std::string> args, const ScratchDirectory& dir, const std::string& tag) {
  // The outputs go after the caller's arguments, where the first of them ends the list of files if
  // `args` is a merge. The tag keeps several reports apart in one directory.
  args = With(args, {"--summary-csv", dir.File(tag + ".csv"), "--dot", dir.File(tag + ".dot")});
  if (PlotsAvailable()) {
    args = With(args, {"--plot", dir.File(tag + ".svg")});
  }
  const ProcessResult result = Study(args);
  EXPECT_TRUE(ExitedWith(result, 0)) << result.status << result.err;
  // A successful study or merge has nothing to say on standard error.
  EXPECT_EQ(result.err, "");
  return {ReadFile(dir.File(tag + ".csv")), ReadFile(dir.File(tag + ".dot")),
          PlotsAvailable() ? ReadFile(dir.File(tag + ".svg")) : "", result.out};
}

void ExpectSameReport(const Report& merged, const Report& studied) {
  // Two summaries that are both missing would compare equal, so the reference must hold something.
  EXPECT_FALSE(studied.summary.empty());
  EXPECT_EQ(merged.summary, studied.summary);
  EXPECT_EQ(merged.dot, studied.dot);
  EXPECT_EQ(merged.plot, studied.plot);
  // The title says whether it was a study or a merge, so it is the one line allowed to differ.
  EXPECT_EQ(WithoutFirstLine(merged.out), WithoutFirstLine(studied.out));
}

TEST(StudyTest, TwelveSeedsRunAsThreeShardsMergeIntoWhatOneStudyWrites) {
  ScratchDirectory dir;
  const Report whole = Produce(With(kSmallStudy, {"--seeds", "1-12", "--jobs", "3"}), dir, "whole");
  std::vector<std::string> merge = {"--merge"};
  // The parts are of unequal size and do not follow each other: seed 10 is in the first, between 3
  // and 4.
  for (const char* shard : {"1-3,10", "4-7", "8,9,11,12"}) {
    const std::string file = dir.File(std::string("shard-") + shard + ".csv");
    ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", shard, "--runs-csv", file})), 0));
    merge.push_back(file);
  }
  const Report merged = Produce(merge, dir, "merged");
  // Everything is compared with a study that ran the seeds in the order the files bring them.
  // Against the study of 1-12, whose order differs, just the summary and the graph are compared.
  ExpectSameReport(merged,
                   Produce(With(kSmallStudy, {"--seeds", "1-3,10,4-7,8,9,11,12"}), dir, "union"));
  EXPECT_EQ(merged.summary, whole.summary) << "the summary depends on the set of runs only";
  EXPECT_EQ(merged.dot, whole.dot);
  // The equality covers the effort's intervals, which a study of 12 runs
  // at this size has by its last generation.
  const std::vector<std::string> rows = LinesOf(merged.summary);
  const std::vector<std::string> columns = Split(rows[0], ',');
  const std::vector<std::string> last = Split(rows.back(), ',');
  for (const char* column :
       {"effort_low", "effort_high", "effort_general_low", "effort_general_high"}) {
    const auto at = std::find(columns.begin(), columns.end(), column);
    ASSERT_NE(at, columns.end()) << column;
    EXPECT_NE(last[static_cast<std::size_t>(at - columns.begin())], "") << column;
  }
  EXPECT_EQ(LinesOf(merged.out)[0],
            "Merge of 12 runs from 3 files, population 60, generations 5, generality 100.");
}

TEST(StudyTest, AMergeOfOneFileIsTheStudyThatWroteIt) {
  ScratchDirectory dir;
  // The study writes its reports and the per-run file in one go. That file alone then has to be
  // enough for the merge to give the same summary, graph, plot and tables.
  const Report studied = Produce(
      With(kSmallStudy, {"--seeds", "30-33", "--runs-csv", dir.File("runs.csv")}), dir, "study");
  ExpectSameReport(Produce({"--merge", dir.File("runs.csv")}, dir, "merge"), studied);
}

// Changes the first place where `from` stands and no other, which decides the line a damaged file
// is refused for. If `from` is not there, the test fails and the text comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Unlike BadInput's, these messages are followed by no hint to --help, because the fault is in a
// file and not in the arguments.
struct BadMerge {
  const char* what;
  std::vector<std::string> files;  // the names of the files below
  std::string message;             // after "QuorvaneStudy: "
};

// Every refusal is one line naming the file and line, and writes nothing.
TEST(StudyTest, AMergeRefusesFilesThatDoNotMakeOneStudy) {
  ScratchDirectory inputs;
  ASSERT_TRUE(
      ExitedWith(Study(With(kSmallStudy, {"--seeds", "1-2", "--runs-csv", inputs.File("a.csv"),
                                          "--summary-csv", inputs.File("summary.csv")})),
                 0));
  ASSERT_TRUE(
      ExitedWith(Study({"--seeds", "3", "--population", "50", "--generations", "5", "--generality",
                        "100", "--runs-csv", inputs.File("other-population.csv")}),
                 0));
  const std::string a = ReadFile(inputs.File("a.csv"));
  const std::vector<std::string> lines = LinesOf(a);
  // Seed 1's last row holds its tree, line 7 of the file.
  const std::string tree = Split(lines[6], ',')[Column(Split(lines[0], ','), "tree")];
  inputs.Write("truncated.csv", a.substr(0, a.size() - 20));
  inputs.Write("short.csv", a.substr(0, a.find("\n2,3,") + 1));
  inputs.Write("broken-tree.csv", Replaced(a, "," + tree + ",", "," + tree + " SR,"));
  inputs.Write("malformed.csv", Replaced(a, ",60,5,100,", ",6x,5,100,"));
  inputs.Write("unknown-column.csv", Replaced(a, ",tree,", ",foo,"));
  // The first newline ends the header, so the header gets a second column "tree" while the rows
  // stay as they were.
  inputs.Write("tree-twice.csv", Replaced(a, "\n", ",tree\n"));
  const std::string at = inputs.path() + "/";
  const BadMerge cases[] = {
      {"another population",
       {"a.csv", "other-population.csv"},
       at + "other-population.csv:2: population 50, not 60 as in " + at + "a.csv"},
      {"a repeated seed",
       {"a.csv", "a.csv"},
       at + "a.csv:2: seed 1 again, first at " + at + "a.csv:2"},
      {"a file cut in a line",
       {"truncated.csv"},
       at + "truncated.csv:13: the line is cut short: it has no end of line"},
      {"a file cut between lines",
       {"short.csv"},
       at + "short.csv:10: seed 2 stops at generation 2 of 5"},
      {"a broken tree",
       {"broken-tree.csv"},
       at + "broken-tree.csv:7: the tree '" + tree + " SR' is not one whole tree"},
      {"another CSV",
       {"summary.csv"},
       at + "summary.csv:1: not a per-run file: its first line is not the header a study writes"},
      {"a malformed number", {"malformed.csv"}, at + "malformed.csv:2: malformed population '6x'"},
      {"an unknown column",
       {"unknown-column.csv"},
       at + "unknown-column.csv:1: unknown column 'foo'"},
      {"a column twice", {"tree-twice.csv"}, at + "tree-twice.csv:1: twice the column 'tree'"},
      {"a missing file",
       {"missing.csv"},
       "cannot read " + at + "missing.csv: No such file or directory"},
  };
  // Apart from the inputs, so that it being empty proves that a refused merge wrote nothing.
  ScratchDirectory out;
  for (const BadMerge& bad : cases) {
    SCOPED_TRACE(bad.what);
    std::vector<std::string> args = {"--merge"};
    for (const std::string& file : bad.files) {
      args.push_back(inputs.File(file));
    }
    const ProcessResult merge = Study(
        With(args, {"--summary-csv", out.File("summary.csv"), "--dot", out.File("best.dot")}));
    EXPECT_TRUE(ExitedWith(merge, 2)) << merge.status;
    EXPECT_EQ(merge.err, "QuorvaneStudy: " + bad.message + "\n");
    EXPECT_EQ(merge.out, "");
    EXPECT_TRUE(out.Entries().empty()) << testing::PrintToString(out.Entries());
  }
}

// The comparison's CSV as rows of cells by column name.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& csv) {
  const std::vector<std::string> lines = LinesOf(csv);
  std::vector<std::map<std::string, std::string>> rows;
  // Empty text gives no rows, which the tests notice by the number of rows they expect.
  if (lines.empty()) {
    return rows;
  }
  const std::vector<std::string> columns = Split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = Split(lines[i], ',');
    EXPECT_EQ(cells.size(), columns.size()) << lines[i];
    std::map<std::string, std::string> row;
    // Bounded by both lengths: a row that is too short or too long has failed the check above and
    // must not be read past its end or the header's.
    for (std::size_t c = 0; c < cells.size() && c < columns.size(); ++c) {
      row[columns[c]] = cells[c];
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(StudyTest, AStudyComparedWithACopyOfItselfShowsNoDifference) {
  ScratchDirectory dir;
  const std::string a = dir.File("a.csv");
  ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", "1-8", "--runs-csv", a})), 0));
  // A copy under another name, because a file that is in both sets is refused.
  const std::string b = dir.Write("b.csv", ReadFile(a));
  const ProcessResult compared =
      Study({"--compare", a, "--against", b, "--summary-csv", dir.File("comparison.csv")});
  ASSERT_TRUE(ExitedWith(compared, 0)) << compared.status << compared.err;
  EXPECT_EQ(compared.err, "");
  const auto rows = CsvRows(ReadFile(dir.File("comparison.csv")));
  ASSERT_EQ(rows.size(), kSmallGenerations + 1U);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("generation"));
    // With the same runs on both sides no test can find a difference, so each p-value is exactly
    // 1, and correcting it for the number of tests cannot raise it further.
    for (const char* p :
         {"p_solved", "p_solved_holm", "p_best", "p_best_holm", "p_general", "p_general_holm"}) {
      EXPECT_EQ(row.at(p), "1") << p;
    }
    // An a12 of one half says that a run of either set is as likely to have the better score as a
    // run of the other.
    EXPECT_EQ(row.at("a12_best"), "0.500000");
    EXPECT_EQ(row.at("solved_a"), row.at("solved_b"));
    // Generation 0 has been evaluated too, so by generation g there are g + 1 populations of 60:
    // 60 programs at generation 0 and 360 at generation 5.
    EXPECT_EQ(row.at("programs_a"), std::to_string(60 * (std::stoi(row.at("generation")) + 1)));
  }
  EXPECT_EQ(LinesOf(compared.out)[1],
            "A: 8 runs from 1 file, population 60, generations 5, generality 100.");
}

// A from two shards, B from one file of another population and fewer
// generations: the comparison covers the generations both have, and its
// counts are those of each study's own summary.
TEST(StudyTest, AComparisonOfTwoSetupsCoversTheGenerationsBothHave) {
  ScratchDirectory dir;
  for (const char* shard : {"1-4", "5-8"}) {
    ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", shard, "--runs-csv",
                                                    dir.File(std::string("a-") + shard + ".csv")})),
                           0));
  }
  ASSERT_TRUE(ExitedWith(
      Study({"--seeds", "9-14", "--population", "40", "--generations", "3", "--generality", "100",
             "--runs-csv", dir.File("b.csv"), "--summary-csv", dir.File("b-summary.csv")}),
      0));
  // A's own summary comes from a merge of its two shards, so that the comparison's counts can be
  // held against figures worked out by another command.
  ASSERT_TRUE(ExitedWith(Study({"--merge", dir.File("a-1-4.csv"), dir.File("a-5-8.csv"),
                                "--summary-csv", dir.File("a-summary.csv")}),
                         0));
  std::vector<std::string> args = {"--compare",      dir.File("a-1-4.csv"), dir.File("a-5-8.csv"),
                                   "--against",      dir.File("b.csv"),     "--summary-csv",
                                   dir.File("c.csv")};
  if (PlotsAvailable()) {
    args = With(args, {"--plot", dir.File("c.svg")});
  }
  const ProcessResult compared = Study(args);
  ASSERT_TRUE(ExitedWith(compared, 0)) << compared.status << compared.err;
  const auto rows = CsvRows(ReadFile(dir.File("c.csv")));
  const auto summary_a = CsvRows(ReadFile(dir.File("a-summary.csv")));
  const auto summary_b = CsvRows(ReadFile(dir.File("b-summary.csv")));
  // A has generations 0 to 5 and B 0 to 3, so 4 generations are common to both.
  ASSERT_EQ(rows.size(), 4U) << "generations 0 to 3";
  for (std::size_t g = 0; g < rows.size(); ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(rows[g].at("programs_b"), std::to_string(40 * (g + 1)));
    // Row g is generation g in all three files, since each starts at generation 0.
    EXPECT_EQ(rows[g].at("solved_a"), summary_a[g].at("solved"));
    EXPECT_EQ(rows[g].at("solved_b"), summary_b[g].at("solved"));
    EXPECT_EQ(rows[g].at("general_a"), summary_a[g].at("general_runs"));
    EXPECT_EQ(rows[g].at("general_b"), summary_b[g].at("general_runs"));
    EXPECT_EQ(rows[g].at("best_median_a"), summary_a[g].at("best_median"));
    EXPECT_EQ(rows[g].at("best_median_b"), summary_b[g].at("best_median"));
  }
  const std::vector<std::string> out = LinesOf(compared.out);
  ASSERT_GE(out.size(), 3U);
  EXPECT_EQ(out[0], "Comparison of A (--compare) with B (--against) over generations 0 to 3.");
  EXPECT_EQ(out[1], "A: 8 runs from 2 files, population 60, generations 5, generality 100.");
  EXPECT_EQ(out[2], "B: 6 runs from 1 file, population 40, generations 3, generality 100.");
  EXPECT_EQ(out.back().rfind("At generation 3, ", 0), 0U) << out.back();
  if (PlotsAvailable()) {
    // The picture names its curves in title elements, so looking for those shows that each curve
    // was drawn without depending on its shape.
    const std::string svg = ReadFile(dir.File("c.svg"));
    for (const char* series :
         {"A: P(solved), 95% interval", "A: P(solved)", "B: P(solved), 95% interval",
          "B: P(solved)", "A: best score, q1–q3", "A: best score, median", "B: best score, q1–q3",
          "B: best score, median"}) {
      EXPECT_NE(svg.find(std::string("<title>") + series + "</title>"), std::string::npos)
          << series;
    }
    EXPECT_EQ(dir.Entries().count("c.svg"), 1U);
  }
  // Two shards of A, B's runs, the two summaries and the comparison make 6 files; the picture is
  // the seventh.
  EXPECT_EQ(dir.Entries().size(), PlotsAvailable() ? 7U : 6U) << "no plot data left behind";
}

// Every refusal is one line and status 2, and writes nothing.
TEST(StudyTest, AComparisonRefusesSetsThatAreNotOneStudy) {
  ScratchDirectory inputs;
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "1-2", "--runs-csv", inputs.File("a.csv")})), 0));
  ASSERT_TRUE(ExitedWith(Study({"--seeds", "3", "--population", "50", "--generations", "5",
                                "--generality", "100", "--runs-csv", inputs.File("other.csv")}),
                         0));
  const std::string a = inputs.File("a.csv");
  const std::string other = inputs.File("other.csv");
  // Has the same runs as a.csv under its own name, so that a case fails for the file it repeats
  // and not for the data.
  const std::string b = inputs.Write("b.csv", ReadFile(a));
  const std::string at = inputs.path() + "/";
  // A fault inside one set is reported with the option it was given to in front. A file in both
  // sets is named once when the spelling is the same, and with its second spelling when it
  // differs. The empty set is a fault of the arguments, so its message carries the hint.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string message;  // after "QuorvaneStudy: "
  } cases[] = {
      {"a set of two setups",
       {"--compare", a, other, "--against", b},
       "--compare: " + at + "other.csv:2: population 50, not 60 as in " + a},
      {"a file in both sets",
       {"--compare", a, "--against", b, a},
       "the file " + a + " is in both --compare and --against"},
      {"one file under two names",
       {"--compare", a, "--against", at + "./a.csv"},
       "the file " + a + " (as " + at + "./a.csv) is in both --compare and --against"},
      {"an empty set",
       {"--compare", "--against", a},
       "--compare wants the per-run files of a study, and has none (see --help)"},
      {"a missing file",
       {"--compare", a, "--against", at + "missing.csv"},
       "--against: cannot read " + at + "missing.csv: No such file or directory"},
  };
  ScratchDirectory out;
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    const ProcessResult compared = Study(With(bad.args, {"--summary-csv", out.File("c.csv")}));
    EXPECT_TRUE(ExitedWith(compared, 2)) << compared.status;
    EXPECT_EQ(compared.err, "QuorvaneStudy: " + bad.message + "\n");
    EXPECT_EQ(compared.out, "");
    EXPECT_TRUE(out.Entries().empty()) << testing::PrintToString(out.Entries());
  }
}

// Built from kSmallStudy, which has to stay above it: within one source file such constants are
// initialised in the order they are written.
const std::vector<std::string> kSimplifiedStudy = With(kSmallStudy, {"--simplify"});

// The algorithm rows come from the per-run files alone, in any order of the
// files, as do the tables that end in them.
TEST(StudyTest, AMergeGivesTheAlgorithmRowsOfTheStudy) {
  ScratchDirectory dir;
  const ProcessResult whole =
      Study(With(kSimplifiedStudy,
                 {"--seeds", "1-10", "--jobs", "3", "--algorithms-csv", dir.File("whole.csv")}));
  ASSERT_TRUE(ExitedWith(whole, 0)) << whole.status << whole.err;
  std::vector<std::string> merge = {"--merge"};
  // Not in the order of the seeds, so rows that followed the order of the files would differ from
  // those of the study of 1-10.
  for (const char* shard : {"7-10", "1-3", "4-6"}) {
    const std::string file = dir.File(std::string("shard-") + shard + ".csv");
    ASSERT_TRUE(
        ExitedWith(Study(With(kSimplifiedStudy, {"--seeds", shard, "--runs-csv", file})), 0));
    merge.push_back(file);
  }
  const ProcessResult merged = Study(With(merge, {"--algorithms-csv", dir.File("merged.csv")}));
  ASSERT_TRUE(ExitedWith(merged, 0)) << merged.status << merged.err;
  const std::string rows = ReadFile(dir.File("whole.csv"));
  EXPECT_EQ(ReadFile(dir.File("merged.csv")), rows);
  EXPECT_EQ(WithoutFirstLine(merged.out), WithoutFirstLine(whole.out));
  const std::vector<std::string> lines = LinesOf(rows);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[0].rfind("algorithm,runs,size,general_2,", 0), 0U) << lines[0];
  // The second cell is a row's number of runs. A sum of 10 shows that no run was lost or counted
  // under two algorithms.
  int runs = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    runs += std::stoi(Split(lines[i], ',')[1]);
  }
  EXPECT_EQ(runs, 10);
  // The number 1 right-aligned under "algorithm", whose 9 letters give it 8 blanks in front, and
  // the 2 blanks between columns after it.
  const std::string first_row = "\n        1  ";
  EXPECT_NE(whole.out.find("\nalgorithm  runs  size  general_2"), std::string::npos) << whole.out;
  // A missing row would give npos, the largest value there is, and fail the comparison as well.
  EXPECT_LT(whole.out.find(first_row), whole.out.find("Minimum computational effort"))
      << "the algorithms are the last table, before the closing lines";
}

// The graph holds the original and the simplified program, each whole; the
// per-run file names both.
TEST(StudyTest, TheGraphDrawsTheSimplifiedProgramBesideTheOriginal) {
  ScratchDirectory dir;
  const ProcessResult study =
      Study(With(kSimplifiedStudy, {"--seeds", "2", "--runs-csv", dir.File("runs.csv"), "--dot",
                                    dir.File("best.dot")}));
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  const std::vector<std::vector<std::string>> runs = Cells(ReadFile(dir.File("runs.csv")));
  // The last row is the run's last generation, where the tree and its simplified form are
  // recorded.
  const std::vector<std::string>& last = runs.back();
  const int size = std::stoi(last[Column(runs[0], "size")]);
  const int simplified = std::stoi(last[Column(runs[0], "simplified_size")]);
  // Seed 2 ends with a program that simplification shortens, so the two counts differ and neither
  // label can stand in for the other.
  EXPECT_LT(simplified, size);
  const std::string dot = ReadFile(dir.File("best.dot"));
  EXPECT_NE(dot.find("label=\"original, " + std::to_string(size) + " nodes\""), std::string::npos)
      << dot;
  EXPECT_NE(dot.find("label=\"simplified, " + std::to_string(simplified) + " nodes\""),
            std::string::npos);
  // The bracket keeps the labels of the two drawings out of the count, so the matches are the
  // nodes of both programs together.
  const std::regex label(R"(\[label=")");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(dot.begin(), dot.end(), label), std::sregex_iterator()),
      size + simplified);
}

TEST(StudyTest, AMergeOfFilesWithoutSimplifiedProgramsHasNoAlgorithmsToWrite) {
  ScratchDirectory inputs;
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "1", "--runs-csv", inputs.File("a.csv")})), 0));
  ASSERT_TRUE(ExitedWith(
      Study(With(kSimplifiedStudy, {"--seeds", "2", "--runs-csv", inputs.File("b.csv")})), 0));
  ScratchDirectory out;
  // A file without simplified programs cannot give algorithm rows, and it cannot be merged with
  // one that has them either. The second case does not ask for the algorithms, which shows that
  // the mixture itself is refused.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--merge", inputs.File("a.csv"), "--algorithms-csv", out.File("algorithms.csv")},
       "--algorithms-csv needs simplified programs, and the files hold none"},
      {{"--merge", inputs.File("a.csv"), inputs.File("b.csv"), "--summary-csv",
        out.File("summary.csv")},
       inputs.File("b.csv") + ":2: simplified programs, not none as in " + inputs.File("a.csv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessResult merge = Study(c.args);
    EXPECT_TRUE(ExitedWith(merge, 2)) << merge.status;
    EXPECT_EQ(merge.err, "QuorvaneStudy: " + c.message + "\n");
    EXPECT_EQ(merge.out, "");
    EXPECT_TRUE(out.Entries().empty()) << testing::PrintToString(out.Entries());
  }
}

// The trace follows the run's final best program, simplified or not, as the
// per-run file records it for the same seed.
TEST(StudyTest, TraceShowsTheFinalBestProgramSortingTheList) {
  ScratchDirectory dir;
  ASSERT_TRUE(ExitedWith(
      Study(With(kSimplifiedStudy, {"--seeds", "3", "--runs-csv", dir.File("runs.csv")})), 0));
  const std::vector<std::vector<std::string>> runs = Cells(ReadFile(dir.File("runs.csv")));
  // The seed and the settings are those of the study above, so both traces must be of the program
  // recorded in its per-run file.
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
    // The score and the size are those of the original program in both cases, also when the
    // simplified one is traced.
    EXPECT_EQ(lines[0].rfind("Seed 3, population 60, generations 5: the final best program, "
                             "score " +
                                 runs.back()[Column(runs[0], "best")] + ", " +
                                 runs.back()[Column(runs[0], "size")] + " nodes",
                             0),
              0U)
        << lines[0];
    EXPECT_EQ(lines[1], runs.back()[Column(runs[0], simplify ? "simplified" : "tree")]);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].rfind("pass  list", 0), 0U) << lines[3];
    // Pass 0 is the list before the program has run. The 6 at the end matches its pairs that are
    // out of order: 4 stands before four smaller numbers and 3 before two.
    EXPECT_EQ(lines[4], "   0  [4] 0 3 1 2           6");
    // A trace may end in three ways: the list is sorted, a pass repeats an earlier state, or the
    // limit of 100 passes is reached. None of them is an error, so the test does not ask which one
    // it is.
    const std::regex end(R"(Sorted after pass \d+\.|Pass \d+ repeats the state of pass \d+.*|)"
                         R"(Not sorted after 100 passes\.)");
    EXPECT_TRUE(std::regex_match(lines.back(), end)) << lines.back();
  }
}

TEST(StudyTest, TraceRefusesWhatItCannotTraceWithOneLineAndStatusTwo) {
  // The lists fail in four ways: 1,2,3 has no 0, a single number is shorter than 2, the numbers 0
  // to 12 are 13 and so more than 12, and 2,0,2 has one number twice.
  const BadInput cases[] = {
      {{"--trace", "1", "--trace-list", "1,2,3"},
       "--trace-list wants the numbers 0 to L-1 in some order, L from 2 to 12, with commas "
       "between them, not '1,2,3'"},
      {{"--trace", "1", "--trace-list", "0"},
       "--trace-list wants the numbers 0 to L-1 in some order, L from 2 to 12, with commas "
       "between them, not '0'"},
      {{"--trace", "1", "--trace-list", "0,1,2,3,4,5,6,7,8,9,10,11,12"},
       "--trace-list wants the numbers 0 to L-1 in some order, L from 2 to 12, with commas "
       "between them, not '0,1,2,3,4,5,6,7,8,9,10,11,12'"},
      {{"--trace", "1", "--trace-list", "2,0,2"},
       "--trace-list wants the numbers 0 to L-1 in some order, L from 2 to 12, with commas "
       "between them, not '2,0,2'"},
      {{"--trace", "-1"}, "--trace wants a whole number from 0 to 4294967295, not '-1'"},
      {{"--trace-list", "1,0"}, "--trace-list goes with --trace"},
      {{"--trace", "1", "--seeds", "1-2"}, "--seeds does not go with --trace"},
      {{"--trace", "1", "--dot", "best.dot"}, "--dot does not go with --trace"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    const ProcessResult trace = Study(bad.args);
    EXPECT_TRUE(ExitedWith(trace, 2)) << trace.status;
    EXPECT_EQ(trace.err, "QuorvaneStudy: " + bad.message + " (see --help)\n");
    EXPECT_EQ(trace.out, "");
  }
}

// What no study may do to its outputs, whatever they are named and however
// it ends: every output complete and status 0, or no file of its own, every
// target as it was, and status 1 (a failure) or 2 (bad input).

// A quick study whose files are asked for in `dir`, with `more` after.
std::vector<std::string> QuickStudy(const ScratchDirectory& dir,
                                    const std::vector<std::string>& more) {
  // The path of the program comes first, so the result can be an argv. runs.csv is asked for in
  // every such study, which lets a test see what becomes of a good output when another one fails.
  std::vector<std::string> args = {QUORVANE_STUDY_BINARY, "--seeds", "1-2"};
  args = With(args, kSmallStudy);
  args = With(args, {"--runs-csv", dir.File("runs.csv")});
  return With(args, more);
}

ChildOptions Options(std::vector<std::string> argv) {
  // Sets the arguments and leaves the rest at the defaults; a test changes what it needs
  // afterwards.
  ChildOptions options;
  options.argv = std::move(argv);
  return options;
}

bool IsCharacterDevice(const std::string& path) {
  struct stat info = {};
  // lstat does not follow links, so a link left in the device's place would not pass for the
  // device.
  return lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

TEST(StudyTest, StandardOutputUnderAnyNameIsWrittenInPlaceBeforeTheTables) {
  ScratchDirectory dir;
  // Two names for the one open descriptor, neither of which may be treated as a file to be
  // replaced.
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    const ProcessResult study = RunProcess(Options(QuickStudy(dir, {"--summary-csv", name})));
    ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
    // The CSV comes first and the tables follow it in the same stream, so the title marks where
    // one ends and the other starts.
    EXPECT_EQ(study.out.rfind("generation,runs,", 0), 0U) << study.out.substr(0, 80);
    const std::size_t tables = study.out.find("Study of 2 runs");
    ASSERT_NE(tables, std::string::npos);
    // The summary's header and generations 0 to 5: 7 lines, with nothing between them and the
    // title.
    EXPECT_EQ(LinesOf(study.out.substr(0, tables)).size(), kSmallGenerations + 2U);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"runs.csv"});
  }
}

// Standard output sent to a file, which is also named as an output: the file
// is written through standard output, not replaced under the tables.
TEST(StudyTest, AnOutputThatIsStandardOutputsFileTakesItsPlaceBeforeTheTables) {
  ScratchDirectory dir;
  ChildOptions options = Options(QuickStudy(dir, {"--summary-csv", dir.File("out.txt")}));
  // The study's standard output is the very file that --summary-csv names.
  options.stdout_file = dir.File("out.txt");
  const ProcessResult study = RunProcess(options);
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  const std::string out = ReadFile(dir.File("out.txt"));
  EXPECT_EQ(out.rfind("generation,runs,", 0), 0U) << out.substr(0, 80);
  const std::size_t tables = out.find("Study of 2 runs");
  ASSERT_NE(tables, std::string::npos) << out;
  EXPECT_EQ(LinesOf(out.substr(0, tables)).size(), kSmallGenerations + 2U);
  // No other file is left, so the summary was not written under another name on the way.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"out.txt", "runs.csv"}));
}

// The device stays a device, the other output is not committed, and the
// failure is one line with status 1.
TEST(StudyTest, ADeviceThatRefusesTheWriteFailsTheStudyAndStaysADevice) {
  ScratchDirectory dir;
  // Linux's /dev/full can be opened for writing, but each write to it fails for want of space, so
  // the failure comes after the runs and not at the start.
  const ProcessResult study = RunProcess(Options(QuickStudy(dir, {"--summary-csv", "/dev/full"})));
  EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
  EXPECT_EQ(study.err, "QuorvaneStudy: cannot write /dev/full: No space left on device\n");
  // The tables come after the outputs that are written in place, so nothing has been printed when
  // the device refuses.
  EXPECT_EQ(study.out, "");
  // Putting a finished file in the place of this name would have turned the device into an
  // ordinary file.
  EXPECT_TRUE(IsCharacterDevice("/dev/full"));
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(StudyTest, AFifoIsWrittenInPlaceAndALinkIsFollowedAndStays) {
  ScratchDirectory dir;
  ASSERT_EQ(mkfifo(dir.File("graph").c_str(), 0644), 0);
  // The link leads to a file that does not exist yet; the study has to create that one and leave
  // the link alone.
  ASSERT_EQ(symlink("real.csv", dir.File("summary.csv").c_str()), 0);
  std::string graph;
  // Opening a FIFO waits until its other end is opened too, so something must be reading while the
  // study writes. The thread does that, as RunProcess does not return before the study has ended.
  std::thread reader([&] { graph = ReadFile(dir.File("graph")); });
  const ProcessResult study = RunProcess(Options(
      QuickStudy(dir, {"--dot", dir.File("graph"), "--summary-csv", dir.File("summary.csv")})));
  // `graph` is written by the thread, so it may be read only after the join.
  reader.join();
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  EXPECT_EQ(graph.rfind("// The best final program of the study: seed ", 0), 0U) << graph;
  struct stat info = {};
  // lstat looks at the name itself. With stat, the link below would be reported as the file it
  // leads to.
  ASSERT_EQ(lstat(dir.File("graph").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(lstat(dir.File("summary.csv").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(LinesOf(ReadFile(dir.File("real.csv"))).size(), kSmallGenerations + 2U);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"graph", "real.csv", "runs.csv", "summary.csv"}));
}

TEST(StudyTest, ALongNameThatCanBeCreatedIsAnOutput) {
  ScratchDirectory dir;
  // Common Linux filesystems allow 255 bytes in a name. One of 250 fits, but there would be no
  // room for a temporary name made by adding more than 5 characters to it.
  const std::string name(250, 's');
  const ProcessResult study =
      RunProcess(Options(QuickStudy(dir, {"--summary-csv", dir.File(name)})));
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{name, "runs.csv"}));
}

// The merge reads m.csv; each spelling of it, or of the other output, is
// refused before anything is read or written.
TEST(StudyTest, AnOutputThatAliasesAnotherOrAMergeInputIsRefusedBeforeAnyWork) {
  ScratchDirectory dir;
  ASSERT_TRUE(
      ExitedWith(Study(With(kSmallStudy, {"--seeds", "1", "--runs-csv", dir.File("m.csv")})), 0));
  const std::string m = ReadFile(dir.File("m.csv"));
  // From here m.csv has three names: its own, a symbolic link and a hard link. A hard link cannot
  // be told by its path, only by being the same file on the same device.
  ASSERT_EQ(symlink("m.csv", dir.File("link.csv").c_str()), 0);
  ASSERT_EQ(link(dir.File("m.csv").c_str(), dir.File("hard.csv").c_str()), 0);
  // The cases use names relative to this directory, such as m.csv and ./m.csv, next to one
  // absolute path for the same file.
  const ScopedWorkingDirectory cwd(dir.path());
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--merge", "m.csv", "--summary-csv", "./m.csv"},
       "--summary-csv names a file that --merge reads"},
      {{"--merge", "m.csv", "--dot", dir.File("m.csv")}, "--dot names a file that --merge reads"},
      {{"--merge", "m.csv", "--summary-csv", "link.csv"},
       "--summary-csv names a file that --merge reads"},
      {{"--merge", "hard.csv", "--dot", "m.csv"}, "--dot names a file that --merge reads"},
      {{"--merge", "m.csv", "--summary-csv", "s.csv", "--dot", "./s.csv"},
       "--summary-csv and --dot name the same file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult merge = Study(c.args);
    EXPECT_TRUE(ExitedWith(merge, 2)) << merge.status;
    EXPECT_EQ(merge.err, "QuorvaneStudy: " + c.message + " (see --help)\n");
    EXPECT_EQ(merge.out, "");
    // The input must be whole: an output opened for writing over it would have emptied it before
    // the merge could read it.
    EXPECT_EQ(ReadFile(dir.File("m.csv")), m);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"hard.csv", "link.csv", "m.csv"}));
  }
}

// A closed standard output is known before any run; a full one and a broken
// pipe only at the end, and then no file is committed.
TEST(StudyTest, TablesThatCannotBeWrittenFailTheStudyWithNoFile) {
  // Each case sets one fault of the streams. Closing standard input as well matters because a new
  // file gets the lowest free descriptor: the study's own files could then take the numbers 0 and
  // 1, and the tables would end up in one of them.
  const struct {
    const char* what;
    void (*set)(ChildOptions&);
    std::string error;
  } cases[] = {
      {"full", [](ChildOptions& o) { o.stdout_full = true; }, "No space left on device"},
      {"a broken pipe", [](ChildOptions& o) { o.stdout_broken = true; }, "Broken pipe"},
      {"closed, with standard input", [](ChildOptions& o) { o.streams_closed = true; },
       "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    dir.Write("summary.csv", "earlier\n");
    ChildOptions options = Options(QuickStudy(dir, {"--summary-csv", dir.File("summary.csv")}));
    // Applied last, so the arguments are the same in each case and the stream alone makes the
    // difference.
    c.set(options);
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    EXPECT_EQ(study.err,
              "QuorvaneStudy: cannot write the tables to standard output: " + c.error + "\n");
    EXPECT_EQ(ReadFile(dir.File("summary.csv")), "earlier\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
  }
}

// The tables fill the one-page pipe, which the test reads only after the
// signal: the study is still writing them when it comes.
TEST(StudyTest, AStopSignalWhileTheTablesAreWrittenEndsTheStudyWithNoFile) {
  ScratchDirectory dir;
  dir.Write("summary.csv", "earlier\n");
  // The 61 generations from 0 to 60 make tables longer than the pipe holds, while a population of
  // 10 without generality keeps the runs short.
  ChildOptions options = Options({QUORVANE_STUDY_BINARY, "--seeds", "1-2", "--population", "10",
                                  "--generations", "60", "--generality", "0", "--runs-csv",
                                  dir.File("runs.csv"), "--summary-csv", dir.File("summary.csv")});
  options.stdout_pipe_size = 4096;
  Child study(options);
  // Returns when the first output has come, so the runs are over and the tables have begun. As
  // nobody empties the pipe, the study stays in its write until the signal arrives.
  ASSERT_TRUE(study.AwaitOutput());
  ASSERT_EQ(kill(study.pid(), SIGTERM), 0);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(KilledBy(result, SIGTERM)) << result.status << result.err;
  // The whole tables have 61 rows; 150 bytes for each would be 9150. The pipe holds 4096, so a
  // study stopped in the middle stays well below that.
  EXPECT_LT(result.out.size(), 61 * 150U) << "not the whole tables";
  EXPECT_EQ(ReadFile(dir.File("summary.csv")), "earlier\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
}

// A stand-in gnuplot in a directory of its own, first in PATH.
class FakeGnuplot {
 public:
  // The script is written at construction and made executable. It lies in a directory that belongs
  // to this object, so the object has to live until the study has ended.
  explicit FakeGnuplot(const std::string& body) {
    const std::string fake = bin_.Write("gnuplot", "#!/bin/sh\n" + body);
    chmod(fake.c_str(), 0755);
  }
  // An entry for ChildOptions' environment. The rest of PATH is kept behind it, because a script
  // may need other programs, such as sleep.
  std::string Path() const { return "PATH=" + bin_.path() + ":" + std::getenv("PATH"); }
  // A file beside the script, for what the script leaves there to be read by the test.
  std::string File(const std::string& name) const { return bin_.File(name); }

 private:
  ScratchDirectory bin_;
};

TEST(StudyTest, APictureCutShortFailsTheStudyThoughGnuplotSucceeded) {
  // Writes the start of a picture to its fourth argument, the file the picture goes to, and
  // reports success without ever closing the svg element. The status alone would let this pass, so
  // the study has to look at the file.
  const FakeGnuplot gnuplot("printf '<svg>\\n<g>\\n' > \"$4\"\nexit 0\n");
  ScratchDirectory dir;
  ChildOptions options = Options(QuickStudy(dir, {"--plot", dir.File("study.svg")}));
  options.environment = {gnuplot.Path()};
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
  EXPECT_EQ(study.err, "QuorvaneStudy: cannot draw " + dir.File("study.svg") +
                           ": gnuplot left the picture incomplete (is the disk full?)\n");
  EXPECT_TRUE(dir.Entries().empty());
}

// gnuplot hangs; every stop signal ends the study by that signal at once,
// and gnuplot with it, and SIGKILL ends gnuplot through its parent's death.
TEST(StudyTest, AStudyStoppedOrKilledDuringThePlotLeavesNoFileAndNoGnuplot) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    // Leaves its process id in gnuplot.pid beside the script. exec then puts sleep in the shell's
    // place under the same id, so the id read below is that of the process that hangs.
    const FakeGnuplot gnuplot("echo $$ > \"$0.pid\"\nexec sleep 300\n");
    ScratchDirectory dir;
    dir.Write("study.svg", "earlier\n");
    ChildOptions options = Options(QuickStudy(dir, {"--plot", dir.File("study.svg")}));
    options.environment = {gnuplot.Path()};
    Child study(options);
    pid_t drawing = 0;
    // Tries for up to 6000 times 10 ms, a minute. The runs come first, and until the script has
    // written its id the text converts to 0, which keeps the loop going.
    for (int tries = 0; tries < 6000 && drawing == 0; ++tries) {
      usleep(10000);
      drawing = std::atoi(ReadFile(gnuplot.File("gnuplot.pid")).c_str());
    }
    ASSERT_GT(drawing, 0) << "gnuplot never started";
    ASSERT_EQ(kill(study.pid(), signal), 0);
    const ProcessResult result = study.Finish();
    EXPECT_TRUE(KilledBy(result, signal)) << result.status << result.err;
    // The test is not gnuplot's parent, so it can only ask again until the process is gone, for up
    // to about 10 seconds.
    for (int tries = 0; tries < 1000 && IsRunning(drawing); ++tries) {
      usleep(10000);
    }
    EXPECT_FALSE(IsRunning(drawing));
    EXPECT_EQ(ReadFile(dir.File("study.svg")), "earlier\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"study.svg"});
  }
}

// Runs of the default size, two at a time: long enough for the test to act
// while the workers run.
TEST(StudyTest, ATargetThatBecomesADirectoryMidStudyFailsItWithNoFileCommitted) {
  ScratchDirectory dir;
  Child study(Options({QUORVANE_STUDY_BINARY, "--seeds", "1-12", "--jobs", "2", "--runs-csv",
                       dir.File("runs.csv"), "--summary-csv", dir.File("summary.csv")}));
  // Called for the wait alone: once workers run, the study has accepted its targets, so the
  // directory made next is a change it can notice only at the end.
  StartedWorkers(study);
  ASSERT_EQ(mkdir(dir.File("summary.csv").c_str(), 0755), 0);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
  EXPECT_EQ(result.err, "QuorvaneStudy: cannot replace " + dir.File("summary.csv") +
                            ": it is a directory now\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"}) << "runs.csv not committed";
}

// Another user's file in a sticky directory cannot be replaced; that is
// known before any run. Needs root, to run the study as another user.
TEST(StudyTest, AnotherUsersFileInAStickyDirectoryIsRefusedBeforeAnyRun) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the study as another user";
  }
  constexpr uid_t kNobody = 65534;
  ScratchDirectory dir;
  // Like /tmp: anybody may create files here, but the sticky bit lets only the owner of a file or
  // of the directory rename or remove it. Both belong to root, so the other user may not replace
  // summary.csv.
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  dir.Write("summary.csv", "root's\n");
  // The build may lie in a directory that only root can enter, such as a
  // private home, so the other user runs a copy.
  ScratchDirectory bin;
  const std::string study_copy = bin.Write("QuorvaneStudy", ReadFile(QUORVANE_STUDY_BINARY));
  // The scratch directory and the copy must be open to the other user, who could not reach or run
  // the program otherwise.
  ASSERT_EQ(chmod(bin.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(study_copy.c_str(), 0755), 0);
  // Far too long to finish, so the refusal can only have come before the runs.
  ChildOptions options = Options(With({study_copy}, kEndlessStudy));
  options.argv = With(options.argv, {"--summary-csv", dir.File("summary.csv")});
  options.user = kNobody;
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 2)) << study.status << study.err;
  EXPECT_EQ(study.err, "QuorvaneStudy: cannot replace " + dir.File("summary.csv") +
                           ": Operation not permitted (another user's file in a sticky "
                           "directory) (see --help)\n");
  EXPECT_EQ(ReadFile(dir.File("summary.csv")), "root's\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
}

// A small filesystem of its own, mounted over a scratch directory; only
// root can mount one.
class SmallFilesystem {
 public:
  // A mount that fails, as it does without root, is remembered and not reported: the test asks
  // mounted() and skips.
  explicit SmallFilesystem(const std::string& options)
      : mounted_(mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {}
  // A copy would unmount the same directory a second time.
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  // Runs before dir_ is destroyed, so the directory is an ordinary one again when its own clean-up
  // comes. MNT_DETACH takes the filesystem away even if something still has it open.
  ~SmallFilesystem() {
    if (mounted_) {
      umount2(dir_.path().c_str(), MNT_DETACH);
    }
  }
  bool mounted() const { return mounted_; }
  const ScratchDirectory& dir() const { return dir_; }
  // Changes the mounted filesystem and not the directory's permissions, which would not stop root
  // from writing.
  void ReadOnly() const {
    mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
  }

 private:
  // Has to be declared before mounted_: members are initialised in this order, and the mount needs
  // the directory's path.
  ScratchDirectory dir_;
  bool mounted_;
};

// Fills the filesystem at `dir` with a file named `name` until `left` bytes
// are free.
void FillUpTo(const ScratchDirectory& dir, const std::string& name, std::size_t left) {
  struct statvfs space = {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &space), 0);
  // f_bavail counts free blocks and f_frsize is the size of one, so the product is in bytes.
  const std::size_t free_bytes = space.f_bavail * space.f_frsize;
  // Both numbers are unsigned, so a filesystem with less room than `left` would make the
  // subtraction below wrap round to a huge length.
  ASSERT_GT(free_bytes, left);
  dir.Write(name, std::string(free_bytes - left, 'f'));
}

// A filesystem that refuses an output is a failure (1), not bad input (2),
// whether it refuses at the start or at the end; and a picture that does
// not fit is no picture. Needs root, to mount the filesystems.
TEST(StudyTest, AFilesystemThatRefusesAnOutputFailsTheStudyWithNoFile) {
  // `prepare` brings the mounted filesystem into the state to test, and `outputs` holds pairs of
  // an option and a file name. The first two cases refuse to create the file. The third lets it be
  // created and refuses the data, and the last has room for the summary but not for the picture.
  const struct {
    const char* what;
    std::string mount_options;
    void (*prepare)(const SmallFilesystem&);
    std::vector<std::string> outputs;  // names in the filesystem
    std::string message;               // after "QuorvaneStudy: ", with the filesystem's path
  } cases[] = {
      {"read-only",
       "size=200k",
       [](const SmallFilesystem& fs) { fs.ReadOnly(); },
       {"--summary-csv", "s.csv"},
       "cannot create FS/s.csv: Read-only file system"},
      {"out of inodes",
       "size=200k,nr_inodes=3",
       [](const SmallFilesystem& fs) {
         // Of the 3 inodes the root directory takes one and these two empty files the others:
         // there is space left but no way to make another file.
         fs.dir().Write("a", "");
         fs.dir().Write("b", "");
       },
       {"--summary-csv", "s.csv"},
       "cannot create FS/s.csv: No space left on device"},
      {"full at the end",
       "size=200k",
       [](const SmallFilesystem& fs) { FillUpTo(fs.dir(), "filler", 0); },
       {"--summary-csv", "s.csv"},
       "cannot write FS/s.csv: No space left on device"},
      {"room for the summary, not the picture",
       "size=200k",
       [](const SmallFilesystem& fs) { FillUpTo(fs.dir(), "filler", 20 << 10); },
       {"--summary-csv", "s.csv", "--plot", "p.svg"},
       "cannot draw FS/p.svg: gnuplot left the picture incomplete (is the disk full?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallFilesystem fs(c.mount_options);
    if (!fs.mounted()) {
      GTEST_SKIP() << "needs root, to mount a small filesystem";
    }
    // More than one pair means that a plot is asked for. Just that case is left out without
    // gnuplot; the others still run.
    if (c.outputs.size() > 2 && !PlotsAvailable()) {
      continue;
    }
    c.prepare(fs);
    // Taken after `prepare`, so the files that fill the filesystem belong to what must be found
    // again at the end.
    const std::set<std::string> before = fs.dir().Entries();
    ChildOptions options = Options({QUORVANE_STUDY_BINARY, "--seeds", "1-2"});
    options.argv = With(options.argv, kSmallStudy);
    for (std::size_t i = 0; i < c.outputs.size(); i += 2) {
      options.argv = With(options.argv, {c.outputs[i], fs.dir().File(c.outputs[i + 1])});
    }
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    // The path is known only once the filesystem is mounted, so the messages carry FS in its
    // place.
    EXPECT_EQ(study.err, "QuorvaneStudy: " + Replaced(c.message, "FS", fs.dir().path()) + "\n");
    EXPECT_EQ(fs.dir().Entries(), before);
  }
}

// Under the limit the population does not fit, in the worker, and a merge
// of an endless input does not fit in the study itself.
TEST(StudyTest, ExhaustedMemoryIsOneLineAndStatusOneWithNoFile) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  // A merge reads one line at a time, however large its files: garbage such
  // as /dev/zero is refused at its first line (CheckpointTest.cpp).
  const std::vector<std::string> cases[] = {
      {"--seeds", "1", "--population", "100000", "--generations", "1", "--generality", "0"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ScratchDirectory dir;
    ChildOptions options =
        Options(With(With({QUORVANE_STUDY_BINARY}, args), {"--summary-csv", dir.File("s.csv")}));
    // 32 shifted left by 20 is 32 MiB of address space for the study, and its workers inherit the
    // limit: enough to start, too little for 100000 programs.
    options.limits = {{RLIMIT_AS, rlim_t{32} << 20}};
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    // The shortage arises in the worker, yet it must reach the user as a single line from the
    // study.
    EXPECT_EQ(study.err, "QuorvaneStudy: out of memory\n");
    EXPECT_TRUE(dir.Entries().empty());
  }
}

// Each file holds one run; with a descriptor kept per file the merge would
// run out of them long before the last.
TEST(StudyTest, AMergeOfManyFilesKeepsNoDescriptorPerFile) {
  // Twice the 20 descriptors allowed below, so a merge that kept a file open for each input could
  // not get through.
  constexpr int kFiles = 40;
  ScratchDirectory dir;
  ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", "1-" + std::to_string(kFiles),
                                                  "--runs-csv", dir.File("all.csv")})),
                         0));
  const std::vector<std::string> lines = LinesOf(ReadFile(dir.File("all.csv")));
  std::vector<std::string> args = {QUORVANE_STUDY_BINARY, "--merge"};
  for (int run = 0; run < kFiles; ++run) {
    // A per-run file is recognised by its header, so each part needs a copy of it.
    std::string text = lines[0] + "\n";
    for (int g = 0; g <= kSmallGenerations; ++g) {
      text += lines[1 + static_cast<std::size_t>(run * (kSmallGenerations + 1) + g)] + "\n";
    }
    args.push_back(dir.Write("run-" + std::to_string(run) + ".csv", text));
  }
  ChildOptions options = Options(With(args, {"--summary-csv", dir.File("merged.csv")}));
  // Leaves room for the standard streams and the output, but not for 40 inputs at once.
  options.limits = {{RLIMIT_NOFILE, 20}};
  const ProcessResult merge = RunProcess(options);
  EXPECT_TRUE(ExitedWith(merge, 0)) << merge.status << merge.err;
  EXPECT_EQ(LinesOf(merge.out)[0],
            "Merge of 40 runs from 40 files, population 60, generations 5, generality 100.");
}

}  // namespace
}  // namespace study
