#include "posix/ProgressLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "ProcessSupport.h"

namespace study {
namespace {

std::string ReadAvailable(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(ProgressLineTest, TextGivesRunsTimeAndTheEstimateFromThePaceSoFar) {
  EXPECT_EQ(ProgressText(0, 100, 0, 0.2), "runs 0/100, 0 s elapsed, time left not known yet");
  EXPECT_EQ(ProgressText(25, 100, 0, 10), "runs 25/100, 10 s elapsed, about 30 s left");
  EXPECT_EQ(ProgressText(3, 4, 0, 2.6), "runs 3/4, 3 s elapsed, about 1 s left");
  EXPECT_EQ(ProgressText(4, 4, 0, 61), "runs 4/4, 61 s elapsed, about 0 s left");
  // 112 runs made in 8 s, so 588 more take 42 s; the 300 resumed took none.
  EXPECT_EQ(ProgressText(412, 1000, 300, 8),
            "runs 412/1000, 300 from the checkpoint, 8 s elapsed, about 42 s left");
  EXPECT_EQ(ProgressText(300, 1000, 300, 1),
            "runs 300/1000, 300 from the checkpoint, 1 s elapsed, time left not known yet");
}

TEST(ProgressLineTest, WritesNothingWhenNotATerminal) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  ProgressLine line(ends[1], 3);
  EXPECT_FALSE(line.Enabled());
  line.Update(1);
  line.Clear();
  close(ends[1]);
  EXPECT_EQ(ReadAvailable(ends[0]), "");
  close(ends[0]);
}

TEST(ProgressLineTest, RedrawsInPlaceOnATerminalAndClearsAtTheEnd) {
  std::string name;
  const int controller = OpenTerminal(&name);
  ASSERT_GE(controller, 0);
  const int device = open(name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(device, 0);
  {
    ProgressLine line(device, 2);
    EXPECT_TRUE(line.Enabled());
    line.Update(0);
    line.Update(2);
    line.Clear();
    line.Clear();
  }
  close(device);
  fcntl(controller, F_SETFL, O_NONBLOCK);
  const std::string shown = ReadAvailable(controller);
  close(controller);
  const std::string erase = "\r\033[K";
  EXPECT_EQ(shown.rfind(erase + "runs 0/2", 0), 0U) << shown;
  EXPECT_NE(shown.find(erase + "runs 2/2"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - erase.size()), erase) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "the line is redrawn, never continued";
}

}  // namespace
}  // namespace study
