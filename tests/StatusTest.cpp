/*
 * Pins down the status value that a call returns: what it says of itself for success, failure, bad
 * input and a stop by signal, and how it travels up through callers. Statuses are built by the
 * named factories and read back through their accessors, and a small helper passes the first one
 * that is not ok to its caller.
 */
#include "posix/Status.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace study {
namespace {

// The exit statuses are those the study's documentation and its end-to-end
// tests name: 0 done, 1 failed, 2 bad input.
TEST(StatusTest, EachKindHasItsExitStatusAndKeepsItsMessage) {
  struct Case {
    const char* name;
    Status status;
    bool ok;
    int exit_status;
    std::string message;
  };
  // The last row has an empty message, yet it still counts as a failure with exit status 1: the
  // kind decides the result, not the text.
  const Case cases[] = {
      {"ok", Status::Ok(), true, 0, ""},
      {"failed", Status::Failed("cannot write out.csv: No space left on device"), false, 1,
       "cannot write out.csv: No space left on device"},
      {"bad input", Status::BadInput("the files hold no runs"), false, 2, "the files hold no runs"},
      {"failed, said already", Status::Failed(""), false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.ok(), c.ok);
    EXPECT_FALSE(c.status.IsStopped());
    EXPECT_EQ(c.status.Signal(), 0);
    EXPECT_EQ(c.status.ExitStatus(), c.exit_status);
    EXPECT_EQ(c.status.Message(), c.message);
  }
}

TEST(StatusTest, StoppedCarriesItsSignalAndNoMessage) {
  const Status status = Status::Stopped(SIGINT);
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(status.IsStopped());
  EXPECT_EQ(status.Signal(), SIGINT);
  EXPECT_EQ(status.Message(), "");
}

Status FirstFailure(const Status& first, const Status& second, int* steps) {
  *steps = 0;
  // The list holds pointers, so the loop looks at the caller's statuses without first copying them
  // into the list.
  for (const Status* step : {&first, &second}) {
    ++*steps;
    // The whole status is returned, so kind, message and signal survive together; the count in
    // `steps` includes the failing one.
    if (Status status = *step; !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

TEST(StatusTest, PropagationStopsAtTheFirstFailureAndPassesItOnWhole) {
  int steps = 0;
  const Status failed = FirstFailure(Status::BadInput("first"), Status::Failed("second"), &steps);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(failed.ExitStatus(), 2);
  EXPECT_EQ(failed.Message(), "first");

  const Status stopped = FirstFailure(Status::Ok(), Status::Stopped(SIGTERM), &steps);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(stopped.Signal(), SIGTERM);

  EXPECT_TRUE(FirstFailure(Status::Ok(), Status::Ok(), &steps).ok());
  EXPECT_EQ(steps, 2);
}

}  // namespace
}  // namespace study
