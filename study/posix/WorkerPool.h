#ifndef QUORVANE_STUDY_POSIX_WORKERPOOL_H_
#define QUORVANE_STUDY_POSIX_WORKERPOOL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace study {

// Runs one task per seed in `jobs` worker processes that live for the whole
// pool: each is forked once, before any task, and is handed seeds in
// batches of consecutive ones, in seed order, over a channel of its own; a
// batch is one seed while few are left, so that the last runs spread over
// the workers. A new worker is forked only when an idle one has died. A
// worker is a fork of the caller: it runs a batch's tasks in turn, sends
// their texts back in order (a few at a time, each within a few
// milliseconds of its end), waits for the next batch, and ends with
// `_exit` when the pool closes its channel, so it never flushes the caller's
// stdio buffers (they are flushed before each fork) and runs no exit
// handlers. A worker holds no other worker's channel. It asks to be killed
// when its parent dies and quits at once if the parent is already gone, so
// none outlives a parent that is killed outright.
//
// The caller receives each task's text in the parent, as soon as it is
// complete, through `accept`, and keeps whatever it makes of it; the pool
// owns only its workers and their channels. No seed is handed out more than
// `kMaxAhead` + `jobs` places after the earliest one not yet accepted, so a
// caller that keeps texts until the earlier ones arrive keeps at most that
// many.
// When the pool returns, every worker it started has ended and been
// reaped, whatever the outcome.
//
// Stop signals (see StopSignals.h), if caught, interrupt the pool; the pool
// does not install their handlers itself. A stop signal caught by the time
// a worker is found dead counts as the stop, not as that run's failure: a
// SIGINT from a terminal reaches the workers too.

constexpr std::size_t kMaxAhead = 4096;

// What a worker runs, in the worker; its result is the text sent back. An
// exception ends the worker as failed.
using WorkerTask = std::function<std::string(unsigned seed)>;
// What the parent does with the text of the task for `seeds[index]`;
// false rejects the text as garbage, which fails the pool.
using WorkerAccept = std::function<bool(std::size_t index, const std::string& text)>;
// Told the number of tasks accepted so far, after each one and about once a
// second in between.
using WorkerProgress = std::function<void(std::size_t done)>;
// Told once, as a phrase, when fewer workers than asked could be started
// and the pool goes on with those it has.
using WorkerNotice = std::function<void(const std::string& what)>;

struct WorkerCalls {
  WorkerTask task;
  WorkerAccept accept;
  WorkerProgress progress;  // may be empty
  WorkerNotice notice;      // may be empty
  // The bytes of data (heap and private mappings) each worker may hold,
  // after which its allocations fail; 0 for no limit of the pool's own.
  std::uint64_t memory_limit = 0;
};

struct PoolOutcome {
  enum Kind { kDone, kFailed, kStopped } kind = kDone;
  // kFailed: the task that failed, or the next to run when the failure
  // belongs to no task (an idle worker's); seeds.size() when none is left.
  std::size_t failed_index = 0;
  std::string failure;  // kFailed: what went wrong, as a phrase
  int signal = 0;       // kStopped: the stop signal caught
};

// The least memory a worker is given by default.
constexpr std::uint64_t kMinWorkerMemory = std::uint64_t{256} << 20;

// Each of `jobs` workers' share of the machine's physical memory, in whole
// megabytes, and at least kMinWorkerMemory. REQUIRES: jobs >= 1.
std::uint64_t DefaultWorkerMemory(int jobs);

// Whether a worker limited to `bytes` would meet that limit before any this
// process was already given (RLIMIT_AS or RLIMIT_DATA), so that a worker
// that runs out has run out of the pool's limit.
bool MemoryLimitIsOwn(std::uint64_t bytes);

// "64M": `bytes` with the largest of the suffixes G, M and K that divides
// it, or bare.
std::string MemoryText(std::uint64_t bytes);

// REQUIRES: jobs >= 1; `calls.task` and `calls.accept` are set.
PoolOutcome RunWorkers(const std::vector<unsigned>& seeds, int jobs, const WorkerCalls& calls);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_WORKERPOOL_H_
