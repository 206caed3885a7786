#include "posix/WorkerPool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <new>
#include <set>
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

WorkerAccept AcceptAll() {
  return [](std::size_t, const std::string&) { return true; };
}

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
        RunWorkers(seeds, jobs,
                   {SquareAfterAPause,
                    collected.Accept(),
                    [&reported](std::size_t done) { reported.push_back(done); },
                    {}});
    EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
    EXPECT_EQ(collected.texts, (std::vector<std::string>{"1", "4", "9", "16", "25", "36", "49"}));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), seeds.size());
    EXPECT_TRUE(NoChildLeft());
  }
}

// The workers live for the whole pool: six tasks on two workers are run by
// two processes, and no more than two children exist at any time.
TEST(WorkerPoolTest, ForksEachWorkerOnceForManyTasks) {
  const std::vector<unsigned> seeds = {1, 2, 3, 4, 5, 6};
  std::set<std::string> pids;
  std::size_t most = 0;
  const PoolOutcome outcome = RunWorkers(seeds, 2,
                                         {[](unsigned) { return std::to_string(getpid()); },
                                          [&](std::size_t, const std::string& pid) {
                                            pids.insert(pid);
                                            most = std::max(most, ChildrenOf(getpid()).size());
                                            return true;
                                          },
                                          kNoProgress,
                                          {}});
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  EXPECT_EQ(pids.size(), 2U);
  EXPECT_LE(most, 2U);
  EXPECT_TRUE(NoChildLeft());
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
    const PoolOutcome outcome = RunWorkers(seeds, 3, {c.task, collected.Accept(), kNoProgress, {}});
    EXPECT_EQ(outcome.kind, PoolOutcome::kFailed);
    EXPECT_EQ(outcome.failed_index, 2U);
    EXPECT_NE(outcome.failure.find(c.failure), std::string::npos) << outcome.failure;
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST(WorkerPoolTest, ATextTheCallerRefusesFailsThePool) {
  const std::vector<unsigned> seeds = {5, 6, 7};
  const PoolOutcome outcome =
      RunWorkers(seeds, 1,
                 {[](unsigned seed) { return std::to_string(seed); },
                  [](std::size_t, const std::string& text) { return text != "6"; },
                  kNoProgress,
                  {}});
  EXPECT_EQ(outcome.kind, PoolOutcome::kFailed);
  EXPECT_EQ(outcome.failed_index, 1U);
  EXPECT_EQ(outcome.failure, "its worker sent a malformed record");
  EXPECT_TRUE(NoChildLeft());
}

// Enough seeds for the workers to be handed many at a time: every text
// still arrives whole in its place, and each worker is told few batches.
TEST(WorkerPoolTest, SeedsHandedOutInBatchesArriveEachInItsPlace) {
  std::vector<unsigned> seeds(3000);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    seeds[i] = static_cast<unsigned>(i * 7);
  }
  Collected collected;
  collected.texts.resize(seeds.size());
  const PoolOutcome outcome = RunWorkers(
      seeds, 3, {[](unsigned seed) { return std::to_string(seed); }, collected.Accept(), {}, {}});
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone) << outcome.failure;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    ASSERT_EQ(collected.texts[i], std::to_string(seeds[i])) << i;
  }
  EXPECT_TRUE(NoChildLeft());
}

// A task in the middle of a batch fails, or its text is refused: the pool
// names that task, having taken in the texts before it.
TEST(WorkerPoolTest, AFailureInsideABatchNamesItsOwnTask) {
  std::vector<unsigned> seeds(2000);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    seeds[i] = static_cast<unsigned>(i);
  }
  constexpr unsigned kFailing = 1005;
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "thrown");
    std::vector<bool> accepted(seeds.size(), false);
    const PoolOutcome outcome = RunWorkers(seeds, 1,
                                           {[refused](unsigned seed) {
                                              if (seed == kFailing && !refused) {
                                                throw std::runtime_error("no");
                                              }
                                              return std::to_string(seed);
                                            },
                                            [&](std::size_t index, const std::string& text) {
                                              accepted[index] = true;
                                              return text != std::to_string(kFailing);
                                            },
                                            kNoProgress,
                                            {}});
    EXPECT_EQ(outcome.kind, PoolOutcome::kFailed);
    EXPECT_EQ(outcome.failed_index, kFailing);
    EXPECT_EQ(outcome.failure,
              refused ? "its worker sent a malformed record" : "its worker exited with status 1");
    EXPECT_EQ(std::count(accepted.begin(), accepted.end(), true),
              refused ? kFailing + 1 : kFailing);
    EXPECT_TRUE(NoChildLeft());
  }
}

// The first task waits until the pool stalls, which it does only once the
// other worker has run every task the window lets it have: measured from
// the first task, which is the earliest not accepted, whatever the latest.
TEST(WorkerPoolTest, NoSeedIsHandedOutBeyondTheWindowOfTheEarliestUnaccepted) {
  constexpr int kJobs = 2;
  constexpr std::size_t kWindow = kMaxAhead + kJobs;
  std::vector<unsigned> seeds(kWindow + 100, 0);
  seeds[0] = 1;  // the task that waits
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  std::size_t accepted = 0;
  std::size_t before_first = 0;
  std::size_t last_reported = 0;
  bool released = false;
  const PoolOutcome outcome = RunWorkers(seeds, kJobs,
                                         {[&](unsigned seed) {
                                            char byte = 0;
                                            if (seed == 1 && read(release[0], &byte, 1) != 1) {
                                              _exit(1);
                                            }
                                            return std::string("text");
                                          },
                                          [&](std::size_t index, const std::string&) {
                                            if (index == 0) {
                                              before_first = accepted;
                                            }
                                            ++accepted;
                                            return true;
                                          },
                                          [&](std::size_t done) {
                                            // The same count twice: a second went by with nothing
                                            // accepted.
                                            if (done > 0 && done == last_reported && !released) {
                                              released = true;
                                              EXPECT_EQ(write(release[1], "x", 1), 1);
                                            }
                                            last_reported = done;
                                          },
                                          {}});
  close(release[0]);
  close(release[1]);
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  EXPECT_EQ(accepted, seeds.size());
  EXPECT_LE(before_first, kWindow - 1) << "tasks beyond the window ran while the first waited";
  EXPECT_GT(before_first, 0U);
}

// A large text cannot fit in a pipe, so the pool must read while the worker
// writes.
TEST(WorkerPoolTest, TextsLargerThanAPipeArriveWhole) {
  const std::vector<unsigned> seeds = {1, 2};
  Collected collected;
  collected.texts.resize(seeds.size());
  const PoolOutcome outcome =
      RunWorkers(seeds, 2,
                 {[](unsigned seed) { return std::string(1 << 20, static_cast<char>('a' + seed)); },
                  collected.Accept(),
                  kNoProgress,
                  {}});
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  EXPECT_EQ(collected.texts[0], std::string(1 << 20, 'b'));
  EXPECT_EQ(collected.texts[1], std::string(1 << 20, 'c'));
}

// Runs `task` on `seeds` with the stop signals caught, as a study runs its
// pool, and expects the pool to stop on the SIGTERM the task sends its
// parent, leaving no child.
void ExpectStoppedBySigterm(const std::vector<unsigned>& seeds, int jobs, const WorkerTask& task) {
  ASSERT_TRUE(CatchStopSignals());
  const PoolOutcome outcome = RunWorkers(seeds, jobs, {task, AcceptAll(), kNoProgress, {}});
  ForgetStopSignals();
  EXPECT_EQ(outcome.kind, PoolOutcome::kStopped) << outcome.failure;
  EXPECT_EQ(outcome.signal, SIGTERM);
  EXPECT_TRUE(NoChildLeft());
}

TEST(WorkerPoolTest, AStopSignalStopsEveryWorker) {
  ExpectStoppedBySigterm({1, 2, 3, 4}, 2, [](unsigned seed) {
    if (seed == 2) {
      kill(getppid(), SIGTERM);
    }
    sleep(60);
    return std::string();
  });
}

// A worker that left through exit() would flush its copies of the parent's
// stdio buffers, writing what they hold into the parent's files.
TEST(WorkerPoolTest, AWorkerEndsWithoutFlushingStdio) {
  ScratchDirectory dir;
  const std::string path = dir.File("stream");
  FILE* stream = std::fopen(path.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  const std::vector<unsigned> seeds = {1};
  const PoolOutcome outcome = RunWorkers(seeds, 1,
                                         {[stream](unsigned) {
                                            std::fputs("child", stream);
                                            return std::string();
                                          },
                                          AcceptAll(),
                                          kNoProgress,
                                          {}});
  std::fclose(stream);
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  EXPECT_EQ(ReadFile(path), "");
}

// The sockets a process holds, as the kernel names them ("socket:[1234]").
std::string SocketsHeld() {
  std::string sockets;
  DIR* dir = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(dir)) {
    char target[256] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::string(target).rfind("socket:", 0) == 0) {
      sockets += std::string(target) + " ";
    }
  }
  closedir(dir);
  return sockets;
}

// Were a later worker to keep an earlier one's channel open, the earlier
// one would never see its channel close, and a pool that closes it to end
// the worker would wait for ever.
TEST(WorkerPoolTest, AWorkerHoldsOnlyItsOwnChannel) {
  const std::vector<unsigned> seeds = {1, 2, 3};
  Collected collected;
  collected.texts.resize(seeds.size());
  const PoolOutcome outcome = RunWorkers(seeds, 3,
                                         {[](unsigned) {
                                            // Each of the three workers takes one seed.
                                            usleep(100000);
                                            return SocketsHeld();
                                          },
                                          collected.Accept(),
                                          kNoProgress,
                                          {}});
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone);
  std::set<std::string> all;
  for (const std::string& held : collected.texts) {
    EXPECT_EQ(WordsOf(held).size(), 1U) << held;
    all.insert(held);
  }
  EXPECT_EQ(all.size(), 3U);
}

// The signal is queued on the parent before the worker ends, so the parent
// has caught it by the time it sees the worker's end, always.
TEST(WorkerPoolTest, AStopSignalSeenWithADeadWorkersEndIsAStop) {
  ExpectStoppedBySigterm({1, 2, 3}, 1, [](unsigned seed) {
    if (seed == 2) {
      kill(getppid(), SIGTERM);
      _exit(3);
    }
    return std::string();
  });
}

// The parent kills the worker that sent the first text, and waits until it
// is dead (without reaping it) before the pool could hand it a seed. With
// one job, only a replacement can run the other seeds.
TEST(WorkerPoolTest, AWorkerThatDiesIdleIsReplacedAndNothingIsLost) {
  const std::vector<unsigned> seeds = {1, 2, 3, 4, 5};
  Collected collected;
  collected.texts.resize(seeds.size());
  std::set<std::string> pids;
  const PoolOutcome outcome = RunWorkers(
      seeds, 1,
      {[](unsigned seed) { return std::to_string(getpid()) + " " + std::to_string(seed); },
       [&](std::size_t index, const std::string& text) {
         const std::string pid = WordsOf(text)[0];
         pids.insert(pid);
         collected.texts.at(index) = WordsOf(text)[1];
         if (index == 0) {
           const auto worker = static_cast<pid_t>(std::stol(pid));
           kill(worker, SIGKILL);
           siginfo_t info = {};
           waitid(P_PID, static_cast<id_t>(worker), &info, WEXITED | WNOWAIT);
         }
         return true;
       },
       kNoProgress,
       {}});
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone) << outcome.failure;
  EXPECT_EQ(collected.texts, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(pids.size(), 2U);
  EXPECT_TRUE(NoChildLeft());
}

// Sets the limit on open descriptors so that exactly `free` more can be
// opened, and puts the old limit back when destroyed. The gaps among the
// open descriptors are filled first, so every descriptor below the limit
// but the last `free` is taken.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int free) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (int fd = 0; fd < 1024; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) {
        highest = fd;
      }
    }
    for (int fd = open("/dev/null", O_RDONLY); fd >= 0 && fd < highest;
         fd = open("/dev/null", O_RDONLY)) {
      fillers_.push_back(fd);
    }
    // The last one opened lies above every other.
    const int next = highest + 1;
    if (fcntl(next, F_GETFD) != -1) {
      close(next);
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(next) + static_cast<rlim_t>(free);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  ~DescriptorLimit() {
    setrlimit(RLIMIT_NOFILE, &saved_);
    for (const int fd : fillers_) {
      close(fd);
    }
  }

 private:
  rlimit saved_ = {};
  std::vector<int> fillers_;
};

// A worker's channel takes two descriptors while it is made and one after
// the fork: with two free the pool gets one worker, with one none.
TEST(WorkerPoolTest, WorkersThatCannotStartLeaveThePoolWithFewerOrNone) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors beyond the limit; the optimised "
                  "build runs this test";
#endif
  const std::vector<unsigned> seeds = {1, 2, 3, 4};
  for (const int free : {2, 1}) {
    SCOPED_TRACE(free);
    Collected collected;
    collected.texts.resize(seeds.size());
    std::vector<std::string> notices;
    PoolOutcome outcome;
    {
      const DescriptorLimit limit(free);
      outcome = RunWorkers(
          seeds, 4,
          {[](unsigned seed) { return std::to_string(seed); }, collected.Accept(), kNoProgress,
           [&notices](const std::string& what) { notices.push_back(what); }});
    }
    if (free == 2) {
      EXPECT_EQ(outcome.kind, PoolOutcome::kDone) << outcome.failure;
      EXPECT_EQ(collected.texts, (std::vector<std::string>{"1", "2", "3", "4"}));
      EXPECT_EQ(notices, std::vector<std::string>{"only 1 of 4 workers could be started (Too "
                                                  "many open files); going on with those"});
    } else {
      EXPECT_EQ(outcome.kind, PoolOutcome::kFailed);
      EXPECT_EQ(outcome.failure, "could not make its worker's channel: Too many open files");
      EXPECT_TRUE(notices.empty());
    }
    EXPECT_TRUE(NoChildLeft());
  }
}

// A worker's data is limited to the pool's limit: an allocation beyond it
// fails in the worker, which the task sees, while one within it does not.
TEST(WorkerPoolTest, EachWorkerIsHeldToTheMemoryLimit) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory counts as data, so their builds set no limit";
#endif
  const std::vector<unsigned> seeds = {16, 256};  // megabytes to allocate
  Collected collected;
  collected.texts.resize(seeds.size());
  WorkerCalls calls{[](unsigned megabytes) {
                      try {
                        std::vector<char> block(std::size_t{megabytes} << 20, 'x');
                        return std::string("held");
                      } catch (const std::bad_alloc&) {
                        return std::string("refused");
                      }
                    },
                    collected.Accept(),
                    kNoProgress,
                    {}};
  calls.memory_limit = std::uint64_t{128} << 20;
  const PoolOutcome outcome = RunWorkers(seeds, 2, calls);
  EXPECT_EQ(outcome.kind, PoolOutcome::kDone) << outcome.failure;
  EXPECT_EQ(collected.texts, (std::vector<std::string>{"held", "refused"}));
  EXPECT_TRUE(NoChildLeft());
}

TEST(WorkerPoolTest, MemoryIsShownWithTheLargestSuffixThatDividesIt) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {std::uint64_t{64} << 20, "64M"},
      {std::uint64_t{3} << 30, "3G"},
      {std::uint64_t{1536} << 20, "1536M"},
      {std::uint64_t{5} << 10, "5K"},
      {1000, "1000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoryText(c.bytes), c.text) << c.bytes;
  }
}

// The share is the physical memory (sysconf, computed here apart) divided
// among the workers in whole megabytes, and never below the floor.
TEST(WorkerPoolTest, TheDefaultMemoryIsTheWorkersShareOfTheMachineAndAtLeastTheFloor) {
  const std::uint64_t physical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                                 static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
  for (const int jobs : {1, 3}) {
    EXPECT_EQ(DefaultWorkerMemory(jobs),
              std::max(kMinWorkerMemory, physical / static_cast<std::uint64_t>(jobs) >> 20 << 20))
        << jobs;
  }
  EXPECT_EQ(DefaultWorkerMemory(1000000), kMinWorkerMemory);
}

}  // namespace
}  // namespace study
