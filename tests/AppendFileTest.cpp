/*
 * Exercises AppendFile on scratch files: appending, reading at an offset, truncating, creating,
 * refusing to open, and undoing a failed append. Contents are checked through the object and by
 * reading the path separately. Cases that need a second process or a lowered resource limit run in
 * a forked child, which reports through its exit status.
 */
#include "posix/AppendFile.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>

#include "ProcessSupport.h"

namespace study {
namespace {

std::unique_ptr<AppendFile> Opened(const std::string& path) {
  std::unique_ptr<AppendFile> file;
  EXPECT_EQ(AppendFile::Open(path, &file), AppendFile::Opened::kOpened) << path;
  return file;
}

TEST(AppendFileTest, AppendsAreReadBackInPlaceAndATailIsCutOff) {
  ScratchDirectory dir;
  const std::string path = dir.Write("file", "head\n");
  std::unique_ptr<AppendFile> file = Opened(path);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 5U);
  ASSERT_TRUE(file->Append("one\n"));
  ASSERT_TRUE(file->Append("two\n"));
  EXPECT_EQ(file->Size(), 13U);
  std::string bytes;
  ASSERT_TRUE(file->ReadAt(5, 4, &bytes));
  EXPECT_EQ(bytes, "one\n");
  // Offset 9 is the end of "one\n" (5 + 4), so "two\n" goes and the next append must land there.
  ASSERT_TRUE(file->Truncate(9));
  ASSERT_TRUE(file->Append("three\n"));
  ASSERT_TRUE(file->Sync());
  EXPECT_EQ(ReadFile(path), "head\none\nthree\n");
  // The file now has 15 bytes, and this range would end at 19.
  EXPECT_FALSE(file->ReadAt(9, 10, &bytes)) << "past the end";
}

TEST(AppendFileTest, AMissingFileIsCreatedEmpty) {
  ScratchDirectory dir;
  std::unique_ptr<AppendFile> file = Opened(dir.File("new"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 0U);
  ASSERT_TRUE(file->Append("x"));
  ASSERT_TRUE(file->Sync());
  EXPECT_EQ(ReadFile(dir.File("new")), "x");
}

TEST(AppendFileTest, OnlyARegularFileThatNoOtherProcessHoldsOpens) {
  std::unique_ptr<AppendFile> file;
  EXPECT_EQ(AppendFile::Open("/dev/null", &file), AppendFile::Opened::kNotRegular);
  EXPECT_EQ(file, nullptr);
  ScratchDirectory dir;
  EXPECT_EQ(AppendFile::Open(dir.File("missing/file"), &file), AppendFile::Opened::kOpenFailed);
  const std::string path = dir.Write("held", "");
  std::unique_ptr<AppendFile> held = Opened(path);
  ASSERT_NE(held, nullptr);
  // The lock is the process's own, so only another process sees it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<AppendFile> second;
    // _exit ends the child at once, so it neither runs the remaining tests nor flushes output
    // buffers copied from the parent.
    _exit(AppendFile::Open(path, &second) == AppendFile::Opened::kInUse ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A write the file-size limit cuts short is taken back whole.
TEST(AppendFileTest, AnAppendThatFailsLeavesTheFileAsItWas) {
  ScratchDirectory dir;
  const std::string path = dir.Write("limited", "kept\n");
  // The size limit applies to the whole process, so setting it in a child spares the other tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process; ignored, it lets the write fail with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    // Five of the 8 bytes are taken, so only three of the nine appended can fit before the limit.
    const struct rlimit limit = {8, 8};
    std::unique_ptr<AppendFile> file;
    // The order matters: the limit precedes the append, and errno is read before another call can
    // change it.
    const bool failed = setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                        AppendFile::Open(path, &file) == AppendFile::Opened::kOpened &&
                        !file->Append("too long\n") && errno == EFBIG && file->Size() == 5;
    _exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(path), "kept\n");
}

}  // namespace
}  // namespace study
