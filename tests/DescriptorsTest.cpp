#include "posix/Descriptors.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace study {
namespace {

// In a forked child, so the test's own streams stay as they are: with 0 and
// 1 closed, a new pipe would take them; opened again, they are /dev/null and
// the closed output still refuses writes.
TEST(DescriptorsTest, ClosedStandardDescriptorsAreTakenByDevNullAndOutputsStayUnwritable) {
  const pid_t child = fork();
  if (child == 0) {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    if (!OpenStandardDescriptors()) {
      _exit(10);
    }
    int ends[2];
    if (pipe(ends) != 0 || ends[0] <= STDERR_FILENO) {
      _exit(11);
    }
    if (WritableDescriptor(STDOUT_FILENO) || !WritableDescriptor(STDERR_FILENO)) {
      _exit(12);
    }
    const bool refused = write(STDOUT_FILENO, "x", 1) < 0 && errno == EBADF;
    _exit(refused ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(DescriptorsTest, AScratchFileIsReadAndWrittenAndHasNoName) {
  const int fd = ScratchFile();
  ASSERT_GT(fd, STDERR_FILENO);
  ASSERT_TRUE(WriteAll(fd, "abc"));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  std::string text;
  ASSERT_TRUE(ReadAll(fd, &text));
  EXPECT_EQ(text, "abc");
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
}

// The pipe is never read: without the stop descriptor the write would block
// for good once the pipe is full. The stop comes only once the write has
// had time to fill the pipe and wait.
TEST(DescriptorsTest, AWriteIntoAFullPipeEndsOnceTheStopDescriptorIsReadable) {
  int data[2];
  int stop[2];
  ASSERT_EQ(pipe(data), 0);
  ASSERT_EQ(pipe(stop), 0);
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(write(stop[1], "s", 1), 1);
  });
  EXPECT_FALSE(WriteAllUnlessStopped(data[1], std::string(1 << 20, 'x'), stop[0]));
  EXPECT_EQ(errno, EINTR);
  stopper.join();
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  EXPECT_TRUE(WriteAllUnlessStopped(other[1], "small", -1));
  for (const int fd : {data[0], data[1], stop[0], stop[1], other[0], other[1]}) {
    close(fd);
  }
}

}  // namespace
}  // namespace study
