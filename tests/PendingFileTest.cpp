#include "posix/PendingFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "posix/FileIdentity.h"
#include "posix/StopSignals.h"

namespace study {
namespace {

using Naming = PendingFile::Naming;

// Every test of a replaced target runs with both kinds of pending file: the
// unnamed one, and the short name a filesystem without unnamed files gets.
class PendingFileTest : public testing::TestWithParam<Naming> {
 protected:
  std::unique_ptr<PendingFile> Create(const std::string& target) {
    std::string error;
    std::unique_ptr<PendingFile> file = PendingFile::Create(target, &error, GetParam());
    EXPECT_NE(file, nullptr) << error;
    return file;
  }

  static bool Complete(PendingFile& file, const std::string& contents) {
    std::string error;
    const bool done = file.Write(contents, &error) && file.Finish(&error) && file.Commit(&error);
    EXPECT_TRUE(done) << error;
    return done;
  }

  ScratchDirectory dir_;
};

INSTANTIATE_TEST_SUITE_P(BothNamings, PendingFileTest,
                         testing::Values(Naming::kUnnamedWherePossible, Naming::kShortName),
                         [](const testing::TestParamInfo<Naming>& naming) {
                           return naming.param == Naming::kShortName ? "ShortName" : "Unnamed";
                         });

bool Exists(const std::string& path) {
  struct stat info = {};
  return lstat(path.c_str(), &info) == 0;
}

TEST_P(PendingFileTest, TheTargetAppearsOnlyWhenCommitted) {
  const std::string target = dir_.File("out.csv");
  std::unique_ptr<PendingFile> file = Create(target);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->InPlace());
  if (GetParam() == Naming::kShortName) {
    ASSERT_EQ(dir_.Entries(), std::set<std::string>{file->PendingName()});
    EXPECT_EQ(file->PendingName().rfind(".quorvane-", 0), 0U);
    EXPECT_EQ(file->PendingName().size(), 16U) << "short, whatever the target's name";
  } else {
    EXPECT_TRUE(dir_.Entries().empty()) << "unnamed: nothing to leave behind";
  }
  std::string error;
  ASSERT_TRUE(file->Write("a,b\n", &error)) << error;
  ASSERT_TRUE(file->Write("1,2\n", &error)) << error;
  ASSERT_TRUE(file->Finish(&error)) << error;
  EXPECT_FALSE(Exists(target)) << "finished is not yet committed";
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(ReadFile(target), "a,b\n1,2\n");
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"out.csv"});
  file.reset();
  EXPECT_EQ(ReadFile(target), "a,b\n1,2\n") << "destroying a committed file keeps it";
}

TEST_P(PendingFileTest, AnUncommittedFileLeavesAnExistingTargetAsItWas) {
  const std::string target = dir_.Write("out.csv", "old\n");
  std::string error;
  {
    std::unique_ptr<PendingFile> destroyed = Create(target);
    ASSERT_NE(destroyed, nullptr);
    ASSERT_TRUE(destroyed->Write("new\n", &error)) << error;
  }
  std::unique_ptr<PendingFile> finished = Create(target);
  ASSERT_NE(finished, nullptr);
  ASSERT_TRUE(finished->Finish(&error)) << error;
  finished->Discard();
  finished->Discard();
  EXPECT_EQ(ReadFile(target), "old\n");
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"out.csv"});

  std::unique_ptr<PendingFile> replacing = Create(target);
  ASSERT_NE(replacing, nullptr);
  ASSERT_TRUE(Complete(*replacing, "new\n"));
  EXPECT_EQ(ReadFile(target), "new\n");
}

// A directory made at the target's name: before Finish, Finish sees it; after
// it, the rename fails. Either way nothing of the file's own stays.
TEST_P(PendingFileTest, ATargetThatBecameADirectoryFailsAndLeavesNoPendingFile) {
  for (const bool before_finish : {true, false}) {
    SCOPED_TRACE(before_finish ? "made before Finish" : "made before Commit");
    ScratchDirectory dir;
    const std::string target = dir.File("out.csv");
    std::unique_ptr<PendingFile> file = Create(target);
    ASSERT_NE(file, nullptr);
    std::string error;
    ASSERT_TRUE(file->Write("data\n", &error)) << error;
    if (before_finish) {
      ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
      EXPECT_FALSE(file->Finish(&error));
      EXPECT_EQ(error, "cannot replace " + target + ": it is a directory now");
    } else {
      ASSERT_TRUE(file->Finish(&error)) << error;
      ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
      EXPECT_FALSE(file->Commit(&error));
      EXPECT_EQ(error.rfind("cannot rename the finished file to " + target + ": ", 0), 0U) << error;
    }
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
  }
}

// A second writer that names this file's pending name as its own target
// replaces it; this file must then neither commit the other's contents nor
// remove them.
TEST(PendingFileNamesTest, APendingFileReplacedByAnotherIsNotCommitted) {
  ScratchDirectory dir;
  std::string error;
  std::unique_ptr<PendingFile> first =
      PendingFile::Create(dir.File("runs.csv"), &error, Naming::kShortName);
  ASSERT_NE(first, nullptr) << error;
  const std::string name = first->PendingName();
  const std::string pending = dir.File(name);
  std::unique_ptr<PendingFile> second = PendingFile::Create(pending, &error);
  ASSERT_NE(second, nullptr) << error;
  ASSERT_TRUE(second->Write("second\n", &error) && second->Finish(&error) && second->Commit(&error))
      << error;
  ASSERT_TRUE(first->Write("first\n", &error)) << error;
  EXPECT_FALSE(first->Finish(&error));
  EXPECT_EQ(error, "cannot commit " + dir.File("runs.csv") + ": its pending file " + name +
                       " was removed or replaced by another");
  EXPECT_FALSE(Exists(dir.File("runs.csv")));
  EXPECT_EQ(ReadFile(pending), "second\n");
}

TEST_P(PendingFileTest, ALongNameThatCanBeCreatedCanBeAnOutput) {
  const std::string target = dir_.File(std::string(250, 'n'));
  std::unique_ptr<PendingFile> file = Create(target);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(Complete(*file, "x\n"));
  EXPECT_EQ(ReadFile(target), "x\n");
}

// The link stays a link; the file it names, existing or not, gets the
// contents.
TEST_P(PendingFileTest, ASymbolicLinkIsFollowedAndStays) {
  ScratchDirectory other;
  const std::string existing = other.Write("real.csv", "old\n");
  const struct {
    const char* link;
    std::string to;
  } cases[] = {
      {"to-existing", existing},
      {"dangling", other.File("new.csv")},
      {"relative", "../" + LastComponent(other.path()) + "/relative.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string link = dir_.File(c.link);
    ASSERT_EQ(symlink(c.to.c_str(), link.c_str()), 0);
    std::unique_ptr<PendingFile> file = Create(link);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(Complete(*file, std::string(c.link) + "\n"));
    struct stat info = {};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(link), std::string(c.link) + "\n");
  }
  EXPECT_EQ(ReadFile(existing), "to-existing\n");
  EXPECT_EQ(other.Entries(), (std::set<std::string>{"real.csv", "new.csv", "relative.csv"}));
}

TEST_P(PendingFileTest, TheFinishedFileHasTheUsualPermissions) {
  const mode_t saved = umask(022);
  std::unique_ptr<PendingFile> file = Create(dir_.File("out.csv"));
  umask(saved);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(Complete(*file, ""));
  struct stat status = {};
  ASSERT_EQ(stat(dir_.File("out.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644U);
}

TEST(PendingFileTargetsTest, RefusesTargetsThatCannotBeCreatedSayingWhy) {
  ScratchDirectory dir;
  std::string error;
  EXPECT_EQ(PendingFile::Create(dir.File("missing/out.csv"), &error), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(error, "cannot create " + dir.File("missing/out.csv") + ": No such file or directory");
  EXPECT_EQ(PendingFile::Create(dir.path(), &error), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(error, "cannot create " + dir.path() + ": it is a directory");
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_TRUE(FilesystemRefused(EROFS) && FilesystemRefused(ENOSPC) && FilesystemRefused(EDQUOT));
  EXPECT_FALSE(FilesystemRefused(ENOENT) || FilesystemRefused(EISDIR) || FilesystemRefused(EACCES));
}

// A FIFO is written at Finish, by streaming, and stays a FIFO; the reader
// here is open before the target is, so neither side waits.
TEST(PendingFileTargetsTest, AFifoIsWrittenInPlaceAtFinish) {
  ScratchDirectory dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string error;
  std::unique_ptr<PendingFile> file = PendingFile::Create(fifo, &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_TRUE(file->InPlace());
  ASSERT_TRUE(file->Write("a,b\n", &error)) << error;
  char buffer[64];
  EXPECT_EQ(read(reader, buffer, sizeof buffer), -1) << "written before Finish";
  EXPECT_EQ(errno, EAGAIN);
  ASSERT_TRUE(file->Finish(&error) && file->Commit(&error)) << error;
  const ssize_t got = read(reader, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "a,b\n");
  close(reader);
  struct stat info = {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"fifo"});
}

// Three files committed together, the last onto a target that became a
// directory after Finish: its rename fails, the first target is put back as
// it was, the second (which did not exist) is gone again, and no hidden
// name stays.
TEST_P(PendingFileTest, AFailedRenamePutsBackEveryTargetReplacedBeforeIt) {
  dir_.Write("a.csv", "old a\n");
  ASSERT_EQ(chmod(dir_.File("a.csv").c_str(), 0640), 0);
  std::vector<std::unique_ptr<PendingFile>> files;
  std::vector<PendingFile*> all;
  std::string error;
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
    files.push_back(Create(dir_.File(name)));
    ASSERT_NE(files.back(), nullptr);
    ASSERT_TRUE(files.back()->Write(std::string("new ") + name + "\n", &error) &&
                files.back()->Finish(&error))
        << error;
    all.push_back(files.back().get());
  }
  ASSERT_EQ(mkdir(dir_.File("c.csv").c_str(), 0755), 0);
  EXPECT_FALSE(PendingFile::CommitAll(all, &error));
  EXPECT_EQ(error, "cannot rename the finished file to " + dir_.File("c.csv") + ": Is a directory");
  EXPECT_EQ(ReadFile(dir_.File("a.csv")), "old a\n");
  struct stat info = {};
  ASSERT_EQ(stat(dir_.File("a.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640U);
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"a.csv", "c.csv"}));
}

TEST_P(PendingFileTest, FilesCommittedTogetherAllAppearAndLeaveNoHiddenName) {
  dir_.Write("a.csv", "old a\n");
  std::vector<std::unique_ptr<PendingFile>> files;
  std::vector<PendingFile*> all;
  std::string error;
  for (const char* name : {"a.csv", "b.csv"}) {
    files.push_back(Create(dir_.File(name)));
    ASSERT_NE(files.back(), nullptr);
    ASSERT_TRUE(files.back()->Write(std::string("new ") + name + "\n", &error) &&
                files.back()->Finish(&error))
        << error;
    all.push_back(files.back().get());
  }
  ASSERT_TRUE(PendingFile::CommitAll(all, &error)) << error;
  EXPECT_EQ(ReadFile(dir_.File("a.csv")), "new a.csv\n");
  EXPECT_EQ(ReadFile(dir_.File("b.csv")), "new b.csv\n");
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"a.csv", "b.csv"}));
}

// The finished file takes the replaced one's mode, whatever the umask.
TEST_P(PendingFileTest, TheFinishedFileTakesTheModeOfTheFileItReplaces) {
  for (const mode_t mode : {0600U, 0640U, 0755U}) {
    SCOPED_TRACE(mode);
    const std::string target = dir_.Write("out.csv", "old\n");
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    std::unique_ptr<PendingFile> file = Create(target);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(Complete(*file, "new\n"));
    struct stat info = {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
}

// A process that holds a record lock on the file at `path`, as a study
// holds its checkpoint, until destroyed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char held = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      [[maybe_unused]] const ssize_t told = write(ready[1], &held, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char held = 'n';
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    close(ready[0]);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Another study's checkpoint is refused when the file is made and, when it
// became one meanwhile, at the commit; the checkpoint stays as it was.
TEST_P(PendingFileTest, AnotherStudysCheckpointIsNeverReplaced) {
  for (const bool before_create : {true, false}) {
    SCOPED_TRACE(before_create ? "locked before Create" : "locked before the commit");
    ScratchDirectory dir;
    const std::string target = dir.Write("x.ck", "runs\n");
    std::string error;
    std::unique_ptr<PendingFile> file;
    if (!before_create) {
      file = PendingFile::Create(target, &error, GetParam());
      ASSERT_NE(file, nullptr) << error;
      ASSERT_TRUE(file->Write("other\n", &error) && file->Finish(&error)) << error;
    }
    const LockHolder holder(target);
    if (before_create) {
      EXPECT_EQ(PendingFile::Create(target, &error, GetParam()), nullptr);
    } else {
      EXPECT_FALSE(file->Commit(&error));
    }
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(error, "cannot replace " + target + ": it is a checkpoint in use by another study");
    EXPECT_EQ(ReadFile(target), "runs\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"x.ck"});
  }
}

// Hidden names that no live process holds are what killed studies left; a
// file made in their directory removes them, and nothing else.
TEST_P(PendingFileTest, AbandonedHiddenNamesAreRemovedAndHeldOnesKept) {
  dir_.Write(".quorvane-dead01", "");
  dir_.Write(".quorvane-toolong1", "");
  dir_.Write(".quorvane-UPPER1", "");
  const std::string held = dir_.Write(".quorvane-held01", "");
  const int fd = HoldLock(held);
  ASSERT_GE(fd, 0);
  std::unique_ptr<PendingFile> file = Create(dir_.File("out.csv"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(Complete(*file, "x\n"));
  close(fd);
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{".quorvane-UPPER1", ".quorvane-held01",
                                                   ".quorvane-toolong1", "out.csv"}));
}

// A live study's pending file is held from the moment it has a name, so
// another study's clean-up leaves it.
TEST(PendingFileNamesTest, AnotherStudysCleanUpLeavesALivePendingFile) {
  ScratchDirectory dir;
  std::string error;
  std::unique_ptr<PendingFile> first =
      PendingFile::Create(dir.File("a.csv"), &error, Naming::kShortName);
  ASSERT_NE(first, nullptr) << error;
  std::unique_ptr<PendingFile> second = PendingFile::Create(dir.File("b.csv"), &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_TRUE(Exists(dir.File(first->PendingName())));
  ASSERT_TRUE(first->Write("a\n", &error) && first->Finish(&error) && first->Commit(&error))
      << error;
  EXPECT_EQ(ReadFile(dir.File("a.csv")), "a\n");
}

// A reader that never reads cannot hold the stream past a stop signal.
TEST(PendingFileTargetsTest, AStreamIntoAFifoNobodyReadsEndsOnAStopSignal) {
  ScratchDirectory dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string error;
  std::unique_ptr<PendingFile> file = PendingFile::Create(fifo, &error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(file->Write(std::string(1 << 20, 'x'), &error)) << error;
  ASSERT_TRUE(CatchStopSignals());
  raise(SIGTERM);
  EXPECT_FALSE(file->Finish(&error));
  EXPECT_EQ(errno, EINTR);
  ForgetStopSignals();
  close(reader);
}

}  // namespace
}  // namespace study
