#ifndef QUORVANE_STUDY_POSIX_CHILDPROCESS_H_
#define QUORVANE_STUDY_POSIX_CHILDPROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "posix/Status.h"

namespace study {

// Runs another program as a child process without a shell: the program is
// named by its path and gets its arguments as a vector, so no argument is
// ever read as shell syntax. The child's standard input, output and error
// are anonymous memory files rather than pipes, so neither side can block
// the other however much the child writes, and the caller's own streams are
// never touched. The child's file is reachable again by name as /dev/stdin.

// How a child ended and what it wrote.
struct ChildResult {
  int wait_status = 0;   // as waitpid reports it
  bool exited = false;   // ended by exit; otherwise by `signal`
  int status = 0;        // the exit status when `exited`
  int signal = 0;        // the signal that ended it when not `exited`
  bool stopped = false;  // killed because a stop signal was caught
  std::string out;       // its standard output
  std::string err;       // its standard error
};

// Waits for the child `pid` to end, resuming after interruptions, and sets
// `*wait_status` as waitpid does. Returns false, with errno set, when the
// child cannot be waited for (ECHILD when SIGCHLD is ignored and the system
// has reaped it already): the caller must then count it as failed, since
// how it ended is unknown.
bool WaitForChild(pid_t pid, int* wait_status);

// How a child ended, from its wait status, as a phrase: "exited with
// status N" or "was killed by signal N (its description)".
std::string DescribeChildEnd(int wait_status);

// The path of the first executable regular file called `name` in the
// directories of PATH, or "" when there is none. An empty entry of PATH
// stands for the working directory; an unset PATH means the system's
// default path. REQUIRES: `name` is not empty and holds no '/'.
std::string FindInPath(const std::string& name);

// `words` as the null-terminated array of modifiable strings that execv
// and getopt take; valid while `words` is neither changed nor destroyed.
std::vector<char*> ArgvPointers(std::vector<std::string>& words);

// Runs the program at `path` with `argv` (its first entry the program's own
// name) and the whole of `input` as its standard input, waits for it to end
// and gives how it ended and what it wrote. The child inherits the environment, the working
// directory and the descriptors `inherited` under their own numbers (so it
// can open them as /dev/fd/N), with no signal blocked and SIGPIPE at its
// default action. Fails, saying why, only when the child could not be set
// up; a program that cannot be executed ends with status 127 and says so on
// its standard error.
// REQUIRES: `argv` is not empty; every inherited descriptor is above 2.
StatusOr<ChildResult> RunChild(const std::string& path, const std::vector<std::string>& argv,
                               const std::string& input, const std::vector<int>& inherited = {});

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_CHILDPROCESS_H_
