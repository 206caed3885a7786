#include "posix/WorkerPool.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#include "posix/ChildProcess.h"
#include "posix/Descriptors.h"
#include "posix/Status.h"
#include "posix/StopSignals.h"

namespace study {

namespace {

constexpr int kProgressIntervalMs = 1000;

// Over a worker's channel every number is a 64-bit word in the machine's
// own order. The parent hands out a batch of seeds as two words, the index
// of the first and their number; the worker sends each task's text as its
// length and its bytes, in the batch's order.
using Word = std::uint64_t;

// Runs of a few milliseconds cost little beside a message each way, so
// seeds are handed out in batches: a worker is given about
// 1/kBatchesPerWorker of its share of the seeds left, so that batches
// shrink as the end nears and the last runs still spread over the workers,
// and at most kMaxBatch.
constexpr std::size_t kBatchesPerWorker = 8;
constexpr std::size_t kMaxBatch = 32;

// A worker sends the texts it has made at the latest once they took this
// long, and at the end of its batch, so that long runs are taken in as soon
// as each ends and short ones arrive a few at a time.
constexpr std::chrono::milliseconds kSendInterval{10};

std::string EncodeWord(Word word) { return {reinterpret_cast<const char*>(&word), sizeof word}; }

Word DecodeWord(const std::string& bytes) {
  Word word = 0;
  std::memcpy(&word, bytes.data(), sizeof word);
  return word;
}

// Reads exactly `size` bytes; false at the end of the input or on a failure.
bool ReadExactly(int fd, std::size_t size, std::string* bytes) {
  bytes->clear();
  while (bytes->size() < size) {
    std::string chunk(size - bytes->size(), '\0');
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes->append(chunk, 0, static_cast<std::size_t>(n));
  }
  return true;
}

// RLIMIT_DATA rather than RLIMIT_AS: it counts what a worker's heap grows
// by (brk and private writable mappings), where a bloating run grows, and
// not the libraries, stacks and reserved address space that cost no memory.
// The sanitizers' shadow memory counts as data, so their builds keep none.
void LimitMemory(std::uint64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  bytes = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  bytes = 0;
#endif
#endif
  struct rlimit limit = {};
  if (bytes == 0 || getrlimit(RLIMIT_DATA, &limit) != 0) {
    return;
  }
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(bytes));
  setrlimit(RLIMIT_DATA, &limit);
}

struct Worker {
  pid_t pid;
  int fd;  // the parent's end of the worker's channel
  // The tasks handed to it and not yet accepted, `first` to `end`; none
  // while idle.
  std::size_t first = 0;
  std::size_t end = 0;
  std::string received;  // what it has sent of the texts not yet accepted

  bool Busy() const { return first < end; }
};

class Pool {
 public:
  Pool(const std::vector<unsigned>& seeds, int jobs, const WorkerCalls& calls)
      : seeds_(seeds),
        jobs_(std::min(static_cast<std::size_t>(jobs), seeds.size())),
        window_(kMaxAhead + static_cast<std::size_t>(jobs)),
        calls_(calls),
        parent_(getpid()) {}

  PoolOutcome Run();

 private:
  // Forks one worker, or says why it cannot.
  Status Start();
  // Starts workers up to `jobs_`, saying once when some cannot start.
  // Fails when none is left running.
  Status Replenish();
  [[noreturn]] void RunWorker(int fd);
  // Hands the next batch of seeds to each idle worker, within the window.
  void HandOut();
  std::size_t BatchSize(std::size_t limit) const;
  // Sends a batch's texts made so far; false when the channel refuses them.
  static bool SendTexts(int fd, std::string* texts);
  std::size_t EarliestUnaccepted() const;
  // Reads what the worker has sent and accepts each text once whole.
  // Fails when the worker has ended or sent garbage; `*ended` tells which.
  Status Receive(Worker& worker, bool* ended);
  // Reaps a worker whose channel is at its end; fails, saying how it
  // ended, when it ended in the middle of a task.
  Status Bury(std::size_t slot);
  // One entry for the stop signals' descriptor, then one per worker in slot
  // order.
  std::vector<pollfd> Events() const;
  // Takes in what the ready workers of `events` sent, replacing those that
  // ended between tasks; the pool's outcome once it has one.
  std::optional<PoolOutcome> Serve(const std::vector<pollfd>& events);
  void Report() const;
  void StopAll();
  void CloseAll();
  PoolOutcome Failed(std::size_t index, const std::string& failure);
  PoolOutcome Stopped();

  const std::vector<unsigned>& seeds_;
  const std::size_t jobs_;
  const std::size_t window_;
  const WorkerCalls& calls_;
  const pid_t parent_;
  std::vector<Worker> workers_;
  std::size_t next_ = 0;
  std::size_t done_ = 0;
  bool told_fewer_ = false;
};

PoolOutcome Pool::Run() {
  if (seeds_.empty()) {
    return {};
  }
  if (const Status started = Replenish(); !started.ok()) {
    return Failed(next_, started.Message());
  }
  while (done_ < seeds_.size()) {
    if (CaughtStopSignal() != 0) {
      return Stopped();
    }
    HandOut();
    std::vector<pollfd> events = Events();
    const int ready =
        poll(events.data(), events.size(), calls_.progress ? kProgressIntervalMs : -1);
    // Checked before any worker's end is looked at: a worker killed by the
    // same Ctrl-C as its parent was stopped, not failed.
    if (CaughtStopSignal() != 0) {
      return Stopped();
    }
    if (ready <= 0) {
      Report();
      continue;
    }
    if (std::optional<PoolOutcome> end = Serve(events)) {
      return *end;
    }
  }
  CloseAll();
  return {};
}

std::vector<pollfd> Pool::Events() const {
  std::vector<pollfd> events;
  events.push_back({StopSignalDescriptor(), POLLIN, 0});  // a negative descriptor is skipped
  for (const Worker& worker : workers_) {
    events.push_back({worker.fd, POLLIN, 0});
  }
  return events;
}

std::optional<PoolOutcome> Pool::Serve(const std::vector<pollfd>& events) {
  for (std::size_t slot = workers_.size(); slot-- > 0;) {
    if (events[slot + 1].revents == 0) {
      continue;
    }
    bool ended = false;
    const Status received = Receive(workers_[slot], &ended);
    if (received.ok()) {
      continue;
    }
    // Read once the texts before it are taken in.
    const std::size_t index = workers_[slot].Busy() ? workers_[slot].first : next_;
    if (!ended) {
      return Failed(index, received.Message());
    }
    if (const Status buried = Bury(slot); !buried.ok()) {
      return CaughtStopSignal() != 0 ? Stopped() : Failed(index, buried.Message());
    }
    // Once every seed is handed out, the workers left finish the rest.
    if (next_ < seeds_.size()) {
      if (const Status started = Replenish(); !started.ok()) {
        return Failed(next_, started.Message());
      }
    }
  }
  return std::nullopt;
}

Status Pool::Start() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return Status::Failed(std::string("could not make its worker's channel: ") +
                          std::strerror(errno));
  }
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    RunWorker(ends[1]);
  }
  close(ends[1]);
  if (pid < 0) {
    const int cause = errno;
    close(ends[0]);
    return Status::Failed(std::string("could not start its worker: ") + std::strerror(cause));
  }
  workers_.push_back({pid, ends[0], 0, 0, std::string()});
  return Status::Ok();
}

Status Pool::Replenish() {
  Status started = Status::Ok();
  while (workers_.size() < jobs_ && started.ok()) {
    started = Start();
  }
  if (workers_.empty()) {
    return started;
  }
  if (workers_.size() < jobs_ && !told_fewer_ && calls_.notice) {
    told_fewer_ = true;
    const std::string& reason = started.Message();
    calls_.notice("only " + std::to_string(workers_.size()) + " of " + std::to_string(jobs_) +
                  " workers could be started (" + reason.substr(reason.find(": ") + 2) +
                  "); going on with those");
  }
  return Status::Ok();
}

void Pool::RunWorker(int fd) {
  ForgetStopSignals();
  LimitMemory(calls_.memory_limit);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent_) {
    _exit(1);
  }
  for (const Worker& other : workers_) {
    close(other.fd);
  }
  std::string bytes;
  while (ReadExactly(fd, 2 * sizeof(Word), &bytes)) {
    const std::size_t first = DecodeWord(bytes);
    const std::size_t end = first + DecodeWord(bytes.substr(sizeof(Word)));
    std::string texts;
    auto unsent_since = std::chrono::steady_clock::now();
    for (std::size_t index = first; index < end; ++index) {
      const unsigned seed = seeds_[index];
      // Names the worker in ps and top, and lets a test tell the workers apart.
      const std::string name = "seed " + std::to_string(seed);
      prctl(PR_SET_NAME, name.c_str());
      std::string text;
      try {
        text = calls_.task(seed);
      } catch (...) {
        // The texts before it are the batch's own; the parent takes them in
        // and finds this task failed.
        SendTexts(fd, &texts);
        _exit(1);
      }
      texts += EncodeWord(text.size());
      texts += text;
      const auto now = std::chrono::steady_clock::now();
      if (index + 1 == end || now - unsent_since >= kSendInterval) {
        if (!SendTexts(fd, &texts)) {
          _exit(1);
        }
        unsent_since = now;
      }
    }
  }
  _exit(0);
}

bool Pool::SendTexts(int fd, std::string* texts) {
  const bool sent = WriteAll(fd, *texts);
  texts->clear();
  return sent;
}

std::size_t Pool::EarliestUnaccepted() const {
  std::size_t earliest = next_;
  for (const Worker& worker : workers_) {
    if (worker.Busy()) {
      earliest = std::min(earliest, worker.first);
    }
  }
  return earliest;
}

void Pool::HandOut() {
  const std::size_t limit = std::min(seeds_.size(), EarliestUnaccepted() + window_);
  for (Worker& worker : workers_) {
    if (worker.Busy() || next_ >= limit) {
      continue;
    }
    const std::size_t batch = BatchSize(limit);
    // A worker that has died takes no seed; its end shows in the next poll.
    const std::string command = EncodeWord(next_) + EncodeWord(batch);
    if (send(worker.fd, command.data(), command.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(command.size())) {
      worker.first = next_;
      worker.end = next_ + batch;
      next_ = worker.end;
    }
  }
}

std::size_t Pool::BatchSize(std::size_t limit) const {
  const std::size_t share = (seeds_.size() - next_) / (jobs_ * kBatchesPerWorker);
  return std::min({std::max<std::size_t>(share, 1), kMaxBatch, limit - next_});
}

Status Pool::Receive(Worker& worker, bool* ended) {
  const ReadResult read = ReadSome(worker.fd, &worker.received);
  if (read != ReadResult::kMore) {
    *ended = true;
    return Status::Failed("its worker's channel ended");
  }
  std::size_t taken = 0;
  while (worker.received.size() - taken >= sizeof(Word)) {
    const Word length = DecodeWord(worker.received.substr(taken, sizeof(Word)));
    if (!worker.Busy() || worker.received.size() - taken - sizeof(Word) < length) {
      break;
    }
    if (!calls_.accept(worker.first, worker.received.substr(taken + sizeof(Word), length))) {
      return Status::Failed("its worker sent a malformed record");
    }
    taken += sizeof(Word) + length;
    ++worker.first;
    ++done_;
  }
  worker.received.erase(0, taken);
  if (!worker.Busy() && !worker.received.empty()) {
    return Status::Failed("its worker sent more than its record");
  }
  if (taken > 0) {
    Report();
  }
  return Status::Ok();
}

// A worker between tasks has ended as idle workers do, however it ended.
Status Pool::Bury(std::size_t slot) {
  const Worker worker = workers_[slot];
  workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(slot));
  close(worker.fd);
  int status = 0;
  const bool waited = WaitForChild(worker.pid, &status);
  if (!worker.Busy()) {
    return Status::Ok();
  }
  if (!waited) {
    return Status::Failed(std::string("its worker could not be waited for: ") +
                          std::strerror(errno));
  }
  return Status::Failed("its worker " + DescribeChildEnd(status));
}

void Pool::Report() const {
  if (calls_.progress) {
    calls_.progress(done_);
  }
}

void Pool::StopAll() {
  for (const Worker& worker : workers_) {
    kill(worker.pid, SIGKILL);
  }
  // Killed, so how each ended is known; each is reaped so none is left a
  // zombie.
  CloseAll();
}

void Pool::CloseAll() {
  // A closed channel is an idle worker's signal to end.
  for (const Worker& worker : workers_) {
    close(worker.fd);
  }
  for (const Worker& worker : workers_) {
    int status = 0;
    WaitForChild(worker.pid, &status);
  }
  workers_.clear();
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

std::uint64_t DefaultWorkerMemory(int jobs) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) {
    return kMinWorkerMemory;
  }
  constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
  const std::uint64_t share = static_cast<std::uint64_t>(pages) *
                              static_cast<std::uint64_t>(page_size) /
                              static_cast<std::uint64_t>(jobs) / kMegabyte * kMegabyte;
  return std::max(share, kMinWorkerMemory);
}

bool MemoryLimitIsOwn(std::uint64_t bytes) {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit = {};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= bytes) {
      return false;
    }
  }
  return true;
}

std::string MemoryText(std::uint64_t bytes) {
  for (const auto& [suffix, unit] : {std::pair<char, int>{'G', 30}, {'M', 20}, {'K', 10}}) {
    if (bytes != 0 && bytes % (std::uint64_t{1} << unit) == 0) {
      return std::to_string(bytes >> unit) + suffix;
    }
  }
  return std::to_string(bytes);
}

PoolOutcome RunWorkers(const std::vector<unsigned>& seeds, int jobs, const WorkerCalls& calls) {
  return Pool(seeds, jobs, calls).Run();
}

}  // namespace study
