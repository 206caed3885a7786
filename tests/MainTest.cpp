// End-to-end tests of the built program. Each run gets its clock from
// FixedClock (preloaded), so its seed is chosen here.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr auto kRunDeadline = std::chrono::seconds(240);
const char kPrompt[] = "press any key to quit...";

enum class Input {
  kNull,         // /dev/null: the final read meets end of input
  kClosed,       // no standard input at all
  kUntilPrompt,  // a pipe closed once the prompt has been read
  kTerminal,     // a pseudo-terminal that answers the prompt with Enter
};

enum class Output {
  kCaptured,             // a pipe read to its end
  kFull,                 // /dev/full: every write fails
  kClosedAfterFirstLine  // a pipe whose reader goes away after one line
};

struct RunOptions {
  long clock = 12345;
  std::vector<std::string> args;
  Input input = Input::kNull;
  Output output = Output::kCaptured;
};

struct RunResult {
  std::string output;
  int status = -1;  // as waitpid reports it
  bool timed_out = false;
};

std::vector<std::string> ChildEnvironment(long clock) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0) {
      env.emplace_back(*entry);
    }
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The preloaded clock comes before the sanitizer runtime; that is intended.
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                ":verify_asan_link_order=0");
  env.emplace_back("LD_PRELOAD=" FIXED_CLOCK_LIBRARY);
  env.push_back("QUORVANE_TEST_CLOCK=" + std::to_string(clock));
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Opens a pseudo-terminal; returns the controller and sets `device`.
int OpenTerminal(std::string& device) {
  const int controller = posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) {
    return -1;
  }
  device = ptsname(controller);
  return controller;
}

void ChildSetUp(const RunOptions& options, int stdin_pipe[2], int stdout_pipe[2],
                const std::string& terminal) {
  signal(SIGPIPE, SIG_DFL);
  switch (options.input) {
    case Input::kNull:
      dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
      break;
    case Input::kClosed:
      close(STDIN_FILENO);
      break;
    case Input::kUntilPrompt:
      dup2(stdin_pipe[0], STDIN_FILENO);
      close(stdin_pipe[1]);
      break;
    case Input::kTerminal: {
      setsid();
      const int device = open(terminal.c_str(), O_RDWR);
      dup2(device, STDIN_FILENO);
      break;
    }
  }
  if (options.output == Output::kFull) {
    dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
  } else if (options.input == Input::kTerminal) {
    dup2(STDIN_FILENO, STDOUT_FILENO);
  } else {
    dup2(stdout_pipe[1], STDOUT_FILENO);
    close(stdout_pipe[0]);
  }
}

RunResult RunQuorvane(const RunOptions& options) {
  std::vector<std::string> argv_strings = {QUORVANE_BINARY};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_strings = ChildEnvironment(options.clock);
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);

  int stdin_pipe[2] = {-1, -1};
  int stdout_pipe[2] = {-1, -1};
  std::string terminal;
  int reader = -1;
  if (options.input == Input::kTerminal) {
    reader = OpenTerminal(terminal);
  } else if (options.output != Output::kFull) {
    EXPECT_EQ(pipe(stdout_pipe), 0);
    reader = stdout_pipe[0];
  }
  if (options.input == Input::kUntilPrompt) {
    EXPECT_EQ(pipe(stdin_pipe), 0);
  }

  const pid_t child = fork();
  if (child == 0) {
    ChildSetUp(options, stdin_pipe, stdout_pipe, terminal);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (stdin_pipe[0] >= 0) {
    close(stdin_pipe[0]);
  }
  if (stdout_pipe[1] >= 0) {
    close(stdout_pipe[1]);
  }

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
  bool answered = false;
  while (reader >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd event = {reader, POLLIN, 0};
    if (left.count() <= 0 || poll(&event, 1, static_cast<int>(left.count())) == 0) {
      result.timed_out = true;
      break;
    }
    char chunk[4096];
    const ssize_t got = read(reader, chunk, sizeof chunk);
    if (got <= 0) {
      break;  // end of output; a terminal reports EIO once the child is gone
    }
    result.output.append(chunk, static_cast<std::size_t>(got));
    if (options.output == Output::kClosedAfterFirstLine &&
        result.output.find('\n') != std::string::npos) {
      break;
    }
    if (!answered && result.output.find(kPrompt) != std::string::npos) {
      answered = true;
      if (options.input == Input::kTerminal) {
        EXPECT_EQ(write(reader, "\n", 1), 1);
      } else if (options.input == Input::kUntilPrompt) {
        close(stdin_pipe[1]);
        stdin_pipe[1] = -1;
      }
    }
  }
  if (reader >= 0) {
    close(reader);
  }
  while (!result.timed_out) {
    const pid_t done = waitpid(child, &result.status, WNOHANG);
    if (done == child) {
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
    }
    usleep(10000);
  }
  if (result.timed_out) {
    kill(child, SIGKILL);
    waitpid(child, &result.status, 0);
  }
  if (stdin_pipe[1] >= 0) {
    close(stdin_pipe[1]);
  }
  return result;
}

bool ExitedWithZero(const RunResult& result) {
  return !result.timed_out && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Checks the report's shape: 20 blocks of a generation line with Best not
// above Average, a well-formed listing and an empty line, then the prompt.
void ExpectWellFormedReport(const std::string& output) {
  ASSERT_GE(output.size(), sizeof kPrompt - 1);
  ASSERT_EQ(output.substr(output.size() - (sizeof kPrompt - 1)), kPrompt);
  std::istringstream lines(output.substr(0, output.size() - (sizeof kPrompt - 1)));
  const std::regex generation("Average: (\\d+)  Best: (\\d+)");
  const std::regex node("( *)(\\d+) - (IBR|IBL|PROC2|IAE|MR|ML|SR)");
  std::string line;
  for (int block = 0; block < 20; ++block) {
    SCOPED_TRACE(testing::Message() << "generation " << block);
    std::smatch match;
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_TRUE(std::regex_match(line, match, generation)) << line;
    EXPECT_LE(std::stoi(match[2]), std::stoi(match[1]));
    int listed = 0;
    while (std::getline(lines, line) && !line.empty()) {
      ASSERT_TRUE(std::regex_match(line, match, node)) << line;
      EXPECT_EQ(match[1].length(), std::stoul(match[2])) << line;
      EXPECT_EQ(listed == 0, match[2] == "0") << line;
      ++listed;
    }
    EXPECT_GT(listed, 0);
  }
  EXPECT_FALSE(std::getline(lines, line)) << "text after the last block: " << line;
}

// With closed input the final read returns at once; with a pipe held open
// the run finishes only if the prompt was written before the read waited.
TEST(MainTest, ReproducesTheGoldenRunWhateverTheInput) {
  const std::string golden = ReadFile(GOLDEN_DIR "/clock-12345.txt");
  for (Input input : {Input::kNull, Input::kClosed, Input::kUntilPrompt}) {
    SCOPED_TRACE(static_cast<int>(input));
    RunOptions options;
    options.input = input;
    const RunResult run = RunQuorvane(options);
    EXPECT_TRUE(ExitedWithZero(run)) << run.status;
    EXPECT_EQ(run.output, golden);
  }
}

TEST(MainTest, SameClockSameReportWhateverTheArguments) {
  RunOptions options;
  options.clock = 1700000000;
  const RunResult first = RunQuorvane(options);
  EXPECT_TRUE(ExitedWithZero(first)) << first.status;
  ExpectWellFormedReport(first.output);

  options.args = {"--generations", "3", "extra"};
  const RunResult second = RunQuorvane(options);
  EXPECT_TRUE(ExitedWithZero(second)) << second.status;
  EXPECT_EQ(second.output, first.output);

  options.clock = 1700000001;
  options.args.clear();
  const RunResult other = RunQuorvane(options);
  ExpectWellFormedReport(other.output);
  EXPECT_NE(other.output, first.output);
}

TEST(MainTest, EndsNormallyWhenOutputFailsOrATerminalAnswers) {
  RunOptions full_output;
  full_output.output = Output::kFull;
  const RunResult full = RunQuorvane(full_output);
  EXPECT_TRUE(ExitedWithZero(full)) << full.status;

  RunOptions enter;
  enter.input = Input::kTerminal;
  const RunResult answered = RunQuorvane(enter);
  EXPECT_TRUE(ExitedWithZero(answered)) << answered.status;
  EXPECT_NE(answered.output.find(kPrompt), std::string::npos);
}

TEST(MainTest, AClosedPipeEndsTheRunByTheDefaultSignalOnly) {
  RunOptions options;
  options.output = Output::kClosedAfterFirstLine;
  const RunResult run = RunQuorvane(options);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "Average: 60  Best: 20");
  const bool exited = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
  const bool piped = WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGPIPE;
  EXPECT_TRUE(exited || piped) << run.status;
}

}  // namespace
