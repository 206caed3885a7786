// End-to-end tests of the built program. Each run gets its clock from
// FixedClock (preloaded), so its seed is chosen here.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunDeadline = std::chrono::seconds(240);
// How long a run that should be waiting for a key is watched for ending.
constexpr auto kWaitingGrace = std::chrono::milliseconds(500);
const std::string kPrompt = "press any key to quit...";
const std::string kWriteFailure = "Quorvane: cannot write the report: ";

#ifdef QUORVANE_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

enum class Input {
  kNull,      // /dev/null: the final read meets end of input
  kClosed,    // no standard input at all
  kPipe,      // a pipe the test holds open, writes to or closes
  kTerminal,  // a pseudo-terminal, also the standard output when that is captured
};

enum class Output {
  kCaptured,  // a pipe, or the terminal, read to its end
  kFull,      // /dev/full: every write fails with ENOSPC
  kReadOnly,  // a descriptor open only for reading: every write fails with EBADF
  kFile,      // an unlinked file, read back at the end
};

struct RunOptions {
  long clock = 12345;
  std::vector<std::string> args;
  Input input = Input::kNull;
  Output output = Output::kCaptured;
  rlim_t file_limit = RLIM_INFINITY;     // bytes; past it writes fail with EFBIG
  rlim_t address_space = RLIM_INFINITY;  // bytes
};

struct RunResult {
  std::string output;  // standard output (as the terminal shows it, for a terminal)
  std::string errors;  // standard error
  int status = -1;     // as waitpid reports it
  bool timed_out = false;
};

// In the child: makes `fd` the descriptor `target`.
void MoveTo(int fd, int target) {
  if (fd != target) {
    dup2(fd, target);
    close(fd);
  }
}

// In the child: lowers the soft limit of `resource`; no limit changes nothing.
void SetLimit(int resource, rlim_t limit) {
  rlimit value = {};
  if (limit != RLIM_INFINITY && getrlimit(resource, &value) == 0) {
    value.rlim_cur = limit;
    setrlimit(resource, &value);
  }
}

// In the child, between fork and exec. A closed standard input is closed
// last, so that no descriptor opened here takes its place.
void ChildSetUp(const RunOptions& options, const std::string& terminal, int stdin_read,
                int stdout_write, int stderr_write, int file) {
  signal(SIGPIPE, SIG_DFL);
  // Ignored, a write past the file size limit fails with EFBIG instead of
  // killing the program.
  signal(SIGXFSZ, SIG_IGN);
  SetLimit(RLIMIT_CORE, 0);
  SetLimit(RLIMIT_FSIZE, options.file_limit);
  SetLimit(RLIMIT_AS, options.address_space);
  MoveTo(stderr_write, STDERR_FILENO);
  switch (options.output) {
    case Output::kCaptured:
      if (options.input != Input::kTerminal) {
        MoveTo(stdout_write, STDOUT_FILENO);
      }
      break;
    case Output::kFull:
      MoveTo(open("/dev/full", O_WRONLY), STDOUT_FILENO);
      break;
    case Output::kReadOnly:
      MoveTo(open("/dev/null", O_RDONLY), STDOUT_FILENO);
      break;
    case Output::kFile:
      dup2(file, STDOUT_FILENO);
      break;
  }
  switch (options.input) {
    case Input::kNull:
      MoveTo(open("/dev/null", O_RDONLY), STDIN_FILENO);
      break;
    case Input::kClosed:
      close(STDIN_FILENO);
      break;
    case Input::kPipe:
      MoveTo(stdin_read, STDIN_FILENO);
      break;
    case Input::kTerminal: {
      setsid();
      const int device = open(terminal.c_str(), O_RDWR);
      if (options.output == Output::kCaptured) {
        dup2(device, STDOUT_FILENO);
      }
      MoveTo(device, STDIN_FILENO);
      break;
    }
  }
}

// Appends what `fd` has to `text`, and closes `fd` at its end; a terminal
// reports EIO once no process has it open.
void ReadSome(const pollfd& event, int& fd, std::string& text) {
  if (fd < 0 || event.revents == 0) {
    return;
  }
  char chunk[4096];
  const ssize_t got = read(fd, chunk, sizeof chunk);
  if (got <= 0) {
    close(fd);
    fd = -1;
    return;
  }
  text.append(chunk, static_cast<std::size_t>(got));
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// One run of the built program in a child process, with this test at the
// other end of its standard streams. Standard error always goes to a pipe,
// standard output where `RunOptions::output` says. The object owns the child
// and every descriptor; the destructor kills a child still running.
class ProgramRun {
 public:
  explicit ProgramRun(const RunOptions& options);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;
  ~ProgramRun();

  // Reads the outputs until standard output holds `text`; false if the
  // outputs ended or the deadline passed first.
  bool ReadUntil(const std::string& text);
  // Reads the outputs for `grace`; true if the program is still running
  // after it.
  bool StillRunningAfter(std::chrono::milliseconds grace);
  // Reads the outputs until the terminal has left canonical input; false if
  // the program ended or the deadline passed first.
  // REQUIRES: Input::kTerminal.
  bool AwaitKeyMode();
  // REQUIRES: Input::kTerminal.
  termios TerminalSettings() const;
  // The terminal's settings as they were before the program was started.
  // Read before the fork: a test read after it, on a busy machine, can
  // come after the program has already switched the terminal.
  // REQUIRES: Input::kTerminal.
  const termios& SettingsBeforeTheRun() const { return settings_before_; }

  // REQUIRES: Input::kPipe or Input::kTerminal.
  void Type(const std::string& keys);
  void CloseInput() { CloseIfOpen(input_); }
  // Closes standard output's reading end, as a reader that goes away.
  void CloseOutput() { CloseIfOpen(output_); }
  void Signal(int signal_number) const {
    if (!reaped_) {
      kill(child_, signal_number);
    }
  }

  // Reads the outputs to their end and waits for the program to end; kills
  // it at the deadline.
  RunResult Finish();

 private:
  // Reads the outputs until `done` holds, both have ended or `until` passes.
  void Pump(const std::function<bool()>& done, Clock::time_point until);
  // Reaps the child if it has ended.
  bool Ended();

  Clock::time_point deadline_;
  pid_t child_ = -1;
  bool reaped_ = false;
  int terminal_ = -1;  // the terminal's controller
  termios settings_before_ = {};
  int input_ = -1;   // the pipe's writing end, or a duplicate of the controller
  int output_ = -1;  // standard output's reading end, or a duplicate of the controller
  int errors_ = -1;  // standard error's reading end
  std::FILE* file_ = nullptr;
  RunResult result_;
};

ProgramRun::ProgramRun(const RunOptions& options) : deadline_(Clock::now() + kRunDeadline) {
  // Typing to a program that has gone fails the test instead of ending it.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argv_strings = {QUORVANE_BINARY};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_strings = ChildEnvironment(FixedClockEnvironment(options.clock));
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);

  int stdin_pipe[2] = {-1, -1};
  int stdout_pipe[2] = {-1, -1};
  int stderr_pipe[2] = {-1, -1};
  std::string device;
  EXPECT_EQ(pipe2(stderr_pipe, O_CLOEXEC), 0);
  if (options.input == Input::kTerminal) {
    terminal_ = OpenTerminal(&device);
    EXPECT_GE(terminal_, 0);
    settings_before_ = TerminalSettings();
    input_ = fcntl(terminal_, F_DUPFD_CLOEXEC, 0);
    if (options.output == Output::kCaptured) {
      output_ = fcntl(terminal_, F_DUPFD_CLOEXEC, 0);
    }
  } else if (options.output == Output::kCaptured) {
    EXPECT_EQ(pipe2(stdout_pipe, O_CLOEXEC), 0);
  }
  if (options.input == Input::kPipe) {
    EXPECT_EQ(pipe2(stdin_pipe, O_CLOEXEC), 0);
  }
  if (options.output == Output::kFile) {
    file_ = std::tmpfile();
    EXPECT_NE(file_, nullptr);
    fcntl(fileno(file_), F_SETFD, FD_CLOEXEC);
  }

  child_ = fork();
  EXPECT_GE(child_, 0) << std::strerror(errno);
  reaped_ = child_ < 0;  // nothing to wait for, signal or kill
  if (child_ == 0) {
    ChildSetUp(options, device, stdin_pipe[0], stdout_pipe[1], stderr_pipe[1],
               file_ != nullptr ? fileno(file_) : -1);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  CloseIfOpen(stdin_pipe[0]);
  CloseIfOpen(stdout_pipe[1]);
  CloseIfOpen(stderr_pipe[1]);
  if (stdin_pipe[1] >= 0) {
    input_ = stdin_pipe[1];
  }
  if (stdout_pipe[0] >= 0) {
    output_ = stdout_pipe[0];
  }
  errors_ = stderr_pipe[0];
}

ProgramRun::~ProgramRun() {
  if (!reaped_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  CloseIfOpen(input_);
  CloseIfOpen(output_);
  CloseIfOpen(errors_);
  CloseIfOpen(terminal_);
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void ProgramRun::Pump(const std::function<bool()>& done, Clock::time_point until) {
  while (!done() && (output_ >= 0 || errors_ >= 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
      return;
    }
    pollfd events[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
    if (poll(events, 2, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    ReadSome(events[0], output_, result_.output);
    ReadSome(events[1], errors_, result_.errors);
  }
}

bool ProgramRun::Ended() {
  if (!reaped_ && waitpid(child_, &result_.status, WNOHANG) == child_) {
    reaped_ = true;
  }
  return reaped_;
}

bool ProgramRun::ReadUntil(const std::string& text) {
  Pump([&] { return result_.output.find(text) != std::string::npos; }, deadline_);
  return result_.output.find(text) != std::string::npos;
}

// Standard error's writing end is the child's alone, so while it is open
// the program has not ended.
bool ProgramRun::StillRunningAfter(std::chrono::milliseconds grace) {
  Pump([] { return false; }, Clock::now() + grace);
  return errors_ >= 0 && !Ended();
}

bool ProgramRun::AwaitKeyMode() {
  while (Clock::now() < deadline_ && !Ended()) {
    if ((TerminalSettings().c_lflag & ICANON) == 0) {
      return true;
    }
    Pump([] { return false; }, Clock::now() + std::chrono::milliseconds(5));
  }
  return false;
}

termios ProgramRun::TerminalSettings() const {
  termios settings = {};
  EXPECT_EQ(tcgetattr(terminal_, &settings), 0) << std::strerror(errno);
  return settings;
}

void ProgramRun::Type(const std::string& keys) {
  EXPECT_EQ(write(input_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

RunResult ProgramRun::Finish() {
  Pump([] { return false; }, deadline_);
  while (!Ended()) {
    if (Clock::now() > deadline_) {
      result_.timed_out = true;
      kill(child_, SIGKILL);
      waitpid(child_, &result_.status, 0);
      reaped_ = true;
      break;
    }
    usleep(10000);
  }
  if (file_ != nullptr) {
    char chunk[4096];
    ssize_t got = 0;
    while ((got = pread(fileno(file_), chunk, sizeof chunk,
                        static_cast<off_t>(result_.output.size()))) > 0) {
      result_.output.append(chunk, static_cast<std::size_t>(got));
    }
  }
  return result_;
}

RunResult RunToTheEnd(const RunOptions& options) {
  ProgramRun run(options);
  return run.Finish();
}

bool ExitedWith(const RunResult& result, int code) {
  return !result.timed_out && WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

bool EndedBy(const RunResult& result, int signal_number) {
  return !result.timed_out && WIFSIGNALED(result.status) &&
         WTERMSIG(result.status) == signal_number;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

const std::string& Golden() {
  static const std::string golden = ReadFile(GOLDEN_DIR "/clock-12345.txt");
  return golden;
}

// Checks that `text` is whole generation blocks and nothing else, each a
// generation line with Best not above Average, a well-formed listing and an
// empty line, and sets `blocks` to their number.
void ParseBlocks(const std::string& text, int& blocks) {
  std::istringstream lines(text);
  const std::regex generation("Average: (\\d+)  Best: (\\d+)");
  const std::regex node("( *)(\\d+) - (IBR|IBL|PROC2|IAE|MR|ML|SR)");
  std::string line;
  blocks = 0;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(testing::Message() << "block " << blocks);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, generation)) << line;
    EXPECT_LE(std::stoi(match[2]), std::stoi(match[1]));
    int listed = 0;
    bool closed = false;
    while (std::getline(lines, line)) {
      if (line.empty()) {
        closed = true;
        break;
      }
      ASSERT_TRUE(std::regex_match(line, match, node)) << line;
      EXPECT_EQ(match[1].length(), std::stoul(match[2])) << line;
      EXPECT_EQ(listed == 0, match[2] == "0") << line;
      ++listed;
    }
    EXPECT_GT(listed, 0);
    ASSERT_TRUE(closed) << "the last block is cut short";
    ++blocks;
  }
}

// 20 whole blocks, then the prompt.
void ExpectWellFormedReport(const std::string& output) {
  ASSERT_TRUE(EndsWith(output, kPrompt));
  int blocks = 0;
  ParseBlocks(output.substr(0, output.size() - kPrompt.size()), blocks);
  EXPECT_EQ(blocks, 20);
}

// With closed input the final read returns at once. A pipe held open shows
// that the program waits after the prompt, and that the prompt was written
// before it waited.
TEST(MainTest, ReproducesTheGoldenRunWhateverTheInput) {
  const struct {
    const char* name;
    Input input;
    const char* at_prompt;  // for a pipe: typed after the prompt, or null to close it
  } cases[] = {
      {"/dev/null", Input::kNull, nullptr},
      {"closed", Input::kClosed, nullptr},
      {"a pipe closed at the prompt", Input::kPipe, nullptr},
      {"a pipe held open that sends one character", Input::kPipe, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.input = c.input;
    ProgramRun run(options);
    if (c.input == Input::kPipe) {
      ASSERT_TRUE(run.ReadUntil(kPrompt));
      EXPECT_TRUE(run.StillRunningAfter(kWaitingGrace)) << "ended without waiting";
      if (c.at_prompt != nullptr) {
        run.Type(c.at_prompt);
      } else {
        run.CloseInput();
      }
    }
    const RunResult result = run.Finish();
    EXPECT_TRUE(ExitedWith(result, 0)) << result.status;
    EXPECT_EQ(result.output, Golden());
    EXPECT_EQ(result.errors, "");
  }
}

TEST(MainTest, SameClockSameReportWhateverTheArguments) {
  RunOptions options;
  options.clock = 1700000000;
  const RunResult first = RunToTheEnd(options);
  EXPECT_TRUE(ExitedWith(first, 0)) << first.status;
  ExpectWellFormedReport(first.output);

  options.args = {"--generations", "3", "extra"};
  const RunResult second = RunToTheEnd(options);
  EXPECT_TRUE(ExitedWith(second, 0)) << second.status;
  EXPECT_EQ(second.output, first.output);

  options.clock = 1700000001;
  options.args.clear();
  const RunResult other = RunToTheEnd(options);
  ExpectWellFormedReport(other.output);
  EXPECT_NE(other.output, first.output);
}

// The terminal is the program's standard input and output, and this test
// holds its controller. The key is typed only once the program has switched
// the terminal, so an echo could come only from the program's settings.
TEST(MainTest, OnATerminalOneKeyWithoutEnterEndsTheWaitUnechoed) {
  RunOptions options;
  options.input = Input::kTerminal;
  ProgramRun run(options);
  const termios& before = run.SettingsBeforeTheRun();
  ASSERT_TRUE(run.ReadUntil(kPrompt));
  ASSERT_TRUE(run.AwaitKeyMode()) << "the terminal was never switched to take one key";
  const termios during = run.TerminalSettings();
  EXPECT_EQ(during.c_lflag & ECHO, 0u);
  EXPECT_EQ(during.c_cc[VMIN], 1);
  EXPECT_EQ(during.c_cc[VTIME], 0);
  run.Type("x");
  const RunResult result = run.Finish();
  EXPECT_TRUE(ExitedWith(result, 0)) << result.status;
  const std::size_t prompt = result.output.rfind(kPrompt);
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_EQ(result.output.substr(prompt), kPrompt) << "echoed or written after the prompt";
  EXPECT_TRUE(SameSettings(run.TerminalSettings(), before));
  EXPECT_EQ(result.errors, "");
}

TEST(MainTest, ASignalDuringTheWaitRestoresTheTerminalThenEndsTheProgram) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    RunOptions options;
    options.input = Input::kTerminal;
    ProgramRun run(options);
    const termios& before = run.SettingsBeforeTheRun();
    ASSERT_TRUE(run.ReadUntil(kPrompt));
    ASSERT_TRUE(run.AwaitKeyMode());
    run.Signal(signal_number);
    const RunResult result = run.Finish();
    EXPECT_TRUE(EndedBy(result, signal_number)) << result.status;
    EXPECT_TRUE(SameSettings(run.TerminalSettings(), before));
  }
}

// Reads the terminal's controller for at most `grace`, appending to `text`,
// until `done` holds; true if it does. Once no process has the terminal open
// the controller reports an error, and only `done` is watched.
bool ReadTerminalUntil(int controller, std::string& text, const std::function<bool()>& done,
                       std::chrono::milliseconds grace) {
  const auto until = Clock::now() + grace;
  bool open = true;
  while (!done()) {
    if (Clock::now() > until) {
      return false;
    }
    pollfd event = {controller, POLLIN, 0};
    if (!open || poll(&event, 1, 5) != 1) {
      usleep(open ? 0 : 5000);
      continue;
    }
    char chunk[4096];
    const ssize_t got = read(controller, chunk, sizeof chunk);
    if (got > 0) {
      text.append(chunk, static_cast<std::size_t>(got));
    } else {
      open = false;
    }
  }
  return true;
}

bool InKeyMode(int controller) {
  termios now = {};
  return tcgetattr(controller, &now) == 0 && (now.c_lflag & ICANON) == 0;
}

// Quorvane runs as the foreground job of a session whose leader, a fork of
// this test standing in for the shell, waits for it: so its process group is
// not orphaned, and Ctrl-Z on the terminal stops it as it would at a shell.
// `fg` is the SIGCONT the shell sends; the job is still the foreground one.
TEST(MainTest, CtrlZAtThePromptPutsTheTerminalBackAndFgTakesOneKeyAgain) {
  std::string device;
  const int controller = OpenTerminal(&device);
  ASSERT_GE(controller, 0);
  termios before = {};
  ASSERT_EQ(tcgetattr(controller, &before), 0);
  std::vector<std::string> argv_strings = {QUORVANE_BINARY};
  std::vector<std::string> env_strings = ChildEnvironment(FixedClockEnvironment(12345));
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);
  const pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    setsid();
    const int terminal = open(device.c_str(), O_RDWR);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(terminal, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(terminal, STDIN_FILENO);
      dup2(terminal, STDOUT_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    setpgid(job, job);
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
  }
  const std::vector<pid_t> jobs = WaitForChildren(shell, 1);
  ASSERT_EQ(jobs.size(), 1U);
  const pid_t job = jobs[0];
  std::string output;
  const auto minute = std::chrono::milliseconds(60000);
  ASSERT_TRUE(ReadTerminalUntil(
      controller, output, [&] { return EndsWith(output, kPrompt) && InKeyMode(controller); },
      minute));
  ASSERT_EQ(write(controller, "\x1a", 1), 1);  // Ctrl-Z
  ASSERT_TRUE(ReadTerminalUntil(
      controller, output, [&] { return ProcessState(job) == 'T'; }, minute))
      << "not stopped";
  termios stopped = {};
  ASSERT_EQ(tcgetattr(controller, &stopped), 0);
  EXPECT_TRUE(SameSettings(stopped, before)) << "the shell gets the terminal as it was";
  ASSERT_EQ(kill(job, SIGCONT), 0);
  EXPECT_TRUE(ReadTerminalUntil(
      controller, output, [&] { return InKeyMode(controller); }, minute))
      << "single keys again after fg";
  ASSERT_EQ(write(controller, "x", 1), 1);
  int status = 0;
  ASSERT_TRUE(ReadTerminalUntil(
      controller, output, [&] { return waitpid(shell, &status, WNOHANG) == shell; }, minute))
      << "one key without Enter did not end the wait";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(EndsWith(output, kPrompt)) << "echoed or written after the prompt";
  termios after = {};
  ASSERT_EQ(tcgetattr(controller, &after), 0);
  EXPECT_TRUE(SameSettings(after, before));
  close(controller);
}

// The input stays open throughout, so a program that waited would never end.
TEST(MainTest, AReportThatCannotBeWrittenEndsTheRunAtOnceWithOneLine) {
  const struct {
    Output output;
    int error;
  } outputs[] = {{Output::kFull, ENOSPC}, {Output::kReadOnly, EBADF}};
  for (const auto& o : outputs) {
    for (Input input : {Input::kPipe, Input::kTerminal}) {
      SCOPED_TRACE(testing::Message()
                   << std::strerror(o.error) << ", input " << static_cast<int>(input));
      RunOptions options;
      options.output = o.output;
      options.input = input;
      const RunResult result = RunToTheEnd(options);
      EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
      EXPECT_EQ(result.errors, kWriteFailure + std::strerror(o.error) + "\n");
    }
  }
}

// A file that may not grow past `limit` bytes takes the report up to there.
TEST(MainTest, AWriteThatFailsLateKeepsWhatWasWrittenAndSkipsTheWait) {
  const std::size_t report = Golden().size() - kPrompt.size();
  const struct {
    const char* name;
    std::size_t limit;
  } cases[] = {
      {"the prompt", report},
      {"the prompt's last character", Golden().size() - 1},
      {"the middle of the first listing", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.input = Input::kPipe;
    options.output = Output::kFile;
    options.file_limit = c.limit;
    const RunResult result = RunToTheEnd(options);
    EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
    EXPECT_EQ(result.errors, kWriteFailure + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(result.output, Golden().substr(0, c.limit));
  }
}

// Under the limit the seed's trees outgrow the address space part way
// through the run; where exactly depends on the C library, so the test asks
// only for whole blocks, the same as an unlimited run's, and the one line.
TEST(MainTest, ExhaustedMemoryEndsTheRunAfterWholeBlocksWithOneLine) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  }
  RunOptions options;
  options.clock = 1649744157;  // peak resident memory about 13 MB, needing about 15 MB
  const RunResult unlimited = RunToTheEnd(options);
  ASSERT_TRUE(ExitedWith(unlimited, 0)) << unlimited.status;

  options.input = Input::kPipe;
  options.address_space = rlim_t{8} << 20;
  const RunResult result = RunToTheEnd(options);
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
  EXPECT_EQ(result.errors, "Quorvane: out of memory\n");
  int blocks = 0;
  ParseBlocks(result.output, blocks);
  EXPECT_GE(blocks, 1);
  EXPECT_LT(blocks, 20);
  EXPECT_EQ(result.output, unlimited.output.substr(0, result.output.size()));
}

TEST(MainTest, AClosedPipeEndsTheRunByTheDefaultSignalOnly) {
  ProgramRun run{RunOptions{}};
  ASSERT_TRUE(run.ReadUntil("\n"));
  run.CloseOutput();
  const RunResult result = run.Finish();
  EXPECT_EQ(result.output.substr(0, result.output.find('\n')), "Average: 60  Best: 20");
  EXPECT_TRUE(ExitedWith(result, 0) || EndedBy(result, SIGPIPE)) << result.status;
  EXPECT_EQ(result.errors, "");
}

}  // namespace
