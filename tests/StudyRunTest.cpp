// End-to-end tests of a study run by the built QuorvaneStudy, with Quorvane
// itself as the reference for what a run is: its files, its tables, its
// measurements, its workers and the signals that end it.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "TestSupport.h"
#include "posix/ChildProcess.h"
#include "record/Generality.h"
#include "record/TextFields.h"
#include "record/TreeText.h"
#include "report/Summary.h"

namespace study {
namespace {

// Six seeds are run twice, with one job and with three, and the files written must match byte for
// byte. Rows therefore follow the seed list and not the order in which workers finish.
TEST(StudyRunTest, OutputsAreTheSameWhateverTheJobs) {
  ScratchDirectory dir;
  std::vector<ProcessResult> results;
  for (const char* jobs : {"1", "3"}) {
    // The tag keeps the two studies' files apart in the one directory, giving names such as
    // runs-1.csv and runs-3.csv, which the comparisons below spell out.
    const std::string tag = std::string("-") + jobs;
    results.push_back(Study(With(kSmallStudy, {"--seeds", "9,2,40-43", "--jobs", jobs, "--runs-csv",
                                               dir.File("runs" + tag + ".csv"), "--summary-csv",
                                               dir.File("summary" + tag + ".csv"), "--dot",
                                               dir.File("best" + tag + ".dot")})));
    EXPECT_TRUE(ExitedWith(results.back(), 0)) << results.back().status << results.back().err;
    // Progress lines depend on timing, so they are stripped first; whatever is left on stderr of a
    // successful study counts as a failure.
    EXPECT_EQ(WithoutProgress(results.back().err), "") << results.back().err;
  }
  EXPECT_EQ(ReadFile(dir.File("runs-1.csv")), ReadFile(dir.File("runs-3.csv")));
  EXPECT_EQ(ReadFile(dir.File("summary-1.csv")), ReadFile(dir.File("summary-3.csv")));
  EXPECT_EQ(ReadFile(dir.File("best-1.dot")), ReadFile(dir.File("best-3.dot")));
  // The first line of the output names the number of jobs, so it has to differ between the two
  // studies. It is left out here and checked separately for three jobs just below.
  EXPECT_EQ(WithoutFirstLine(results[0].out), WithoutFirstLine(results[1].out));
  EXPECT_EQ(LinesOf(results[1].out)[0],
            "Study of 6 runs (seeds 9,2,40-43), population 60, generations 5, generality 100, "
            "jobs 3.");

  const std::vector<std::string> runs = LinesOf(ReadFile(dir.File("runs-1.csv")));
  // One header line, then six runs of six rows: with 5 generations a run has rows for generations
  // 0 to 5, so 37 lines in all.
  ASSERT_EQ(runs.size(), 1 + 6 * 6U);
  EXPECT_EQ(runs[0],
            "seed,generation,average,best,size,general_2,general_3,general_4,general_5,general_6,"
            "general_7,general_8,general_9,general_10,general_11,general_12," +
                SettingColumns() +
                ",tree,simplified,simplified_size,simplified_general_9,simplified_general_10,"
                "simplified_general_11,simplified_general_12,mean_size,largest_size,distinct_trees,"
                "checksum,program,format,oldest_reader,runs,seed_list");
  // rfind with position 0 looks at the start of the text alone, so a result of 0 means that the
  // line begins with this prefix.
  EXPECT_EQ(runs[1].rfind("9,0,", 0), 0U) << "the runs in the order given";
  // The second run starts at 1 + 6 = 7. Its seed 2 comes after seed 9, which shows that the seeds
  // are not sorted.
  EXPECT_EQ(runs[7].rfind("2,0,", 0), 0U);
  EXPECT_EQ(runs[36].rfind("43,5,", 0), 0U);
  const std::vector<std::string> summary = LinesOf(ReadFile(dir.File("summary-1.csv")));
  // The summary has one row for a generation, not for a run: a header and generations 0 to 5.
  ASSERT_EQ(summary.size(), 1 + 6U);
  EXPECT_EQ(summary[6].rfind("5,6,", 0), 0U);
}

// The average and the best stay as the text that was printed, so comparing them with the cells of
// the runs file also checks how the numbers are written. The size is a count made while parsing.
struct QuorvaneGeneration {
  std::string average;
  std::string best;
  int size;
};

// The seed travels in the environment, through a fixed clock, and not on the command line: argv
// holds the program alone.
ChildOptions QuorvaneAt(long seed) {
  ChildOptions options;
  options.argv = {QUORVANE_BINARY};
  options.environment = FixedClockEnvironment(seed);
  return options;
}

// Each block of a Quorvane report: its generation line and the node count of
// its listing.
std::vector<QuorvaneGeneration> ParseReport(const std::string& report) {
  // regex_match must cover the whole line, so the two spaces between the fields count and a line
  // with anything more is not taken for a generation.
  const std::regex line("Average: (\\d+)  Best: (\\d+)");
  // A listing line is optional indentation, a number, a dash and a kind in capitals or digits, as
  // in "  3 - PROC2".
  const std::regex node(" *\\d+ - [A-Z0-9]+");
  std::vector<QuorvaneGeneration> blocks;
  for (const std::string& text : LinesOf(report)) {
    std::smatch match;
    if (std::regex_match(text, match, line)) {
      blocks.push_back({match[1], match[2], 0});
    } else if (std::regex_match(text, node) && !blocks.empty()) {
      // A node belongs to the latest generation line seen. The check for an empty list above keeps
      // back() from being called before the first block exists, so node lines ahead of it are
      // ignored.
      ++blocks.back().size;
    }
  }
  return blocks;
}

// The three programs run side by side: each full-size run takes seconds in
// the sanitizer builds. The study measures generality, as by default, which
// draws nothing from the run's generator.
TEST(StudyRunTest, RunsFileHoldsWhatQuorvanePrintsForTheSameSeeds) {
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
  // Construction starts a child and Finish collects it, so all three must be constructed before
  // the first Finish for them to overlap.
  Child study(study_options);
  Child first(QuorvaneAt(seeds[0]));
  Child second(QuorvaneAt(seeds[1]));
  const ProcessResult reports[] = {first.Finish(), second.Finish()};
  const ProcessResult studied = study.Finish();
  ASSERT_TRUE(ExitedWith(studied, 0)) << studied.status << studied.err;
  const std::vector<std::string> rows = LinesOf(ReadFile(dir.File("runs.csv")));
  // Two runs of 21 rows, generations 0 to 20, under one header: 43 lines. The size is asserted
  // because the loop below indexes the rows without further checks.
  ASSERT_EQ(rows.size(), 1 + 2 * 21U);
  // The index runs on across both seeds. Seed 1700000000 has rows 1 to 21 and seed 7 has rows 22
  // to 42; the first row of each block is skipped.
  std::size_t row = 1;
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(seeds[s]);
    EXPECT_TRUE(ExitedWith(reports[s], 0)) << reports[s].status;
    const std::vector<QuorvaneGeneration> report = ParseReport(reports[s].out);
    ASSERT_EQ(report.size(), 20U);
    ++row;  // generation 0, which Quorvane does not print
    for (int g = 1; g <= 20; ++g, ++row) {
      // Quorvane's first block is generation 1, so generation g sits at index g - 1.
      const QuorvaneGeneration& printed = report[static_cast<std::size_t>(g - 1)];
      const std::vector<std::string> cells = Split(rows[row], ',');
      // The first five columns are seed, generation, average, best and size. They are compared as
      // one vector of texts, so a mismatch prints the whole group.
      EXPECT_EQ(
          std::vector<std::string>(cells.begin(), cells.begin() + 5),
          (std::vector<std::string>{std::to_string(seeds[s]), std::to_string(g), printed.average,
                                    printed.best, std::to_string(printed.size)}));
    }
  }
}

// Help that was asked for is a success: it goes to standard output with status 0 and leaves stderr
// empty.
TEST(StudyRunTest, HelpPrintsTheUsage) {
  const ProcessResult help = Study({"--help"});
  EXPECT_TRUE(ExitedWith(help, 0)) << help.status;
  EXPECT_EQ(help.out.rfind("Usage: QuorvaneStudy", 0), 0U) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST(StudyRunTest, BadInputStopsBeforeAnyRunWithOneLineAndStatusTwo) {
  ScratchDirectory dir;
  const std::string runs = dir.File("runs.csv");
  // Several cases sit just past a limit: 4294967296 is one above the largest seed, 362881 one
  // above the largest generality, and 4/4 fails because parts of 4 are numbered 0 to 3. The range
  // 0-4294967295 has valid ends but too many runs. Shard 0/9 is well formed, yet three seeds
  // cannot fill nine parts. In the last case "/./runs.csv" is another spelling of the same file,
  // so comparing the names as text would not catch it.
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
    // The common --runs-csv comes first and the case's arguments follow. That is why the --merge
    // case conflicts with it, why a second --runs-csv counts as given twice, and why a lone
    // "--runs-csv" can still be reported as lacking its value.
    ExpectRefusal(Study(With({"--runs-csv", runs}, bad.args)), bad.message);
    // A refusal must not leave even the runs file behind, including when the first output could be
    // created and a later one could not.
    EXPECT_TRUE(dir.Entries().empty()) << testing::PrintToString(dir.Entries());
  }
}

// Runs long enough that a worker is still busy when the test acts on it.
std::vector<std::string> SlowStudy(const ScratchDirectory& dir) {
  // Six seeds over two jobs leave runs waiting while the workers are busy, and 200 generations are
  // ten times the default.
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

// The slow study in `dir`, where the file `earlier` holds "earlier\n".
ChildOptions SlowStudyBeside(const ScratchDirectory& dir, const std::string& earlier) {
  // The earlier file bears the name of one of the study's own outputs, so a study that is cut
  // short would show if it had overwritten or removed it.
  dir.Write(earlier, "earlier\n");
  ChildOptions options;
  options.argv = SlowStudy(dir);
  return options;
}

// The study, ended early, left `dir` as SlowStudyBeside made it, and none of
// its `workers` runs.
void ExpectLeftAsItWas(const ScratchDirectory& dir, const std::string& earlier,
                       const std::vector<pid_t>& workers) {
  EXPECT_EQ(ReadFile(dir.File(earlier)), "earlier\n");
  // Comparing the whole set of names catches both a leftover new file and a vanished old one.
  EXPECT_EQ(dir.Entries(), std::set<std::string>{earlier});
  for (const pid_t worker : workers) {
    EXPECT_FALSE(IsRunning(worker)) << worker;
  }
}

// An ignored SIGCHLD, which children inherit, would let the system reap the
// workers before the study sees how they ended.
TEST(StudyRunTest, AKilledWorkerFailsTheStudyAndLeavesNoFile) {
  for (const bool sigchld_ignored : {false, true}) {
    SCOPED_TRACE(sigchld_ignored ? "SIGCHLD ignored" : "SIGCHLD default");
    ScratchDirectory dir;
    ChildOptions options = SlowStudyBeside(dir, "runs.csv");
    options.sigchld_ignored = sigchld_ignored;
    Child study(options);
    // The process ids are taken while the study runs, since they are needed at the end to check
    // that no worker outlived it.
    const std::vector<pid_t> workers = StartedWorkers(study);
    ASSERT_FALSE(workers.empty());
    // Which seed the first worker holds depends on timing, so the name of its run is learnt before
    // the kill; the expected message is built from it. An empty name ends the test, because there
    // would be nothing to compare with.
    const std::string name = StoppedInARun(workers[0], "seed ");
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(kill(workers[0], SIGKILL), 0);
    const ProcessResult result = study.Finish();
    EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
    // The whole of stderr is compared, with no progress stripped, so the failure has to be the one
    // line written. It gives the run, the signal's number and its name.
    EXPECT_EQ(result.err, "QuorvaneStudy: the run of " + name +
                              " failed: its worker was killed by signal 9 (Killed)\n");
    EXPECT_EQ(result.out, "");
    ExpectLeftAsItWas(dir, "runs.csv", workers);
  }
}

// Two studies that differ in nothing but the inherited SIGCHLD setting must succeed and agree in
// output and runs file.
TEST(StudyRunTest, AStudyStartedWithSigchldIgnoredWritesWhatAnyOtherDoes) {
  ScratchDirectory dir;
  std::vector<ProcessResult> results;
  for (const bool sigchld_ignored : {false, true}) {
    const std::string tag = sigchld_ignored ? "-ignored" : "-default";
    ChildOptions options;
    options.argv = With(kSmallStudy, {"--seeds", "1-4", "--jobs", "2", "--runs-csv",
                                      dir.File("runs" + tag + ".csv")});
    // With gives the options alone, while RunProcess takes a full command line, so the program is
    // put in front as argv[0].
    options.argv.insert(options.argv.begin(), QUORVANE_STUDY_BINARY);
    options.sigchld_ignored = sigchld_ignored;
    results.push_back(RunProcess(options));
    EXPECT_TRUE(ExitedWith(results.back(), 0)) << tag << results.back().err;
  }
  // Both studies use two jobs, so here even the first line, which names the jobs, must agree.
  EXPECT_EQ(results[0].out, results[1].out);
  EXPECT_EQ(ReadFile(dir.File("runs-default.csv")), ReadFile(dir.File("runs-ignored.csv")));
  // Two empty files would also compare equal, so the match above means something only if the file
  // has content.
  EXPECT_FALSE(ReadFile(dir.File("runs-default.csv")).empty());
  // A merge and a comparison wait for gnuplot, a child of their own.
  if (FindInPath("gnuplot").empty()) {
    GTEST_SKIP() << "the plots need gnuplot";
  }
  const std::vector<std::string> commands[] = {
      {"--merge", dir.File("runs-default.csv"), "--plot", dir.File("merge.svg")},
      {"--compare", dir.File("runs-default.csv"), "--against", dir.File("runs-ignored.csv"),
       "--plot", dir.File("compare.svg")},
  };
  for (const std::vector<std::string>& command : commands) {
    ChildOptions options;
    options.argv = With({QUORVANE_STUDY_BINARY}, command);
    // With SIGCHLD ignored the system discards a child's exit status, and waiting for that child
    // fails with ECHILD. A command that waits for gnuplot has to put the default back first to
    // learn how it ended.
    options.sigchld_ignored = true;
    const ProcessResult result = RunProcess(options);
    EXPECT_TRUE(ExitedWith(result, 0)) << command[0] << ": " << result.err;
  }
}

// Ctrl-C at a terminal sends SIGINT to the whole job, workers included; kill
// sends a signal to the study alone.
TEST(StudyRunTest, AStopSignalEndsTheStudyByThatSignalAndLeavesNoFile) {
  // SIGINT, SIGHUP and SIGQUIT are sent both ways, to the job and to the study alone; SIGTERM goes
  // to the study alone. In the latter cases the study itself has to see to it that its workers
  // end.
  const struct {
    int signal;
    bool to_group;
  } cases[] = {{SIGINT, true},  {SIGINT, false}, {SIGTERM, false}, {SIGHUP, true},
               {SIGHUP, false}, {SIGQUIT, true}, {SIGQUIT, false}};
  for (const auto& stop : cases) {
    SCOPED_TRACE(testing::Message() << stop.signal << (stop.to_group ? " to the job" : ""));
    ScratchDirectory dir;
    ChildOptions options = SlowStudyBeside(dir, "summary.csv");
    // The negative process id used below addresses a process group, which exists only if the study
    // leads one of its own. It also keeps the signal away from the test program.
    options.own_process_group = true;
    Child study(options);
    const std::vector<pid_t> workers = StartedWorkers(study);
    ASSERT_EQ(kill(stop.to_group ? -study.pid() : study.pid(), stop.signal), 0);
    const ProcessResult result = study.Finish();
    // The study has to die of the signal itself and not exit with some status, so that a calling
    // shell can tell that it was interrupted.
    EXPECT_TRUE(KilledBy(result, stop.signal)) << result.status;
    EXPECT_EQ(result.err, "");
    ExpectLeftAsItWas(dir, "summary.csv", workers);
  }
}

// Nothing can clean up after SIGKILL but the workers themselves: each asked
// to be killed with its parent.
TEST(StudyRunTest, WorkersDieWithAStudyKilledOutright) {
  ScratchDirectory dir;
  ChildOptions options;
  options.argv = SlowStudy(dir);
  Child study(options);
  const std::vector<pid_t> workers = StartedWorkers(study);
  ASSERT_EQ(kill(study.pid(), SIGKILL), 0);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(KilledBy(result, SIGKILL)) << result.status;
  for (const pid_t worker : workers) {
    // The workers are children of the study and not of this test, so it cannot wait for them and
    // polls instead: up to 1000 times 10 ms, about 10 seconds, stopping as soon as the worker is
    // gone.
    for (int tries = 0; tries < 1000 && IsRunning(worker); ++tries) {
      usleep(10000);
    }
    EXPECT_FALSE(IsRunning(worker)) << worker;
  }
  EXPECT_TRUE(dir.Entries().empty()) << "pending files have no name to leave behind";
}

TEST(StudyRunTest, ProgressOnATerminalIsClearedAtTheEnd) {
  ChildOptions options =
      Options(With({QUORVANE_STUDY_BINARY}, With(kSmallStudy, {"--seeds", "1-3"})));
  // Progress takes another form when stderr is a terminal: one line redrawn in place, where a log
  // gets separate lines.
  options.stderr_terminal = true;
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status;
  // The carriage return goes back to the start of the line and ESC [ K erases from there to its
  // end.
  const std::string erase = "\r\033[K";
  EXPECT_NE(study.err.find(erase + "runs 3/3, "), std::string::npos) << study.err;
  // The sizes are unsigned, so the subtraction below would wrap around for a text shorter than the
  // four characters of the erase sequence.
  ASSERT_GE(study.err.size(), erase.size());
  // Ending on the erase sequence means that no progress text stays on the screen in front of the
  // shell's prompt.
  EXPECT_EQ(study.err.substr(study.err.size() - erase.size()), erase) << study.err;
}

TEST(StudyRunTest, ProgressInALogIsAPlainLineAtEachTenthOfTheRuns) {
  // Population and generations are already set by kSmallStudy, so they are replaced with
  // Overriding, not added a second time. The smaller values keep sixty runs quick.
  const ProcessResult study = Study(
      Overriding(kSmallStudy, {"--seeds", "1-60", "--population", "20", "--generations", "2"}));
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  // The runs done that each line counts: every tenth, and on a slow machine
  // perhaps a line more where a minute passed without one.
  std::vector<int> counts;
  for (const std::string& line : LinesOf(study.err)) {
    EXPECT_TRUE(IsProgressLine(line)) << line;
    // The count follows "runs ", and atoi stops at the slash, so "runs 12/60, " gives 12.
    counts.push_back(std::atoi(line.c_str() + std::strlen("runs ")));
  }
  const std::vector<int> tenths = {6, 12, 18, 24, 30, 36, 42, 48, 54, 60};
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << study.err;
  // std::includes asks whether the tenths are a subset, which allows for the extra lines, but it
  // needs both ranges sorted; hence the check just before.
  EXPECT_TRUE(std::includes(counts.begin(), counts.end(), tenths.begin(), tenths.end()))
      << study.err;
  EXPECT_EQ(study.err.find('\r'), std::string::npos) << "a log's lines are never redrawn";
}

// PATH becomes a single directory with nothing in it, so gnuplot is not found even on a machine
// that has it.
std::string NoGnuplotPath(const ScratchDirectory& empty) { return "PATH=" + empty.path(); }

TEST(StudyRunTest, APlotWithoutGnuplotStopsBeforeAnyRunWithOneLineAndStatusTwo) {
  ScratchDirectory dir;
  ScratchDirectory empty;
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merge" : "study");
    ChildOptions options;
    // The merge names an earlier.csv that this test does not create. The message about gnuplot
    // must still be the one given, so gnuplot is looked for before the files to merge are read.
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
TEST(StudyRunTest, APlotThatCannotBeDrawnFailsTheStudyAndLeavesNoFile) {
  // The fake gnuplot has a directory of its own, so that the listing of the output directory at
  // the end shows nothing but the study's files.
  ScratchDirectory bin;
  // The script writes two lines to stderr and exits with 3. The study's message is expected to
  // carry the status and the first line alone, so that it stays one line.
  const std::string fake = bin.Write("gnuplot",
                                     "#!/bin/sh\n"
                                     "printf 'line 3: cannot draw\\nmore\\n' >&2\n"
                                     "exit 3\n");
  // Without the execute bit the script could not be run as a program found through PATH.
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  ScratchDirectory dir;
  dir.Write("summary.csv", "earlier\n");
  ChildOptions options;
  options.argv = With({QUORVANE_STUDY_BINARY},
                      With(kSmallStudy, {"--seeds", "1-2", "--runs-csv", dir.File("runs.csv"),
                                         "--summary-csv", dir.File("summary.csv"), "--plot",
                                         dir.File("study.svg"), "--dot", dir.File("best.dot")}));
  // The fake's directory goes first, so it is found before an installed gnuplot, and the rest of
  // PATH stays in place for what else is run.
  options.environment = {"PATH=" + bin.path() + ":" + std::getenv("PATH")};
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
  EXPECT_EQ(WithoutProgress(study.err),
            "QuorvaneStudy: cannot draw " + dir.File("study.svg") +
                ": gnuplot exited with status 3: line 3: cannot draw\n");
  EXPECT_EQ(study.out, "");
  // The runs themselves succeed and only the drawing fails, yet neither runs.csv nor best.dot
  // appears: the outputs come into being together or not at all.
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
  EXPECT_EQ(ReadFile(dir.File("summary.csv")), "earlier\n");
}

// The values are taken by copy, so sorting leaves the caller's order alone. An even count averages
// the middle two: 1, 2, 4, 9 gives 3. There must be at least one value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each length's share of the suite's lists that the naive check finds the
// tree with these pre-order kinds sorts.
std::vector<double> NaiveShares(const GeneralitySuite& suite, const std::string& kinds_text) {
  std::vector<Nodes> kinds;
  // The function returns a value, which rules out ASSERT, so a text that does not parse is
  // recorded as a failure and the work goes on.
  EXPECT_TRUE(ParsePreorderKinds(kinds_text, &kinds)) << kinds_text;
  const TreePtr tree = TreeFromKinds(kinds);
  std::vector<double> shares;
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    // Totals are indexed from the shortest length, so the length is turned into an offset. The
    // share is a fraction of that length's own total.
    const int total = suite.Totals()[static_cast<std::size_t>(length - kMinGeneralityLength)];
    int sorted = 0;
    for (int i = 0; i < total; ++i) {
      sorted += SortsNaive(tree.get(), suite.List(length, i)) ? 1 : 0;
    }
    shares.push_back(static_cast<double>(sorted) / total);
  }
  return shares;
}

// Both ends count. The shares start at length 2, so lengths 5 to 9 are indices 3 to 7 and their
// sum is divided by 5. Lengths weigh the same however many lists they have.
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
TEST(StudyRunTest, GeneralityColumnsOfAThreeSeedStudyFollowFromTheNaiveCheck) {
  ScratchDirectory dir;
  const ProcessResult study = Study(
      With(kSmallStudy, {"--seeds", "4,1,2", "--runs-csv", dir.File("runs.csv"), "--summary-csv",
                         dir.File("summary.csv"), "--dot", dir.File("best.dot")}));
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  const std::vector<std::vector<std::string>> runs = Cells(ReadFile(dir.File("runs.csv")));
  ASSERT_EQ(runs.size(), 1 + 3 * (kSmallGenerations + 1U));
  const std::size_t first_share = Column(runs[0], "general_2");
  const std::size_t tree = Column(runs[0], "tree");
  // The suite is built anew from its size alone. The shares can agree with the study's only
  // because the same size gives the same lists.
  const GeneralitySuite suite(kSmallGenerality);
  std::vector<double> trained;
  std::vector<double> beyond;
  int general_runs = 0;
  struct Candidate {
    int best;
    double generality;
    int size;
    unsigned seed;
  };
  std::vector<Candidate> finals;
  for (std::size_t run = 0; run < 3; ++run) {
    bool general = false;
    for (std::size_t g = 0; g <= kSmallGenerations; ++g) {
      // Skips the header and the rows of earlier runs: with 5 generations, run 1 starts at row 1 +
      // 6 = 7.
      const std::vector<std::string>& row = runs[1 + run * (kSmallGenerations + 1) + g];
      bool all = true;
      for (int length = kTrainedFirstLength; length <= kTrainedLastLength; ++length) {
        // A share of one is matched as text, in the six decimals of the file. The offset is 2
        // because the first share column is general_2.
        all = all && row[first_share + static_cast<std::size_t>(length - 2)] == "1.000000";
      }
      // Once set, this stays set: a run counts as general if the best program of some generation
      // sorted everything, even if a later best one does not.
      general = general || all;
    }
    general_runs += general ? 1 : 0;
    // The final generation's row of each run, that is rows 6, 12 and 18 with 5 generations.
    const std::vector<std::string>& last = runs[(run + 1) * (kSmallGenerations + 1)];
    SCOPED_TRACE("seed " + last[0]);
    ASSERT_EQ(last[1], std::to_string(kSmallGenerations));
    const std::vector<double> shares = NaiveShares(suite, last[tree]);
    for (std::size_t i = 0; i < shares.size(); ++i) {
      EXPECT_EQ(last[first_share + i], FormatFraction(shares[i])) << "length " << i + 2;
    }
    trained.push_back(Mean(shares, kTrainedFirstLength, kTrainedLastLength));
    beyond.push_back(Mean(shares, kBeyondFirstLength, kBeyondLastLength));
    // The generality used for choosing the best program spans the trained and the longer lengths
    // together, unlike the two means above.
    finals.push_back({std::stoi(last[3]), Mean(shares, kTrainedFirstLength, kBeyondLastLength),
                      std::stoi(last[4]), static_cast<unsigned>(std::stoul(last[0]))});
  }
  const std::vector<std::vector<std::string>> summary = Cells(ReadFile(dir.File("summary.csv")));
  ASSERT_EQ(summary.size(), kSmallGenerations + 2U);
  const std::vector<std::string>& header = summary[0];
  const std::vector<std::string>& last = summary.back();
  EXPECT_EQ(last[Column(header, "general_median")], FormatFraction(Median(trained)));
  EXPECT_EQ(last[Column(header, "beyond_median")], FormatFraction(Median(beyond)));
  EXPECT_EQ(last[Column(header, "general_runs")], std::to_string(general_runs));
  EXPECT_EQ(last[Column(header, "p_general")], FormatFraction(general_runs / 3.0));

  // Lower score wins, then higher generality, then smaller size, then lower seed. The seeds
  // differ, so no tie is left over: with all else equal seed 1 is chosen, although seed 4 was
  // listed first.
  const auto better = [](const Candidate& a, const Candidate& b) {
    return a.best != b.best               ? a.best < b.best
           : a.generality != b.generality ? a.generality > b.generality
           : a.size != b.size             ? a.size < b.size
                                          : a.seed < b.seed;
  };
  const Candidate chosen = *std::min_element(finals.begin(), finals.end(), better);
  const std::string dot = ReadFile(dir.File("best.dot"));
  EXPECT_EQ(dot.rfind("// The best final program of the study: seed " +
                          std::to_string(chosen.seed) + ", score " + std::to_string(chosen.best) +
                          ", generality " + FormatFraction(chosen.generality),
                      0),
            0U)
      << dot;
  // The opening bracket limits the match to the labels of nodes, so the number of matches is the
  // number of nodes drawn.
  const std::regex label(R"(\[label=")");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(dot.begin(), dot.end(), label), std::sregex_iterator()),
      chosen.size);
}

// Seed 5 is measured on the same lists whether it runs alone or beside
// another seed, in another study.
TEST(StudyRunTest, EveryStudyMeasuresOnTheSameTestLists) {
  ScratchDirectory dir;
  ASSERT_TRUE(
      ExitedWith(Study(With(kSmallStudy, {"--seeds", "5", "--runs-csv", dir.File("a.csv")})), 0));
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "8,5", "--jobs", "2", "--runs-csv", dir.File("b.csv")})),
      0));
  // The files come from different studies, with seed lists 5 and 8,5, so the file marks are taken
  // off before the rows are compared.
  const std::vector<std::string> alone = LinesOf(WithoutFileMark(ReadFile(dir.File("a.csv"))));
  const std::vector<std::string> beside = LinesOf(WithoutFileMark(ReadFile(dir.File("b.csv"))));
  ASSERT_EQ(alone.size(), kSmallGenerations + 2U);
  ASSERT_EQ(beside.size(), 2 * kSmallGenerations + 3U);
  // In the second file the header and the six rows of seed 8 come first, so seed 5 starts at 5 + 2
  // = 7. In the first file only the header is skipped.
  EXPECT_EQ(std::vector<std::string>(alone.begin() + 1, alone.end()),
            std::vector<std::string>(beside.begin() + kSmallGenerations + 2, beside.end()));
}

// The graph holds the original and the simplified program, each whole; the
// per-run file names both.
TEST(StudyRunTest, TheGraphDrawsTheSimplifiedProgramBesideTheOriginal) {
  ScratchDirectory dir;
  const ProcessResult study =
      Study(With(kSimplifiedStudy, {"--seeds", "2", "--runs-csv", dir.File("runs.csv"), "--dot",
                                    dir.File("best.dot")}));
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  const std::vector<std::vector<std::string>> runs = Cells(ReadFile(dir.File("runs.csv")));
  const std::vector<std::string>& last = runs.back();
  const int size = std::stoi(last[Column(runs[0], "size")]);
  const int simplified = std::stoi(last[Column(runs[0], "simplified_size")]);
  // The simplified program has to be smaller; were the sizes equal, the checks below could not
  // tell the two programs apart.
  EXPECT_LT(simplified, size);
  const std::string dot = ReadFile(dir.File("best.dot"));
  EXPECT_NE(dot.find("label=\"original, " + std::to_string(size) + " nodes\""), std::string::npos)
      << dot;
  EXPECT_NE(dot.find("label=\"simplified, " + std::to_string(simplified) + " nodes\""),
            std::string::npos);
  const std::regex label(R"(\[label=")");
  // The captions found above are not written in brackets, so this counts nodes alone, and the sum
  // shows that both trees are drawn in full.
  EXPECT_EQ(
      std::distance(std::sregex_iterator(dot.begin(), dot.end(), label), std::sregex_iterator()),
      size + simplified);
}

}  // namespace
}  // namespace study
