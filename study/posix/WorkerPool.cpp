#include "posix/WorkerPool.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "posix/ChildProcess.h"
#include "posix/Descriptors.h"
#include "posix/StopSignals.h"

namespace study {

namespace {

constexpr int kProgressIntervalMs = 1000;

struct Worker {
  pid_t pid;
  int fd;  // the read end of the worker's pipe
  std::size_t index;
  std::string text;
};

class Pool {
 public:
  Pool(const std::vector<unsigned>& seeds, int jobs, const WorkerTask& task,
       const WorkerAccept& accept, const WorkerProgress& progress)
      : seeds_(seeds),
        jobs_(static_cast<std::size_t>(jobs)),
        task_(task),
        accept_(accept),
        progress_(progress),
        parent_(getpid()) {}

  PoolOutcome Run();

 private:
  bool Start(std::size_t index, std::string* failure);
  [[noreturn]] void RunWorker(std::size_t index, int write_end);
  // Reads what the worker has sent; false once its pipe is at its end.
  static bool Drain(Worker& worker);
  // Reaps a worker whose pipe is at its end and hands its text on.
  bool Finish(Worker& worker, std::string* failure);
  void StopAll();
  void Report(std::size_t done) const;
  PoolOutcome Failed(std::size_t index, const std::string& failure);
  PoolOutcome Stopped();

  const std::vector<unsigned>& seeds_;
  const std::size_t jobs_;
  const WorkerTask& task_;
  const WorkerAccept& accept_;
  const WorkerProgress& progress_;
  const pid_t parent_;
  std::vector<Worker> running_;
};

PoolOutcome Pool::Run() {
  std::size_t next = 0;
  std::size_t done = 0;
  std::string failure;
  while (done < seeds_.size()) {
    if (CaughtStopSignal() != 0) {
      return Stopped();
    }
    for (; running_.size() < jobs_ && next < seeds_.size(); ++next) {
      if (!Start(next, &failure)) {
        return Failed(next, failure);
      }
    }
    std::vector<pollfd> events;
    const int stop = StopSignalDescriptor();
    events.push_back({stop, POLLIN, 0});  // a negative descriptor is skipped
    for (const Worker& worker : running_) {
      events.push_back({worker.fd, POLLIN, 0});
    }
    const int ready = poll(events.data(), events.size(), progress_ ? kProgressIntervalMs : -1);
    if (ready <= 0) {
      Report(done);
      continue;
    }
    for (std::size_t i = running_.size(); i-- > 0;) {
      if (events[i + 1].revents == 0 || Drain(running_[i])) {
        continue;
      }
      if (!Finish(running_[i], &failure)) {
        const std::size_t index = running_[i].index;
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
        // A SIGINT from the terminal reaches the workers too: one that died
        // of it was stopped, not failed.
        return CaughtStopSignal() != 0 ? Stopped() : Failed(index, failure);
      }
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
      Report(++done);
    }
  }
  return {};
}

bool Pool::Start(std::size_t index, std::string* failure) {
  int ends[2];
  if (pipe(ends) != 0) {
    *failure = std::string("could not make its pipe: ") + std::strerror(errno);
    return false;
  }
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    RunWorker(index, ends[1]);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    *failure = std::string("could not start its worker: ") + std::strerror(errno);
    return false;
  }
  running_.push_back({pid, ends[0], index, std::string()});
  return true;
}

void Pool::RunWorker(std::size_t index, int write_end) {
  ForgetStopSignals();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent_) {
    _exit(1);
  }
  for (const Worker& other : running_) {
    close(other.fd);
  }
  // Names the worker in ps and top, and lets a test tell the workers apart.
  const std::string name = "seed " + std::to_string(seeds_[index]);
  prctl(PR_SET_NAME, name.c_str());
  std::string text;
  try {
    text = task_(seeds_[index]);
  } catch (...) {
    _exit(1);
  }
  _exit(WriteAll(write_end, text) ? 0 : 1);
}

bool Pool::Drain(Worker& worker) { return ReadSome(worker.fd, &worker.text) == ReadResult::kMore; }

bool Pool::Finish(Worker& worker, std::string* failure) {
  close(worker.fd);
  int status = 0;
  if (!WaitForChild(worker.pid, &status)) {
    *failure = std::string("its worker could not be waited for: ") + std::strerror(errno);
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *failure = "its worker " + DescribeChildEnd(status);
    return false;
  }
  if (!accept_(worker.index, worker.text)) {
    *failure = "its worker sent a malformed record";
    return false;
  }
  return true;
}

void Pool::StopAll() {
  for (const Worker& worker : running_) {
    kill(worker.pid, SIGKILL);
  }
  // Killed, so how each ended is known; each is reaped so none is left a
  // zombie.
  for (const Worker& worker : running_) {
    close(worker.fd);
    int status = 0;
    WaitForChild(worker.pid, &status);
  }
  running_.clear();
}

void Pool::Report(std::size_t done) const {
  if (progress_) {
    progress_(done);
  }
}

PoolOutcome Pool::Failed(std::size_t index, const std::string& failure) {
  StopAll();
  PoolOutcome failed;
  failed.kind = PoolOutcome::kFailed;
  failed.failed_index = index;
  failed.failure = failure;
  return failed;
}

PoolOutcome Pool::Stopped() {
  StopAll();
  PoolOutcome stopped;
  stopped.kind = PoolOutcome::kStopped;
  stopped.signal = CaughtStopSignal();
  return stopped;
}

}  // namespace

PoolOutcome RunWorkers(const std::vector<unsigned>& seeds, int jobs, const WorkerTask& task,
                       const WorkerAccept& accept, const WorkerProgress& progress) {
  return Pool(seeds, jobs, task, accept, progress).Run();
}

}  // namespace study
