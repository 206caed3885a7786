// End-to-end tests of the built QuorvaneStudy on storage that fails: a
// flush to the disk that reports a lost write (through a preloaded fsync
// and fdatasync, FailingSync.cpp), and writes that a file-size limit cuts
// short. A study that cannot keep what it wrote fails with status 1 and
// commits no output.

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "app/Checkpoint.h"

namespace {

// One worker, so that the runs reach the checkpoint in the order of the seeds.
const std::vector<std::string> kOneWorkerStudy = With(kSmallStudy, {"--jobs", "1"});
constexpr std::size_t kRowsPerRun = 6;
// Below the checkpoint of seeds 1-12 at the small settings, above its header.
constexpr rlim_t kFileLimit = 4096;

// Runs the study with `environment` added and the resource `limits` set.
ProcessResult StudyUnder(const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {},
                         const std::vector<std::pair<int, rlim_t>>& limits = {}) {
  ChildOptions options;
  options.argv = With({QUORVANE_STUDY_BINARY}, args);
  options.environment = environment;
  options.limits = limits;
  return RunProcess(options);
}

// The environment in which the calls of `function` ("FSYNC" or
// "FDATASYNC") after the first `succeeding` fail, all of them or only
// `failing` many.
std::vector<std::string> FailingSync(const std::string& function, int succeeding,
                                     int failing = -1) {
  std::vector<std::string> environment = {
      "LD_PRELOAD=" FAILING_SYNC_LIBRARY,
      "QUORVANE_TEST_" + function + "_FAILS_AFTER=" + std::to_string(succeeding)};
  if (failing >= 0) {
    environment.push_back("QUORVANE_TEST_SYNC_FAILURES=" + std::to_string(failing));
  }
  return environment;
}

std::vector<std::string> Outputs(const ScratchDirectory& dir) {
  return {"--runs-csv", dir.File("runs.csv"), "--summary-csv", dir.File("summary.csv"),
          "--dot",      dir.File("best.dot")};
}

// The end of the complaint about a checkpoint whose flush failed.
std::string FlushFailed(const std::string& checkpoint) {
  return "cannot flush the checkpoint " + checkpoint + ": " + std::strerror(EIO) + "\n";
}

// A write past the file-size limit fails with EFBIG instead of killing the
// writer, in this process and the children it starts meanwhile.
class IgnoredFileSizeSignal {
 public:
  IgnoredFileSizeSignal() : saved_(signal(SIGXFSZ, SIG_IGN)) {}
  IgnoredFileSizeSignal(const IgnoredFileSizeSignal&) = delete;
  IgnoredFileSizeSignal& operator=(const IgnoredFileSizeSignal&) = delete;
  ~IgnoredFileSizeSignal() { signal(SIGXFSZ, saved_); }

 private:
  void (*saved_)(int);
};

// The second flush of the checkpoint fails: the runs may not be on the
// disk, so the study's outputs must not claim them. The study is small
// enough to end well within the flush interval, so that flush is the last
// one, which the study makes whatever the interval.
TEST(StorageFailureTest, AFailedLastFlushOfTheCheckpointCommitsNothing) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("study.checkpoint");
  const ProcessResult result =
      StudyUnder(With({"--population", "20", "--generations", "2", "--generality", "0", "--jobs",
                       "1", "--seeds", "1-3", "--checkpoint", checkpoint},
                      Outputs(dir)),
                 FailingSync("FDATASYNC", 1));
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status << result.err;
  EXPECT_NE(result.err.find(FlushFailed(checkpoint)), std::string::npos) << result.err;
  EXPECT_EQ(LinesOf(WithoutProgress(result.err)).size(), 1U) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"study.checkpoint"});
}

// The flush that the study makes while it waits on a run fails, and the
// next would succeed: the system reports a lost write once, so the study
// must remember it. The worker is stopped after the first run for longer
// than the flush interval, so that flush falls while it waits.
TEST(StorageFailureTest, AFlushThatFailedOnceFailsTheStudyThoughLaterOnesSucceed) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("study.checkpoint");
  ChildOptions options;
  options.argv = With(
      {QUORVANE_STUDY_BINARY},
      With(kOneWorkerStudy, With({"--seeds", "1-1000", "--checkpoint", checkpoint}, Outputs(dir))));
  options.environment = FailingSync("FDATASYNC", 1, 1);
  Child study(options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (LinesOf(ReadFile(checkpoint)).size() < 1 + kRowsPerRun &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::vector<pid_t> workers = ChildrenOf(study.pid());
  ASSERT_EQ(workers.size(), 1U);
  ASSERT_EQ(kill(workers[0], SIGSTOP), 0);
  std::this_thread::sleep_for(study::Checkpoint::kSyncInterval + std::chrono::milliseconds(1500));
  // The study may already have ended its worker on the failed flush.
  ASSERT_TRUE(kill(workers[0], SIGCONT) == 0 || errno == ESRCH) << std::strerror(errno);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status << result.err;
  EXPECT_NE(result.err.find(FlushFailed(checkpoint)), std::string::npos) << result.err;
  EXPECT_EQ(LinesOf(WithoutProgress(result.err)).size(), 1U) << result.err;
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"study.checkpoint"});
}

// Every fsync fails, so the first output's contents are not known to be on
// the disk: no output may replace its target, and none is left pending.
TEST(StorageFailureTest, AnOutputThatCannotBeSyncedCommitsNothing) {
  ScratchDirectory dir;
  const ProcessResult result = StudyUnder(
      With(kOneWorkerStudy, With({"--seeds", "1-3"}, Outputs(dir))), FailingSync("FSYNC", 0));
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status << result.err;
  EXPECT_NE(result.err.find(std::string(": ") + std::strerror(EIO) + "\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(LinesOf(WithoutProgress(result.err)).size(), 1U) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(dir.Entries().empty());
}

// The checkpoint's append that the limit cuts short is taken back, so the
// file ends with the last whole run and a resumed study reads it all.
TEST(StorageFailureTest, ACheckpointWriteCutShortLeavesOnlyWholeRuns) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("study.checkpoint");
  const std::vector<std::string> args =
      With(kOneWorkerStudy, {"--seeds", "1-12", "--checkpoint", checkpoint});
  {
    const IgnoredFileSizeSignal ignored;
    const ProcessResult limited = StudyUnder(args, {}, {{RLIMIT_FSIZE, kFileLimit}});
    EXPECT_TRUE(ExitedWith(limited, 1)) << limited.status << limited.err;
    const std::string cause =
        "cannot write the checkpoint " + checkpoint + ": " + std::strerror(EFBIG) + "\n";
    EXPECT_EQ(limited.err.substr(limited.err.size() - std::min(limited.err.size(), cause.size())),
              cause)
        << limited.err;
  }
  const std::string kept = ReadFile(checkpoint);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), '\n') << "the checkpoint ends in the middle of a line";
  const std::size_t lines = LinesOf(kept).size();
  EXPECT_EQ((lines - 1) % kRowsPerRun, 0U) << lines << " lines are no whole runs";
  EXPECT_GT(lines, 1U);
  const ProcessResult resumed = StudyUnder(args);
  EXPECT_TRUE(ExitedWith(resumed, 0)) << resumed.err;
  EXPECT_NE(
      resumed.out.find(", " + std::to_string((lines - 1) / kRowsPerRun) + " from the checkpoint."),
      std::string::npos)
      << resumed.out;
}

// The per-run file's pending file grows past the limit, plain or
// compressed, in a study and in an experiment: the message names the file
// and the limit's error, not a run, and nothing is committed.
TEST(StorageFailureTest, APerRunFileCutShortSaysWhy) {
  ScratchDirectory setups;
  const std::string experiment = setups.Write("setups.txt", "one:\ntwo: --tournament 5\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* name;
  } cases[] = {
      {"a study's", kOneWorkerStudy, "runs.csv"},
      {"a study's, compressed", kOneWorkerStudy, "runs.csv.gz"},
      {"an experiment's", With(kOneWorkerStudy, {"--experiment", experiment}), "runs.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    const std::string runs = dir.File(c.name);
    const IgnoredFileSizeSignal ignored;
    const ProcessResult result = StudyUnder(With(c.args, {"--seeds", "1-40", "--runs-csv", runs}),
                                            {}, {{RLIMIT_FSIZE, kFileLimit}});
    EXPECT_TRUE(ExitedWith(result, 1)) << result.status << result.err;
    EXPECT_EQ(WithoutProgress(result.err),
              "QuorvaneStudy: cannot write " + runs + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_TRUE(dir.Entries().empty());
  }
}

}  // namespace
