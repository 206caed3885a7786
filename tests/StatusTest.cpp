/*
 * Checks that Status and StatusOr carry an outcome unchanged from the step that produced it to the
 * caller that acts on it. Status is tested first by kind, then through a helper that returns early
 * on failure. StatusOr is tested holding a value, holding each kind of failure, and passing a
 * move-only value through a function that may fail.
 */
#include "posix/Status.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <utility>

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
    // Signal is 0 unless the status is a stopped one.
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

// Looks at the steps in order and returns a copy of the first that is not ok, or Ok if none fails.
// The count of steps looked at is reset on each call, so callers can reuse one variable.
Status FirstFailure(const Status& first, const Status& second, int* steps) {
  *steps = 0;
  // Pointers keep the loop from copying each Status into the initializer list; only the step under
  // test is copied, below.
  for (const Status* step : {&first, &second}) {
    ++*steps;
    if (Status status = *step; !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

TEST(StatusTest, PropagationStopsAtTheFirstFailureAndPassesItOnWhole) {
  int steps = 0;
  // The two failures differ in kind as well as message, so exit status 2 can only come from the
  // first.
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

TEST(StatusOrTest, AValueIsHeldWithAnOkStatus) {
  StatusOr<std::string> text = std::string("seed 7");
  ASSERT_TRUE(text.ok());
  EXPECT_TRUE(text.status().ok());
  EXPECT_EQ(text.status().ExitStatus(), 0);
  EXPECT_EQ(*text, "seed 7");
  EXPECT_EQ(text->size(), 6U);
  // Changes the held value in place, which value() must then show: all three ways of access reach
  // the same string.
  text->append("!");
  EXPECT_EQ(text.value(), "seed 7!");
}

// A failure keeps its kind, message and signal, so the caller that ends on
// it ends as the step would have.
TEST(StatusOrTest, AFailurePassesOnWhole) {
  struct Case {
    const char* name;
    Status status;
    int exit_status;
    int signal;
  };
  const Case cases[] = {
      {"failed", Status::Failed("cannot read runs.csv: Is a directory"), 1, 0},
      {"bad input", Status::BadInput("runs.csv:3: a row has 4 cells"), 2, 0},
      {"stopped", Status::Stopped(SIGTERM), 1, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Converts implicitly from a Status, which is what lets a function returning StatusOr simply
    // return its failure.
    const StatusOr<int> result = c.status;
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.status().IsStopped(), c.status.IsStopped());
    EXPECT_EQ(result.status().Signal(), c.signal);
    EXPECT_EQ(result.status().Message(), c.status.Message());
    // The exit status is compared only for failures that are not stopped; a stopped one is
    // identified by its signal.
    if (!c.status.IsStopped()) {
      EXPECT_EQ(result.status().ExitStatus(), c.exit_status);
    }
  }
}

// Takes its argument by value because a unique_ptr cannot be copied; the caller hands over
// ownership and gets it back in the result, or gets the failure instead.
StatusOr<std::unique_ptr<int>> Doubled(StatusOr<std::unique_ptr<int>> given) {
  if (!given.ok()) {
    return std::move(given).status();
  }
  // Moving given first yields the held pointer as an rvalue, so it can be moved out; plain *given
  // would ask for a copy and not compile.
  std::unique_ptr<int> value = *std::move(given);
  *value *= 2;
  return value;
}

TEST(StatusOrTest, AMoveOnlyValueMovesOutAndAFailurePropagates) {
  StatusOr<std::unique_ptr<int>> doubled = Doubled(std::make_unique<int>(21));
  ASSERT_TRUE(doubled.ok());
  // Ownership leaves doubled here, so the test reads only value from now on.
  const std::unique_ptr<int> value = std::move(doubled).value();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 42);

  const StatusOr<std::unique_ptr<int>> failed = Doubled(Status::BadInput("no value"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().ExitStatus(), 2);
  EXPECT_EQ(failed.status().Message(), "no value");
}

}  // namespace
}  // namespace study
