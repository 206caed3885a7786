#include "posix/PendingFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ProcessSupport.h"

namespace study {
namespace {

TEST(PendingFileTest, TheTargetAppearsOnlyWhenCommitted) {
  ScratchDirectory dir;
  const std::string target = dir.File("out.csv");
  std::string error;
  std::unique_ptr<PendingFile> file = PendingFile::Create(target, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(access(target.c_str(), F_OK), -1);
  ASSERT_EQ(dir.Entries().size(), 1U);
  EXPECT_EQ(dir.File(*dir.Entries().begin()), file->Temporary());
  EXPECT_EQ(file->Temporary().rfind(target + ".", 0), 0U) << "beside the target, same prefix";

  ASSERT_TRUE(file->Write("a,b\n", &error)) << error;
  ASSERT_TRUE(file->Write("1,2\n", &error)) << error;
  EXPECT_EQ(access(target.c_str(), F_OK), -1) << "written is not yet committed";
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(ReadFile(target), "a,b\n1,2\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
  file.reset();
  EXPECT_EQ(ReadFile(target), "a,b\n1,2\n") << "destroying a committed file keeps it";
}

TEST(PendingFileTest, AnUncommittedFileLeavesAnExistingTargetAsItWas) {
  ScratchDirectory dir;
  const std::string target = dir.File("out.csv");
  dir.Write("out.csv", "old\n");
  std::string error;
  {
    std::unique_ptr<PendingFile> destroyed = PendingFile::Create(target, &error);
    ASSERT_NE(destroyed, nullptr) << error;
  }
  std::unique_ptr<PendingFile> discarded = PendingFile::Create(target, &error);
  ASSERT_NE(discarded, nullptr) << error;
  discarded->Discard();
  discarded->Discard();
  EXPECT_EQ(ReadFile(target), "old\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});

  std::unique_ptr<PendingFile> replacing = PendingFile::Create(target, &error);
  ASSERT_NE(replacing, nullptr) << error;
  ASSERT_TRUE(replacing->Write("new\n", &error)) << error;
  ASSERT_TRUE(replacing->Commit(&error)) << error;
  EXPECT_EQ(ReadFile(target), "new\n");
}

// gnuplot writes a picture by name, replacing whatever the temporary held.
TEST(PendingFileTest, CommitsWhatAnotherWriterPutUnderTheTemporaryName) {
  ScratchDirectory dir;
  const std::string target = dir.File("plot.svg");
  std::string error;
  std::unique_ptr<PendingFile> file = PendingFile::Create(target, &error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(file->Write("stale", &error)) << error;
  const std::string temporary = file->Temporary();
  dir.Write(temporary.substr(temporary.rfind('/') + 1), "<svg/>\n");
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(ReadFile(target), "<svg/>\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"plot.svg"});
}

TEST(PendingFileTest, RefusesTargetsThatCannotBeCreated) {
  ScratchDirectory dir;
  std::string error;
  EXPECT_EQ(PendingFile::Create(dir.File("missing/out.csv"), &error), nullptr);
  EXPECT_NE(error.find("cannot create " + dir.File("missing/out.csv")), std::string::npos) << error;
  EXPECT_EQ(PendingFile::Create(dir.path(), &error), nullptr);
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(PendingFileTest, TheFinishedFileHasTheUsualPermissions) {
  ScratchDirectory dir;
  const mode_t saved = umask(022);
  std::string error;
  std::unique_ptr<PendingFile> file = PendingFile::Create(dir.File("out.csv"), &error);
  umask(saved);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(file->Commit(&error)) << error;
  struct stat status = {};
  ASSERT_EQ(stat(dir.File("out.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644U);
}

}  // namespace
}  // namespace study
