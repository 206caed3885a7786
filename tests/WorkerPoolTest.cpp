#include "posix/WorkerPool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "posix/StopSignals.h"

namespace study {
namespace {

const WorkerProgress kNoProgress;

// True when the test process has no child left, not even a zombie.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Collects the texts, each in its task's place.
struct Collected {
  std::vector<std::string> texts;
  WorkerAccept Accept() {
    return [this](std::size_t index, const std::string& text) {
      texts.at(index) = text;
      return true;
    };
  }
};

// Later seeds finish first, so completion order is the reverse of the list.
std::string SquareAfterAPause(unsigned seed) {
  usleep((8 - seed) * 5000);
  return std::to_string(seed * seed);
}

TEST(WorkerPoolTest, EveryTextArrivesInItsTasksPlaceWhateverTheJobs) {
  const std::vector<unsigned> seeds = {1, 2, 3, 4, 5, 6, 7};
  for (const int jobs : {1, 3, 7, 20}) {
    SCOPED_TRACE(jobs);
    Collected collected;
    collected.texts.resize(seeds.size());
    std::vector<std::size_t> reported;
    const PoolOutcome outcome =
        RunWorkers(seeds, jobs, SquareAfterAPause, collected.Accept(),
                   [&reported](std::size_t done) { reported.push_back(done); });
    EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
    EXPECT_EQ(collected.texts, (std::vector<std::string>{"1", "4", "9", "16", "25", "36", "49"}));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), seeds.size());
    EXPECT_TRUE(NoChildLeft());
  }
}

// A worker stays a child of the pool, a zombie at least, until the pool reaps
// it, so the children present when a text arrives are those started and not
// yet reaped.
TEST(WorkerPoolTest, RunsAtMostJobsWorkersAtOnce) {
  const std::vector<unsigned> seeds = {1, 2, 3, 4, 5, 6};
  std::size_t most = 0;
  const PoolOutcome outcome = RunWorkers(
      seeds, 2, [](unsigned) { return std::string("x"); },
      [&most](std::size_t, const std::string&) {
        most = std::max(most, ChildrenOf(getpid()).size() + 1);
        return true;
      },
      kNoProgress);
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  EXPECT_GE(most, 1U);
  EXPECT_LE(most, 2U);
}

struct FailureCase {
  const char* what;
  WorkerTask task;
  const char* failure;  // a part of the phrase
};

// Seed 3 fails while the others would run for a minute, so the pool must
// stop them to return at all.
TEST(WorkerPoolTest, AFailedWorkerFailsThePoolAndStopsTheOthers) {
  const auto failing = [](void (*fail)()) {
    return [fail](unsigned seed) {
      if (seed == 3) {
        fail();
      } else {
        sleep(60);
      }
      return std::string("text");
    };
  };
  const FailureCase cases[] = {
      {"killed", failing([] { raise(SIGKILL); }), "its worker was killed by signal 9"},
      {"exits", failing([] { _exit(4); }), "its worker exited with status 4"},
      {"throws", failing([] { throw std::runtime_error("no"); }),
       "its worker exited with status 1"},
  };
  const std::vector<unsigned> seeds = {1, 2, 3, 4};
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Collected collected;
    collected.texts.resize(seeds.size());
    const PoolOutcome outcome = RunWorkers(seeds, 3, c.task, collected.Accept(), kNoProgress);
    EXPECT_EQ(outcome.kind, PoolOutcome::kFailed);
    EXPECT_EQ(outcome.failed_index, 2U);
    EXPECT_NE(outcome.failure.find(c.failure), std::string::npos) << outcome.failure;
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(WorkerPoolTest, ATextTheCallerRefusesFailsThePool) {
  const std::vector<unsigned> seeds = {5, 6, 7};
  const PoolOutcome outcome = RunWorkers(
      seeds, 1, [](unsigned seed) { return std::to_string(seed); },
      [](std::size_t, const std::string& text) { return text != "6"; }, kNoProgress);
  EXPECT_EQ(outcome.kind, PoolOutcome::kFailed);
  EXPECT_EQ(outcome.failed_index, 1U);
  EXPECT_EQ(outcome.failure, "its worker sent a malformed record");
  EXPECT_TRUE(NoChildLeft());
}

// A large text cannot fit in a pipe, so the pool must read while the worker
// writes.
TEST(WorkerPoolTest, TextsLargerThanAPipeArriveWhole) {
  const std::vector<unsigned> seeds = {1, 2};
  Collected collected;
  collected.texts.resize(seeds.size());
  const PoolOutcome outcome = RunWorkers(
      seeds, 2, [](unsigned seed) { return std::string(1 << 20, static_cast<char>('a' + seed)); },
      collected.Accept(), kNoProgress);
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  EXPECT_EQ(collected.texts[0], std::string(1 << 20, 'b'));
  EXPECT_EQ(collected.texts[1], std::string(1 << 20, 'c'));
}

TEST(WorkerPoolTest, AStopSignalStopsEveryWorker) {
  ASSERT_TRUE(CatchStopSignals());
  const std::vector<unsigned> seeds = {1, 2, 3, 4};
  const PoolOutcome outcome = RunWorkers(
      seeds, 2,
      [](unsigned seed) {
        if (seed == 2) {
          kill(getppid(), SIGTERM);
        }
        sleep(60);
        return std::string();
      },
      [](std::size_t, const std::string&) { return true; }, kNoProgress);
  ForgetStopSignals();
  EXPECT_EQ(outcome.kind, PoolOutcome::kStopped);
  EXPECT_EQ(outcome.signal, SIGTERM);
  EXPECT_TRUE(NoChildLeft());
}

// A worker that left through exit() would flush its copies of the parent's
// stdio buffers, writing what they hold into the parent's files.
TEST(WorkerPoolTest, AWorkerEndsWithoutFlushingStdio) {
  ScratchDirectory dir;
  const std::string path = dir.File("stream");
  FILE* stream = std::fopen(path.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  const std::vector<unsigned> seeds = {1};
  const PoolOutcome outcome = RunWorkers(
      seeds, 1,
      [stream](unsigned) {
        std::fputs("child", stream);
        return std::string();
      },
      [](std::size_t, const std::string&) { return true; }, kNoProgress);
  std::fclose(stream);
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  EXPECT_EQ(ReadFile(path), "");
}

}  // namespace
}  // namespace study
