/*
 * Starts programs with fork and execve, gathers both of their output streams while they run, and
 * looks at processes through /proc. A Child owns one process id and up to two read descriptors.
 * Its constructor sets up the streams, limits and signals, and Finish drains the streams and then
 * reaps, after which each of the three members is -1 and the destructor has nothing to do. The
 * /proc readers share StatFields and treat a process that has vanished as an empty result. The
 * scoped helpers at the end change a directory, a lock or process-wide state in their constructors
 * and undo it in their destructors.
 */
#include "ProcessSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace {

constexpr auto kChildDeadline = std::chrono::minutes(4);
constexpr auto kWaitForChildren = std::chrono::minutes(1);
constexpr auto kPollStep = std::chrono::milliseconds(2);

bool SameName(const std::string& entry, const std::vector<std::string>& entries) {
  // The '=' is kept in the name, so that "PATH=/bin" is looked up as "PATH=" and is not taken for
  // an entry "PATHS=x".
  const std::string name = entry.substr(0, entry.find('=') + 1);
  return std::any_of(entries.begin(), entries.end(),
                     [&name](const std::string& other) { return other.rfind(name, 0) == 0; });
}

// The fields of /proc/PID/stat after the name, which may hold anything.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The last ')' is the one that ends the name, since only a state letter and numbers follow it.
  // "12 (a) b) S 7" therefore gives the fields "S" and "7": the state first, the parent's id
  // second.
  const std::size_t close = stat.rfind(')');
  // A process that has gone reads as empty text, which has no ')'. Callers must check the size
  // before they index the fields.
  if (close == std::string::npos) {
    return {};
  }
  std::istringstream rest(stat.substr(close + 1));
  std::vector<std::string> fields;
  std::string field;
  while (rest >> field) {
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // ASAN_OPTIONS is held back here because it is added again below with one more option. 13 is
    // the length of "ASAN_OPTIONS=".
    if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0 && !SameName(*entry, extra)) {
      env.emplace_back(*entry);
    }
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The inherited options stay in front: "a=1" becomes "a=1:verify_asan_link_order=0".
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                ":verify_asan_link_order=0");
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) {
    // Each pointer leads into the string's own buffer, so the strings must not be changed or the
    // vector grown while the array is in use.
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

int OpenTerminal(std::string* device) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test itself.
  const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) {
    return -1;
  }
  *device = ptsname(controller);
  return controller;
}

Child::Child(const ChildOptions& options) {
  // The arrays are built before the fork, so the child allocates nothing between fork and exec. In
  // a test with several threads, another thread could hold the allocator's lock at the moment of
  // the fork.
  std::vector<std::string> argv_strings = options.argv;
  std::vector<std::string> env_strings = ChildEnvironment(options.environment);
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);
  int out[2];
  int err[2] = {-1, -1};
  std::string terminal;
  // Closed on exec, so the child holds no end but those moved onto its own
  // streams: a reader that goes away is then a broken pipe.
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  if (options.stdout_pipe_size > 0) {
    // The size belongs to the pipe, not to one end. On success fcntl returns the capacity it set,
    // which may be larger than asked, so the check is for a value that is not negative.
    EXPECT_GE(fcntl(out[1], F_SETPIPE_SZ, options.stdout_pipe_size), 0);
  }
  if (options.stderr_terminal) {
    // Here the parent reads the controlling side, and `err` keeps its -1 values because there is
    // no pipe to close later.
    err_ = OpenTerminal(&terminal);
    EXPECT_GE(err_, 0);
  } else {
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    err_ = err[0];
  }
  pid_ = fork();
  if (pid_ == 0) {
    if (options.own_process_group) {
      // The child's group gets the child's own process id as its number, so a signal to the group
      // leaves the test alone.
      setpgid(0, 0);
    }
    // An ignored signal stays ignored across exec, so both settings are made here instead of being
    // inherited from the test. With SIGPIPE at its default, writing to a pipe without a reader
    // ends the child.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, options.sigchld_ignored ? SIG_IGN : SIG_DFL);
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (const auto& [resource, limit] : options.limits) {
      // The hard limit is read first and written back as it was; only the soft limit changes.
      rlimit value = {};
      getrlimit(resource, &value);
      value.rlim_cur = limit;
      setrlimit(resource, &value);
    }
    // dup2 clears close-on-exec on the copy, so the stream survives exec while the descriptor that
    // open returned does not.
    dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
    // A file takes precedence over /dev/full, and the pipe is used when neither is asked for.
    if (!options.stdout_file.empty()) {
      dup2(open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
           STDOUT_FILENO);
    } else {
      dup2(options.stdout_full ? open("/dev/full", O_WRONLY | O_CLOEXEC) : out[1], STDOUT_FILENO);
    }
    dup2(options.stderr_terminal ? open(terminal.c_str(), O_RDWR | O_CLOEXEC) : err[1],
         STDERR_FILENO);
    // Closing comes after the opens above, which would otherwise be given the freed numbers 0 and
    // 1.
    if (options.streams_closed) {
      close(STDIN_FILENO);
      close(STDOUT_FILENO);
    }
    // The group goes first, because a process that has given up root may no longer change it.
    if (options.user != 0 && (setgid(options.user) != 0 || setuid(options.user) != 0)) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails. _exit skips the test's exit handlers and does not flush the
    // output buffers copied by the fork. 127 means the program did not start, 126 that the user
    // could not be changed.
    _exit(127);
  }
  // While the parent held a write end, Finish would never see the end of that stream.
  close(out[1]);
  if (err[1] >= 0) {
    close(err[1]);
  }
  out_ = out[0];
  if (options.stdout_broken) {
    close(out_);
    // Finish skips a stream whose descriptor is -1, as poll ignores negative descriptors.
    out_ = -1;
  }
  if (options.stderr_broken) {
    close(err_);
    err_ = -1;
  }
}

bool Child::AwaitOutput() const {
  pollfd event = {out_, POLLIN, 0};
  // poll only looks, so the waiting bytes are still there for Finish to collect.
  return poll(&event, 1, static_cast<int>(std::chrono::milliseconds(kWaitForChildren).count())) ==
         1;
}

Child::~Child() {
  if (pid_ > 0) {
    // The kill comes first, so that Finish does not wait for the child to end by itself.
    kill(pid_, SIGKILL);
    Finish();
  }
}

// Both streams are read as they fill. Reading one to its end before the other could hang, with the
// child blocked on the full pipe nobody is reading.
ProcessResult Child::Finish() {
  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
  std::string* texts[] = {&result.out, &result.err};
  int* fds[] = {&out_, &err_};
  // A stream ends once every process holding its write end has closed it, and that includes the
  // child's own children.
  while (out_ >= 0 || err_ >= 0) {
    pollfd events[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // The time left is worked out afresh on each round, so a child that keeps writing cannot push
    // the deadline back.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(events, 2, static_cast<int>(left.count())) == 0) {
      result.timed_out = true;
      kill(pid_, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (events[i].revents == 0) {
        continue;
      }
      char chunk[4096];
      const ssize_t got = read(*fds[i], chunk, sizeof chunk);
      if (got > 0) {
        texts[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        // End of a pipe; a terminal reports EIO once the child is gone.
        close(*fds[i]);
        *fds[i] = -1;
      }
    }
  }
  // Descriptors are still open here only after a timeout.
  for (int* fd : fds) {
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  }
  waitpid(pid_, &result.status, 0);
  // Once reaped, the id may be given to another process, so the destructor must not signal it.
  pid_ = -1;
  return result;
}

ProcessResult RunProcess(const ChildOptions& options) { return Child(options).Finish(); }

std::vector<std::string> FixedClockEnvironment(long seconds) {
  // FIXED_CLOCK_LIBRARY has to be a string literal, as it is joined to the text before it at
  // compile time.
  return {"LD_PRELOAD=" FIXED_CLOCK_LIBRARY, "QUORVANE_TEST_CLOCK=" + std::to_string(seconds)};
}

bool ExitedWith(const ProcessResult& result, int code) {
  return !result.timed_out && WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

bool KilledBy(const ProcessResult& result, int signal) {
  // A child killed at the deadline also died of SIGKILL; checking timed_out keeps that from
  // passing as the expected signal.
  return !result.timed_out && WIFSIGNALED(result.status) && WTERMSIG(result.status) == signal;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return children;
  }
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Names that are not wholly a number, such as "self", are not processes.
    if (*end != '\0' || pid <= 0) {
      continue;
    }
    const std::vector<std::string> fields = StatFields(static_cast<pid_t>(pid));
    // The size check covers a process that ended after its directory entry was read.
    if (fields.size() > 1 && std::stol(fields[1]) == parent) {
      children.push_back(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  std::sort(children.begin(), children.end());
  return children;
}

std::string ProcessName(pid_t pid) {
  std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') {
    name.pop_back();
  }
  return name;
}

bool IsRunning(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

char ProcessState(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return fields.empty() || fields[0].empty() ? '?' : fields[0][0];
}

std::vector<pid_t> WaitForChildren(pid_t parent, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitForChildren;
  std::vector<pid_t> children = ChildrenOf(parent);
  while (children.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
    children = ChildrenOf(parent);
  }
  return children;
}

int HoldLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The lock belongs to the open descriptor and lasts until that is closed. With LOCK_NB, a lock
  // held elsewhere gives -1 at once instead of a wait.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // Copying until the end of the stream matters for /proc, whose files report a size of zero. An
  // unopened file adds nothing.
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  // "a\nb" and "a\nb\n" both give two lines, since a final line end starts no further line.
  while (std::getline(stream, line)) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> WordsOf(const std::string& text) {
  std::istringstream stream(text);
  return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = ::testing::TempDir() + "quorvane-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so `pattern` then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a scratch directory from " << pattern;
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The overload with an error code does not report failures by throwing, which would be fatal in
  // a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::Write(const std::string& name, const std::string& contents) const {
  std::string file = File(name);
  // The temporary stream is closed at the end of this statement, so the contents are written
  // before the path is returned.
  std::ofstream(file, std::ios::binary) << contents;
  return file;
}

std::set<std::string> ScratchDirectory::Entries() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

HiddenNames::HiddenNames(const ScratchDirectory& dir, const std::vector<std::string>& left,
                         const std::string& held) {
  for (const std::string& name : left) {
    dir.Write(name, "");
  }
  // The file must exist first, because HoldLock opens it without creating it.
  fd_ = HoldLock(dir.Write(held, ""));
}

HiddenNames::~HiddenNames() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    // The old value is copied before the variable changes, as setenv may invalidate getenv's
    // pointer. A variable set to "" is saved too and comes back set, not unset.
    saved_ = old;
  }
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (saved_) {
    setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir)
    : saved_(std::filesystem::current_path().string()) {
  if (chdir(dir.c_str()) != 0) {
    ADD_FAILURE() << "cannot change to " << dir;
  }
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  if (chdir(saved_.c_str()) != 0) {
    ADD_FAILURE() << "cannot change back to " << saved_;
  }
}
