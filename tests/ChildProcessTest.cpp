/*
 * Checks the lookup of a program in PATH and the running of a child process with its input, output
 * and end collected. The lookup tests lay out scratch directories, point PATH at them and compare
 * the path that comes back. The run tests go through RunAndWait, which passes a program path, a
 * full argv including argv[0] and optional input, and then look at the captured streams and at how
 * the child ended. PATH, the working directory and the signal mask belong to the whole test
 * process, so the first two are changed through scoped objects and the mask is restored by hand.
 */
#include "posix/ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "ProcessSupport.h"

namespace study {
namespace {

void MakeExecutable(const std::string& path) { chmod(path.c_str(), 0755); }

ChildResult RunAndWait(const std::string& program, const std::vector<std::string>& argv,
                       const std::string& input = "") {
  StatusOr<ChildResult> result = RunChild(program, argv, input);
  EXPECT_TRUE(result.ok()) << result.status().Message();
  // A failed start is recorded above without stopping the test, so the caller gets a default
  // result and its own expectations still run instead of reading a value that is not there.
  return result.ok() ? *std::move(result) : ChildResult();
}

std::string Sh() {
  std::string sh = FindInPath("sh");
  EXPECT_NE(sh, "") << "no sh in PATH";
  return sh;
}

TEST(FindInPathTest, SkipsEntriesThatAreNotExecutableFiles) {
  ScratchDirectory plain_file, directory, executable;
  plain_file.Write("tool", "");
  // A directory with mode 0755 has its execute bits set, so a lookup that looked only at
  // permission would stop here.
  ASSERT_EQ(mkdir(directory.File("tool").c_str(), 0755), 0);
  MakeExecutable(executable.Write("tool", "#!/bin/sh\n"));
  const ScopedEnvironment path("PATH", "/nonexistent:" + plain_file.path() + ":" +
                                           directory.path() + ":" + executable.path());
  EXPECT_EQ(FindInPath("tool"), executable.File("tool"));
}

TEST(FindInPathTest, TakesTheFirstMatchInPathOrder) {
  ScratchDirectory first, second;
  MakeExecutable(first.Write("tool", "#!/bin/sh\n"));
  MakeExecutable(second.Write("tool", "#!/bin/sh\n"));
  const ScopedEnvironment path("PATH", second.path() + ":" + first.path());
  EXPECT_EQ(FindInPath("tool"), second.File("tool"));
}

TEST(FindInPathTest, EmptyEntryIsTheWorkingDirectory) {
  ScratchDirectory here;
  MakeExecutable(here.Write("tool", "#!/bin/sh\n"));
  const ScopedWorkingDirectory cwd(here.path());
  // The empty entry stands last, first and in the middle, since splitting on colons can lose it at
  // either end.
  for (const char* entries : {"/nonexistent:", ":/nonexistent", "/nonexistent::/nonexistent"}) {
    SCOPED_TRACE(entries);
    const ScopedEnvironment path("PATH", std::string(entries));
    EXPECT_EQ(FindInPath("tool"), "./tool");
  }
}

TEST(FindInPathTest, NothingFoundIsEmpty) {
  ScratchDirectory empty;
  const ScopedEnvironment path("PATH", empty.path());
  EXPECT_EQ(FindInPath("sh"), "");
}

TEST(FindInPathTest, UnsetPathSearchesTheSystemDefault) {
  const ScopedEnvironment path("PATH", std::nullopt);
  EXPECT_NE(FindInPath("sh"), "");
}

// A megabyte is far more than a pipe holds, so a runner that fed the input
// or collected the output through pipes one after the other would hang.
TEST(RunChildTest, LargeInputComesBackWhole) {
  std::string input;
  // The numbers never repeat, so a lost, doubled or reordered block would show in the comparison.
  for (int i = 0; input.size() < (1U << 20); ++i) {
    input += std::to_string(i) + "\n";
  }
  const ChildResult result = RunAndWait(FindInPath("cat"), {"cat"}, input);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, input);
  EXPECT_EQ(result.err, "");
}

TEST(RunChildTest, ArgumentsArriveVerbatimWithoutAShell) {
  const std::vector<std::string> args = {"a b", "'q\"", "x;y", "$(touch z)", "new\nline", ""};
  // printf applies its format again while arguments remain, so the six arguments print as six
  // bracketed pieces, the empty one as "[]".
  std::vector<std::string> argv = {"printf", "[%s]"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string expected;
  for (const std::string& arg : args) {
    expected += "[" + arg + "]";
  }
  ScratchDirectory here;
  const ScopedWorkingDirectory cwd(here.path());
  EXPECT_EQ(RunAndWait(FindInPath("printf"), argv).out, expected);
  // A shell would have run the `touch z` argument and left a file in this directory.
  EXPECT_TRUE(here.Entries().empty());
}

TEST(RunChildTest, ExitStatusAndTheTwoStreamsAreKeptApart) {
  const ChildResult result = RunAndWait(Sh(), {"sh", "-c", "printf out; printf err >&2; exit 3"});
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "out");
  EXPECT_EQ(result.err, "err");
  EXPECT_EQ(DescribeChildEnd(result.wait_status), "exited with status 3");
}

TEST(RunChildTest, ChildKilledBySignalSaysWhich) {
  const ChildResult result = RunAndWait(Sh(), {"sh", "-c", "kill -TERM $$"});
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(DescribeChildEnd(result.wait_status), "was killed by signal 15 (Terminated)");
}

// A child that inherited the caller's blocked SIGTERM would survive its own
// kill and exit 0.
TEST(RunChildTest, ChildStartsWithNoSignalBlocked) {
  sigset_t term, saved;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &saved);
  const ChildResult result = RunAndWait(Sh(), {"sh", "-c", "kill -TERM $$; exit 0"});
  // The mask is put back before the expectations, so the tests that follow in this process do not
  // run with SIGTERM blocked.
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.signal, SIGTERM);
}

TEST(RunChildTest, ProgramThatCannotRunEndsWith127) {
  ScratchDirectory here;
  const std::string not_executable = here.Write("tool", "#!/bin/sh\n");
  for (const std::string& program : {not_executable, here.File("missing")}) {
    SCOPED_TRACE(program);
    const ChildResult result = RunAndWait(program, {"tool"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 127);
    EXPECT_EQ(result.err, "cannot execute the program\n");
  }
}

}  // namespace
}  // namespace study
