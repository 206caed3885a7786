#ifndef QUORVANE_STUDY_POSIX_WORKERPOOL_H_
#define QUORVANE_STUDY_POSIX_WORKERPOOL_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace study {

// Runs one task per seed, each in a worker process of its own, at most
// `jobs` at a time, started in seed order. A worker is a fork of the caller:
// it runs the task, writes the task's text to a pipe, and ends with `_exit`,
// so it never flushes the caller's stdio buffers (they are flushed before
// each fork) and runs no exit handlers. A worker asks to be killed when its
// parent dies and quits at once if the parent is already gone, so none
// outlives a parent that is killed outright.
//
// The caller receives each worker's text in the parent, as soon as it is
// complete, through `accept`, and keeps whatever it makes of it; the pool
// owns only its workers and their pipes. When the pool returns, every
// worker it started has ended and been reaped, whatever the outcome.
//
// Stop signals (see StopSignals.h), if caught, interrupt the pool; the pool
// does not install their handlers itself.

// What a worker runs, in the worker; its result is the text sent back. An
// exception ends the worker as failed.
using WorkerTask = std::function<std::string(unsigned seed)>;
// What the parent does with the text of the worker for `seeds[index]`;
// false rejects the text as garbage, which fails the pool.
using WorkerAccept = std::function<bool(std::size_t index, const std::string& text)>;
// Told the number of tasks accepted so far, after each one and about once a
// second in between.
using WorkerProgress = std::function<void(std::size_t done)>;

struct PoolOutcome {
  enum Kind { kDone, kFailed, kStopped } kind = kDone;
  std::size_t failed_index = 0;  // kFailed: the task that failed
  std::string failure;           // kFailed: what went wrong, as a phrase
  int signal = 0;                // kStopped: the stop signal caught
};

// REQUIRES: jobs >= 1.
PoolOutcome RunWorkers(const std::vector<unsigned>& seeds, int jobs, const WorkerTask& task,
                       const WorkerAccept& accept, const WorkerProgress& progress);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_WORKERPOOL_H_
