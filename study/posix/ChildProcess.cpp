#include "posix/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "posix/Descriptors.h"
#include "posix/StopSignals.h"

namespace study {

namespace {

Status Reason(const std::string& what) {
  return Status::Failed(what + ": " + std::strerror(errno));
}

// An anonymous memory file, kept above the standard descriptors so that
// moving it onto one of them in the child always clears close-on-exec.
int MemoryFile(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0 || fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// Writes `data` and rewinds, so the child reads it from the start.
bool WriteAndRewind(int fd, const std::string& data) {
  return WriteAll(fd, data) && lseek(fd, 0, SEEK_SET) == 0;
}

// Reads the whole of a memory file the child wrote, from its start.
bool ReadFromStart(int fd, std::string* data) {
  data->clear();
  return lseek(fd, 0, SEEK_SET) == 0 && ReadAll(fd, data);
}

bool IsExecutableFile(const std::string& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string SearchPath() {
  if (const char* path = std::getenv("PATH")) {
    return path;
  }
  std::string fallback(confstr(_CS_PATH, nullptr, 0), '\0');
  confstr(_CS_PATH, &fallback[0], fallback.size());
  fallback.pop_back();  // confstr's terminating NUL
  return fallback;
}

// Runs in the forked child, so it makes only async-signal-safe calls.
[[noreturn]] void ExecChild(const char* path, char* const* argv, int in, int out, int err,
                            const std::vector<int>& inherited, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(127);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  bool ready =
      dup2(in, STDIN_FILENO) >= 0 && dup2(out, STDOUT_FILENO) >= 0 && dup2(err, STDERR_FILENO) >= 0;
  for (const int fd : inherited) {
    ready = ready && fcntl(fd, F_SETFD, 0) == 0;
  }
  if (ready) {
    execv(path, argv);
  }
  static const char kMessage[] = "cannot execute the program\n";
  (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  _exit(127);
}

// Waits for the child to end while watching for a stop signal, which kills
// it. A pidfd wakes the poll when the child ends; without one (kernels
// before 5.3) the poll looks again every 50 ms.
bool WaitUnlessStopped(pid_t pid, int* wait_status, bool* stopped) {
  const Descriptor child(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  constexpr int kLookAgainMs = 50;
  *stopped = false;
  while (true) {
    const pid_t ended = waitpid(pid, wait_status, WNOHANG);
    if (ended == pid) {
      return true;
    }
    if (ended < 0 && errno != EINTR) {
      return false;
    }
    if (CaughtStopSignal() != 0) {
      *stopped = true;
      kill(pid, SIGKILL);
      return WaitForChild(pid, wait_status);
    }
    pollfd events[2] = {{child.Get(), POLLIN, 0}, {StopSignalDescriptor(), POLLIN, 0}};
    poll(events, 2, child.Get() >= 0 ? -1 : kLookAgainMs);
  }
}

// Waits for the child `pid` that runs `path` and fills `*result` with how it
// ended and what it wrote to the memory files `out` and `err`.
StatusOr<ChildResult> AwaitChild(pid_t pid, const std::string& path, int out, int err) {
  int status = 0;
  bool stopped = false;
  if (!WaitUnlessStopped(pid, &status, &stopped)) {
    return Reason("cannot wait for " + path);
  }
  ChildResult result;
  result.stopped = stopped;
  result.wait_status = status;
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : 0;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (!ReadFromStart(out, &result.out) || !ReadFromStart(err, &result.err)) {
    return Reason("cannot read the output of " + path);
  }
  return result;
}

}  // namespace

std::string FindInPath(const std::string& name) {
  const std::string path = SearchPath();
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string dir = path.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (IsExecutableFile(candidate)) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::vector<char*> ArgvPointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

StatusOr<ChildResult> RunChild(const std::string& path, const std::vector<std::string>& argv,
                               const std::string& input, const std::vector<int>& inherited) {
  const Descriptor in(MemoryFile("child-stdin"));
  const Descriptor out(MemoryFile("child-stdout"));
  const Descriptor err(MemoryFile("child-stderr"));
  if (in.Get() < 0 || out.Get() < 0 || err.Get() < 0) {
    return Reason("cannot create the child's memory files");
  }
  if (!WriteAndRewind(in.Get(), input)) {
    return Reason("cannot write the child's input");
  }
  std::vector<std::string> args = argv;
  const std::vector<char*> pointers = ArgvPointers(args);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    return Reason("cannot start " + path);
  }
  if (pid == 0) {
    ExecChild(path.c_str(), pointers.data(), in.Get(), out.Get(), err.Get(), inherited, parent);
  }
  return AwaitChild(pid, path, out.Get(), err.Get());
}

bool WaitForChild(pid_t pid, int* wait_status) {
  while (waitpid(pid, wait_status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::string DescribeChildEnd(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    return "was killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
  return "exited with status " + std::to_string(WEXITSTATUS(wait_status));
}

}  // namespace study
