/*
 * Checks the progress output on its two kinds of target: a pipe standing in for a log, which gets
 * whole lines now and then, and a pseudo-terminal, where one line is redrawn in place. Most tests
 * pass the elapsed seconds to UpdateAt themselves, so the results do not depend on real time.
 * Helpers make the updates, close the writing side and then hand back what was written for
 * comparison.
 */
#include "posix/ProgressLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ProcessSupport.h"

namespace study {
namespace {

std::string ReadAvailable(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got = 0;
  // The loop ends at the end of the data or on an error. With a non-blocking descriptor, an empty
  // pipe is such an error and not an endless wait.
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(ProgressLineTest, TextGivesRunsTimeAndTheEstimateFromThePaceSoFar) {
  EXPECT_EQ(ProgressText(0, 100, 0, 0.2), "runs 0/100, 0 s elapsed, time left not known yet");
  // The pace counts the runs made so far: 25 runs in 10 s leave 75 runs, or 75 * 10 / 25 = 30 s.
  EXPECT_EQ(ProgressText(25, 100, 0, 10), "runs 25/100, 10 s elapsed, about 30 s left");
  // Times are rounded for display: 2.6 s shows as 3, and the one run left takes 2.6 / 3 = 0.87 s,
  // shown as 1.
  EXPECT_EQ(ProgressText(3, 4, 0, 2.6), "runs 3/4, 3 s elapsed, about 1 s left");
  EXPECT_EQ(ProgressText(4, 4, 0, 61), "runs 4/4, 61 s elapsed, about 0 s left");
  // 112 runs made in 8 s, so 588 more take 42 s; the 300 resumed took none.
  EXPECT_EQ(ProgressText(412, 1000, 300, 8),
            "runs 412/1000, 300 from the checkpoint, 8 s elapsed, about 42 s left");
  // All 300 runs were resumed, so none has been made in this session and there is no pace to go
  // by.
  EXPECT_EQ(ProgressText(300, 1000, 300, 1),
            "runs 300/1000, 300 from the checkpoint, 1 s elapsed, time left not known yet");
}

// The lines a log gets from the calls `updates` (runs done, seconds
// elapsed) of a line over `total` runs, `resumed` of them from before.
std::vector<std::string> LoggedLines(std::size_t total, std::size_t resumed,
                                     const std::vector<std::pair<std::size_t, double>>& updates) {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK) != 0) {
    // Callers compare lines, so this odd one makes them fail with a readable reason.
    return {"no pipe"};
  }
  ProgressLine line(ends[1], total, resumed);
  EXPECT_FALSE(line.OnTerminal());
  for (const auto& [done, seconds] : updates) {
    // Everything is written before any of it is read, so the text of one call has to fit into the
    // pipe.
    line.UpdateAt(done, seconds);
  }
  line.Clear();
  close(ends[1]);
  const std::string text = ReadAvailable(ends[0]);
  close(ends[0]);
  // A log must hold whole lines only, even after Clear.
  EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
  return LinesOf(text);
}

TEST(ProgressLineTest, LogGetsAPlainLineAtEachTenthOfTheRunsAndNothingBetween) {
  std::vector<std::pair<std::size_t, double>> updates;
  // 61 counts with two updates each make 122 calls, yet only 10 lines are due: one as each
  // multiple of 6 is reached. The second update at 6 runs, half a second later, adds none.
  for (std::size_t done = 0; done <= 60; ++done) {
    const auto seconds = static_cast<double>(done);
    updates.emplace_back(done, seconds);
    updates.emplace_back(done, seconds + 0.5);  // the pool's tick between two runs
  }
  const std::vector<std::string> lines = LoggedLines(60, 0, updates);
  ASSERT_EQ(lines.size(), 10U);
  EXPECT_EQ(lines[0], "runs 6/60, 6 s elapsed, about 54 s left");
  EXPECT_EQ(lines[4], "runs 30/60, 30 s elapsed, about 30 s left");
  EXPECT_EQ(lines[9], "runs 60/60, 60 s elapsed, about 0 s left");
}

TEST(ProgressLineTest, WhatRunsHeadsTheLine) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  ProgressLine line(ends[1], 10, 0);
  // The heading belongs to this one call; the next update gives none and its line starts with
  // "runs". With 10 runs in all, each run completes a tenth, so both calls write.
  line.UpdateAt(1, 1, "setup rnd, 2 of 3");
  line.UpdateAt(2, 2);
  close(ends[1]);
  EXPECT_EQ(LinesOf(ReadAvailable(ends[0])),
            (std::vector<std::string>{"setup rnd, 2 of 3: runs 1/10, 1 s elapsed, about 9 s left",
                                      "runs 2/10, 2 s elapsed, about 8 s left"}));
  close(ends[0]);
}

TEST(ProgressLineTest, LogGetsALineWhenAMinutePassesWithoutOne) {
  // Slow runs: the third of 20 comes after 150 s, the first tenth at 2.
  EXPECT_EQ(
      LoggedLines(
          20, 0,
          {{0, 0}, {0, 59}, {0, 60}, {1, 61}, {1, 119}, {1, 120}, {2, 130}, {2, 189}, {3, 190}}),
      (std::vector<std::string>{
          "runs 0/20, 60 s elapsed, time left not known yet",
          "runs 1/20, 120 s elapsed, about 2280 s left",
          "runs 2/20, 130 s elapsed, about 1170 s left",
          "runs 3/20, 190 s elapsed, about 1077 s left",
      }));
}

TEST(ProgressLineTest, LogCountsTenthsFromTheResumedRunsOnAndFewRunsLineEach) {
  // 300 of 1000 resumed: the tenths reached before are not written again.
  EXPECT_EQ(LoggedLines(1000, 300, {{300, 0}, {399, 1}, {400, 2}}),
            (std::vector<std::string>{
                "runs 400/1000, 300 from the checkpoint, 2 s elapsed, about 12 s left"}));
  // With fewer than ten runs, each one passes at least a tenth. The update at 0 writes nothing,
  // which leaves three lines.
  EXPECT_EQ(LoggedLines(3, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}).size(), 3U);
}

// Sets `shown` to what `write` wrote on the device of a new terminal, as
// the terminal's controlling side reads it; the device is closed after.
void ShowOnTerminal(const std::function<void(int device)>& write, std::string* shown) {
  std::string name;
  const int controller = OpenTerminal(&name);
  ASSERT_GE(controller, 0);
  const int device = open(name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(device, 0);
  write(device);
  close(device);
  // Made non-blocking so that ReadAvailable stops when the terminal's output has been read.
  fcntl(controller, F_SETFL, O_NONBLOCK);
  *shown = ReadAvailable(controller);
  close(controller);
}

TEST(ProgressLineTest, RedrawsInPlaceOnATerminalAndClearsAtTheEnd) {
  std::string shown;
  ASSERT_NO_FATAL_FAILURE(ShowOnTerminal(
      [](int device) {
        ProgressLine line(device, 2);
        EXPECT_TRUE(line.OnTerminal());
        line.Update(0);
        line.Update(2);
        line.Clear();
        // Clearing twice must do no harm: the output still has to end with the erase sequence.
        line.Clear();
      },
      &shown));
  // The carriage return goes back to the first column, and the escape sequence clears from there
  // to the end of the line.
  const std::string erase = "\r\033[K";
  EXPECT_EQ(shown.rfind(erase + "runs 0/2", 0), 0U) << shown;
  EXPECT_NE(shown.find(erase + "runs 2/2"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - erase.size()), erase) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "the line is redrawn, never continued";
}

// The lines that notes on `fd` write from the calls `updates` (seconds
// elapsed, text), and how many texts they made.
std::pair<std::vector<std::string>, int> NotedLines(
    const std::vector<std::pair<double, std::string>>& updates) {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK) != 0) {
    return {{"no pipe"}, 0};
  }
  int made = 0;
  {
    // The inner block destroys the notes before the descriptor they write to is closed.
    ProgressNotes notes(ends[1]);
    // The pair is not unpacked into two names here because a lambda cannot capture structured
    // bindings before C++20.
    for (const std::pair<double, std::string>& update : updates) {
      notes.UpdateAt(update.first, [&made, &update] {
        ++made;
        return update.second;
      });
    }
  }
  close(ends[1]);
  const std::string text = ReadAvailable(ends[0]);
  close(ends[0]);
  EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
  return {LinesOf(text), made};
}

TEST(ProgressLineTest, NotesComeOncePerIntervalOnceTheFirstHasPassed) {
  const auto [lines, made] =
      NotedLines({{0, "a"}, {9.9, "b"}, {10, "c"}, {15, "d"}, {20.5, "e"}, {45, "f"}, {49.9, "g"}});
  // 0 and 9.9 come before the first ten seconds are over. 15 and 49.9 come less than ten seconds
  // after a written note. 20.5 is written and shows as 21.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"c, 10 s elapsed", "e, 21 s elapsed", "f, 45 s elapsed"}));
  EXPECT_EQ(made, 3) << "a text is made only for a line written";
  EXPECT_TRUE(NotedLines({{0, "a"}, {9.9, "b"}}).first.empty()) << "short work says nothing";
}

TEST(ProgressLineTest, ANoteOnATerminalErasesTheRunsLineAndEndsItsOwn) {
  std::string shown;
  ASSERT_NO_FATAL_FAILURE(ShowOnTerminal(
      [](int device) {
        ProgressNotes notes(device);
        // 12 s is past the first interval, so this single update writes at once.
        notes.UpdateAt(12, [] { return std::string("seed 3: simplifying"); });
      },
      &shown));
  // The terminal turns the line's end into CR LF.
  EXPECT_EQ(shown, "\r\033[Kseed 3: simplifying, 12 s elapsed\r\n");
}

TEST(ProgressLineTest, ANoteToAReaderThatHasGoneIsDropped) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With the only reader closed, a write raises SIGPIPE, which by default would end the whole test
  // program. Reaching the last line is therefore the proof.
  close(ends[0]);
  ProgressNotes notes(ends[1]);
  notes.UpdateAt(10, [] { return std::string("unread"); });
  // The second call, a full interval later, shows that a failed write does no harm to the notes
  // that follow.
  notes.UpdateAt(20, [] { return std::string("unread"); });
  close(ends[1]);
  SUCCEED() << "no SIGPIPE ended the process";
}

}  // namespace
}  // namespace study
