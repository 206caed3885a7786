/*
 * Checks how stop signals are caught, reported through a pollable descriptor, forgotten again, and
 * finally used to end the process. Signal handling belongs to the whole process, so the fixture
 * undoes it after each test, and the test that must die by a signal does so in a forked child.
 */
#include "posix/StopSignals.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

namespace study {
namespace {

bool Readable(int fd) {
  // The timeout of 0 makes poll return at once, so an unreadable descriptor gives false instead of
  // blocking.
  pollfd event = {fd, POLLIN, 0};
  return poll(&event, 1, 0) == 1;
}

class StopSignalsTest : public testing::Test {
 protected:
  // Runs even when an ASSERT has left the test early, so no handler leaks into the next one.
  void TearDown() override { ForgetStopSignals(); }
};

TEST_F(StopSignalsTest, RecordsTheFirstSignalAndWakesAPoll) {
  EXPECT_EQ(StopSignalDescriptor(), -1);
  ASSERT_TRUE(CatchStopSignals());
  ASSERT_GE(StopSignalDescriptor(), 0);
  EXPECT_EQ(CaughtStopSignal(), 0);
  EXPECT_FALSE(Readable(StopSignalDescriptor()));

  raise(SIGTERM);
  EXPECT_EQ(CaughtStopSignal(), SIGTERM);
  EXPECT_TRUE(Readable(StopSignalDescriptor()));
  raise(SIGINT);
  EXPECT_EQ(CaughtStopSignal(), SIGTERM) << "the first signal is the one the study ends by";

  ForgetStopSignals();
  EXPECT_EQ(StopSignalDescriptor(), -1);
  EXPECT_EQ(CaughtStopSignal(), 0);
  // With a null new action, sigaction changes nothing and reports the current one.
  struct sigaction action = {};
  sigaction(SIGINT, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST_F(StopSignalsTest, ASignalIgnoredFromTheStartStaysIgnored) {
  signal(SIGINT, SIG_IGN);
  ASSERT_TRUE(CatchStopSignals());
  raise(SIGINT);
  EXPECT_EQ(CaughtStopSignal(), 0);
  ForgetStopSignals();
  struct sigaction action = {};
  sigaction(SIGINT, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  // Forgetting has kept SIG_IGN, so the default has to be put back by hand.
  signal(SIGINT, SIG_DFL);
}

TEST_F(StopSignalsTest, EndingBySignalGivesTheSignalsOwnStatus) {
  for (const int stop : {SIGINT, SIGTERM}) {
    const pid_t child = fork();
    if (child == 0) {
      CatchStopSignals();
      raise(stop);
      EndBySignal(CaughtStopSignal());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), stop);
  }
}

}  // namespace
}  // namespace study
