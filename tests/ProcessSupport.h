#ifndef QUORVANE_TESTS_PROCESSSUPPORT_H_
#define QUORVANE_TESTS_PROCESSSUPPORT_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

// Runs a built program as a child process of the test, with both output
// streams captured, looks at processes through /proc, and gives tests
// scratch directories and a scoped environment. POSIX only.

struct ChildOptions {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::vector<std::string> environment;  // "NAME=value", added to or replacing the test's own
  bool stdout_full = false;              // standard output on /dev/full
  std::string stdout_file;               // unless empty: standard output on this file, truncated
  bool stderr_terminal = false;          // standard error on a pseudo-terminal
  bool own_process_group = false;        // leads a process group, as a shell's job does
  bool sigchld_ignored = false;          // starts with SIGCHLD ignored, as a parent may leave it
  bool streams_closed = false;           // starts with standard input and output closed
  bool stdout_broken = false;            // standard output a pipe whose reader has gone
  bool stderr_broken = false;            // standard error a pipe whose reader has gone
  int stdout_pipe_size = 0;              // bytes standard output's pipe holds; 0: the default
  uid_t user = 0;                        // runs as this user when not 0 (the test must be root)
  std::vector<std::pair<int, rlim_t>> limits;  // resource and soft limit, e.g. RLIMIT_AS
};

struct ProcessResult {
  std::string out;
  std::string err;
  int status = -1;  // as waitpid reports it
  bool timed_out = false;
};

// A started child. Its standard input is /dev/null, and it dumps no core. The sanitizer runtime is
// told not to insist on being loaded first, so a preloaded library works in
// any build. Destroying an unfinished child kills and reaps it.
class Child {
 public:
  explicit Child(const ChildOptions& options);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  // Waits, for at most a minute, until the child has written something to
  // its standard output, without reading it; false if it has not.
  bool AwaitOutput() const;
  // Reads both streams to their end and reaps the child; a child still
  // running after four minutes is killed and reported as timed out.
  ProcessResult Finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Starts the child and finishes it.
ProcessResult RunProcess(const ChildOptions& options);

// The building blocks of starting a child, for tests that set up its
// descriptors themselves. The test's environment with `extra` added or
// replacing entries of the same name, and the sanitizer runtime told not to
// insist on being loaded first, so a preloaded library works in any build:
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra);
// The strings as the null-terminated array exec takes; they must outlive it.
std::vector<char*> Pointers(std::vector<std::string>& strings);
// Opens a pseudo-terminal, closed on exec; returns its controller and sets
// `*device` to the name of its terminal, or returns -1.
int OpenTerminal(std::string* device);

// The arguments `args` with `more` after them.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more);

// The environment entries that make Quorvane's clock read `seconds`.
std::vector<std::string> FixedClockEnvironment(long seconds);

bool ExitedWith(const ProcessResult& result, int code);
bool KilledBy(const ProcessResult& result, int signal);

// The processes whose parent is `parent`, zombies included.
std::vector<pid_t> ChildrenOf(pid_t parent);
// The process's name as /proc shows it; empty once it is gone.
std::string ProcessName(pid_t pid);
// True while the process exists and is not a zombie.
bool IsRunning(pid_t pid);
// The process's state letter as /proc shows it ('R', 'S', 'T' when stopped,
// ...); '?' once it is gone.
char ProcessState(pid_t pid);

// Waits, for at most a minute, until `parent` has at least `count` children,
// and returns them (fewer after a minute).
std::vector<pid_t> WaitForChildren(pid_t parent, std::size_t count);

// The file's whole contents; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Opens `path` and takes the exclusive lock on it that a live study holds on
// each of its hidden names; the descriptor, or -1 when either fails.
int HoldLock(const std::string& path);
// The text's lines, without their ends of line.
std::vector<std::string> LinesOf(const std::string& text);
// The text's words, as white space separates them.
std::vector<std::string> WordsOf(const std::string& text);

// A new empty directory under the test's temporary directory, removed with
// everything in it when destroyed.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::string& path() const { return path_; }
  // The path of the entry `name` in this directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `contents` to the file `name` in this directory; returns its path.
  std::string Write(const std::string& name, const std::string& contents) const;
  // The names of the entries in this directory.
  std::set<std::string> Entries() const;

 private:
  std::string path_;
};

// Files at hidden names in a directory, as studies leave them: `left`, held
// by no process (a killed study's, or names a study does not make), and
// `held`, locked as a live study holds its hidden names until destroyed.
// The files are empty.
class HiddenNames {
 public:
  HiddenNames(const ScratchDirectory& dir, const std::vector<std::string>& left,
              const std::string& held);
  HiddenNames(const HiddenNames&) = delete;
  HiddenNames& operator=(const HiddenNames&) = delete;
  ~HiddenNames();

  // False when the lock could not be taken.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Sets the environment variable `name` to `value`, or unsets it for no
// value, and restores its former state when destroyed.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Makes `dir` the working directory and goes back to the former one when
// destroyed.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& dir);
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  ~ScopedWorkingDirectory();

 private:
  std::string saved_;
};

#endif  // QUORVANE_TESTS_PROCESSSUPPORT_H_
