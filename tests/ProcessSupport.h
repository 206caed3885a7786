#ifndef QUORVANE_TESTS_PROCESSSUPPORT_H_
#define QUORVANE_TESTS_PROCESSSUPPORT_H_

#include <sys/types.h>

#include <string>
#include <vector>

// Runs a built program as a child process of the test, with both output
// streams captured, and looks at processes through /proc.

struct ChildOptions {
  std::vector<std::string> argv;         // argv[0] is the program's path
  std::vector<std::string> environment;  // "NAME=value", added to the test's own
  bool stdout_full = false;              // standard output on /dev/full
  bool stderr_terminal = false;          // standard error on a pseudo-terminal
  bool own_process_group = false;        // leads a process group, as a shell's job does
};

struct ChildResult {
  std::string out;
  std::string err;
  int status = -1;  // as waitpid reports it
  bool timed_out = false;
};

// A started child. Its standard input is /dev/null. The sanitizer runtime is
// told not to insist on being loaded first, so a preloaded library works in
// any build. Destroying an unfinished child kills and reaps it.
class Child {
 public:
  explicit Child(const ChildOptions& options);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  // Reads both streams to their end and reaps the child; a child still
  // running after four minutes is killed and reported as timed out.
  ChildResult Finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Starts the child and finishes it.
ChildResult RunChild(const ChildOptions& options);

// The environment entries that make Quorvane's clock read `seconds`.
std::vector<std::string> FixedClockEnvironment(long seconds);

bool ExitedWith(const ChildResult& result, int code);
bool KilledBy(const ChildResult& result, int signal);

// The processes whose parent is `parent`, zombies included.
std::vector<pid_t> ChildrenOf(pid_t parent);
// The process's name as /proc shows it; empty once it is gone.
std::string ProcessName(pid_t pid);
// True while the process exists and is not a zombie.
bool IsRunning(pid_t pid);

// Waits, for at most a minute, until `parent` has at least `count` children,
// and returns them (fewer after a minute).
std::vector<pid_t> WaitForChildren(pid_t parent, std::size_t count);

// The file's whole contents; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
// The text's lines, without their ends of line.
std::vector<std::string> LinesOf(const std::string& text);

// A fresh empty directory, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

#endif  // QUORVANE_TESTS_PROCESSSUPPORT_H_
