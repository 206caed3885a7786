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
#include <utility>
#include <vector>

#include "ProcessSupport.h"
#include "posix/FileIdentity.h"
#include "posix/StopSignals.h"

namespace study {
namespace {

using Naming = PendingFile::Naming;

// Writes `contents` to the file, finishes and commits it; a test fails when
// any step does.
bool Complete(PendingFile& file, const std::string& contents) {
  Status status = file.Write(contents);
  if (status.ok()) {
    status = file.Finish();
  }
  if (status.ok()) {
    status = file.Commit();
  }
  EXPECT_TRUE(status.ok()) << status.Message();
  return status.ok();
}

// Writes `contents` to the file and finishes it.
Status WriteAndFinish(PendingFile& file, const std::string& contents) {
  Status status = file.Write(contents);
  return status.ok() ? file.Finish() : status;
}

// The file made for `target`, or null when it is refused.
std::unique_ptr<PendingFile> Made(StatusOr<std::unique_ptr<PendingFile>> created) {
  EXPECT_TRUE(created.ok()) << created.status().Message();
  return created.ok() ? *std::move(created) : nullptr;
}

// Every test of a replaced target runs with both kinds of pending file: the
// unnamed one, and the short name a filesystem without unnamed files gets.
class PendingFileTest : public testing::TestWithParam<Naming> {
 protected:
  std::unique_ptr<PendingFile> Create(const std::string& target) {
    return Made(PendingFile::Create(target, GetParam()));
  }

  // Appends to `files` a finished, uncommitted file for each of `names` in
  // dir_, holding "new NAME\n".
  void FinishEach(const std::vector<const char*>& names,
                  std::vector<std::unique_ptr<PendingFile>>* files) {
    for (const char* name : names) {
      files->push_back(Create(dir_.File(name)));
      ASSERT_NE(files->back(), nullptr);
      const Status finished = WriteAndFinish(*files->back(), std::string("new ") + name + "\n");
      ASSERT_TRUE(finished.ok()) << finished.Message();
    }
  }

  // The files as CommitAll takes them.
  static std::vector<PendingFile*> All(const std::vector<std::unique_ptr<PendingFile>>& files) {
    std::vector<PendingFile*> all;
    all.reserve(files.size());
    for (const std::unique_ptr<PendingFile>& file : files) {
      all.push_back(file.get());
    }
    return all;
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

// A FIFO in a directory of its own, with a reader open before the pending
// file for it is made, so that neither side waits; owns the reader.
struct FifoTarget {
  FifoTarget() {
    if (mkfifo(path.c_str(), 0644) == 0) {
      reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (reader >= 0) {
      file = Made(PendingFile::Create(path));
    }
  }
  FifoTarget(const FifoTarget&) = delete;
  FifoTarget& operator=(const FifoTarget&) = delete;
  ~FifoTarget() {
    if (reader >= 0) {
      close(reader);
    }
  }

  ScratchDirectory dir;
  const std::string path = dir.File("fifo");
  int reader = -1;  // -1 when the FIFO or its reader could not be made
  std::unique_ptr<PendingFile> file;
};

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
  ASSERT_TRUE(file->Write("a,b\n").ok());
  ASSERT_TRUE(WriteAndFinish(*file, "1,2\n").ok());
  EXPECT_FALSE(Exists(target)) << "finished is not yet committed";
  const Status committed = file->Commit();
  ASSERT_TRUE(committed.ok()) << committed.Message();
  EXPECT_EQ(ReadFile(target), "a,b\n1,2\n");
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"out.csv"});
  file.reset();
  EXPECT_EQ(ReadFile(target), "a,b\n1,2\n") << "destroying a committed file keeps it";
}

TEST_P(PendingFileTest, AnUncommittedFileLeavesAnExistingTargetAsItWas) {
  const std::string target = dir_.Write("out.csv", "old\n");
  {
    std::unique_ptr<PendingFile> destroyed = Create(target);
    ASSERT_NE(destroyed, nullptr);
    ASSERT_TRUE(destroyed->Write("new\n").ok());
  }
  std::unique_ptr<PendingFile> finished = Create(target);
  ASSERT_NE(finished, nullptr);
  ASSERT_TRUE(finished->Finish().ok());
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
    ASSERT_TRUE(file->Write("data\n").ok());
    if (before_finish) {
      ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
      const Status finished = file->Finish();
      EXPECT_EQ(finished.ExitStatus(), kExitFailed);
      EXPECT_EQ(finished.Message(), "cannot replace " + target + ": it is a directory now");
    } else {
      ASSERT_TRUE(file->Finish().ok());
      ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
      const Status committed = file->Commit();
      EXPECT_EQ(committed.ExitStatus(), kExitFailed);
      EXPECT_EQ(committed.Message().rfind("cannot rename the finished file to " + target + ": ", 0),
                0U)
          << committed.Message();
    }
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"out.csv"});
  }
}

// A short-named pending file and another made after it, in one directory,
// as two studies writing there make them.
class PendingFileNamesTest : public testing::Test {
 protected:
  std::unique_ptr<PendingFile> Create(const std::string& target,
                                      Naming naming = Naming::kUnnamedWherePossible) {
    return Made(PendingFile::Create(target, naming));
  }

  ScratchDirectory dir_;
};

// A second writer that names this file's pending name as its own target
// replaces it; this file must then neither commit the other's contents nor
// remove them.
TEST_F(PendingFileNamesTest, APendingFileReplacedByAnotherIsNotCommitted) {
  std::unique_ptr<PendingFile> first = Create(dir_.File("runs.csv"), Naming::kShortName);
  ASSERT_NE(first, nullptr);
  const std::string name = first->PendingName();
  const std::string pending = dir_.File(name);
  std::unique_ptr<PendingFile> second = Create(pending);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(Complete(*second, "second\n"));
  const Status finished = WriteAndFinish(*first, "first\n");
  EXPECT_EQ(finished.ExitStatus(), kExitFailed);
  EXPECT_EQ(finished.Message(), "cannot commit " + dir_.File("runs.csv") + ": its pending file " +
                                    name + " was removed or replaced by another");
  EXPECT_FALSE(Exists(dir_.File("runs.csv")));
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
  const StatusOr<std::unique_ptr<PendingFile>> missing =
      PendingFile::Create(dir.File("missing/out.csv"));
  EXPECT_EQ(errno, ENOENT);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().ExitStatus(), kExitBadInput) << "the name is at fault";
  EXPECT_EQ(missing.status().Message(),
            "cannot create " + dir.File("missing/out.csv") + ": No such file or directory");
  const StatusOr<std::unique_ptr<PendingFile>> directory = PendingFile::Create(dir.path());
  EXPECT_EQ(errno, EISDIR);
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.status().ExitStatus(), kExitBadInput);
  EXPECT_EQ(directory.status().Message(), "cannot create " + dir.path() + ": it is a directory");
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_TRUE(FilesystemRefused(EROFS) && FilesystemRefused(ENOSPC) && FilesystemRefused(EDQUOT));
  EXPECT_FALSE(FilesystemRefused(ENOENT) || FilesystemRefused(EISDIR) || FilesystemRefused(EACCES));
}

// A FIFO is written at Finish, by streaming, and stays a FIFO.
TEST(PendingFileTargetsTest, AFifoIsWrittenInPlaceAtFinish) {
  FifoTarget fifo;
  ASSERT_GE(fifo.reader, 0);
  ASSERT_NE(fifo.file, nullptr);
  EXPECT_TRUE(fifo.file->InPlace());
  ASSERT_TRUE(fifo.file->Write("a,b\n").ok());
  char buffer[64];
  EXPECT_EQ(read(fifo.reader, buffer, sizeof buffer), -1) << "written before Finish";
  EXPECT_EQ(errno, EAGAIN);
  ASSERT_TRUE(fifo.file->Finish().ok());
  ASSERT_TRUE(fifo.file->Commit().ok());
  const ssize_t got = read(fifo.reader, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "a,b\n");
  struct stat info = {};
  ASSERT_EQ(lstat(fifo.path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(fifo.dir.Entries(), std::set<std::string>{"fifo"});
}

// Three files committed together, the last onto a target that became a
// directory after Finish: its rename fails, the first target is put back as
// it was, the second (which did not exist) is gone again, and no hidden
// name stays.
TEST_P(PendingFileTest, AFailedRenamePutsBackEveryTargetReplacedBeforeIt) {
  dir_.Write("a.csv", "old a\n");
  ASSERT_EQ(chmod(dir_.File("a.csv").c_str(), 0640), 0);
  std::vector<std::unique_ptr<PendingFile>> files;
  ASSERT_NO_FATAL_FAILURE(FinishEach({"a.csv", "b.csv", "c.csv"}, &files));
  ASSERT_EQ(mkdir(dir_.File("c.csv").c_str(), 0755), 0);
  const Status committed = PendingFile::CommitAll(All(files));
  EXPECT_EQ(committed.ExitStatus(), kExitFailed);
  EXPECT_EQ(committed.Message(),
            "cannot rename the finished file to " + dir_.File("c.csv") + ": Is a directory");
  EXPECT_EQ(ReadFile(dir_.File("a.csv")), "old a\n");
  struct stat info = {};
  ASSERT_EQ(stat(dir_.File("a.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640U);
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{"a.csv", "c.csv"}));
}

TEST_P(PendingFileTest, FilesCommittedTogetherAllAppearAndLeaveNoHiddenName) {
  dir_.Write("a.csv", "old a\n");
  std::vector<std::unique_ptr<PendingFile>> files;
  ASSERT_NO_FATAL_FAILURE(FinishEach({"a.csv", "b.csv"}, &files));
  const Status committed = PendingFile::CommitAll(All(files));
  ASSERT_TRUE(committed.ok()) << committed.Message();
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
    std::unique_ptr<PendingFile> file;
    if (!before_create) {
      file = Create(target);
      ASSERT_NE(file, nullptr);
      ASSERT_TRUE(WriteAndFinish(*file, "other\n").ok());
    }
    const LockHolder holder(target);
    const Status refused =
        before_create ? PendingFile::Create(target, GetParam()).status() : file->Commit();
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(refused.ExitStatus(), kExitBadInput) << "the name is at fault";
    EXPECT_EQ(refused.Message(),
              "cannot replace " + target + ": it is a checkpoint in use by another study");
    EXPECT_EQ(ReadFile(target), "runs\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"x.ck"});
  }
}

// Hidden names that no live process holds are what killed studies left; a
// file made in their directory removes them, and nothing else.
TEST_P(PendingFileTest, AbandonedHiddenNamesAreRemovedAndHeldOnesKept) {
  const HiddenNames names(dir_, {".quorvane-dead01", ".quorvane-toolong1", ".quorvane-UPPER1"},
                          ".quorvane-held01");
  ASSERT_TRUE(names.held());
  std::unique_ptr<PendingFile> file = Create(dir_.File("out.csv"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(Complete(*file, "x\n"));
  EXPECT_EQ(dir_.Entries(), (std::set<std::string>{".quorvane-UPPER1", ".quorvane-held01",
                                                   ".quorvane-toolong1", "out.csv"}));
}

// A live study's pending file is held from the moment it has a name, so
// another study's clean-up leaves it.
TEST_F(PendingFileNamesTest, AnotherStudysCleanUpLeavesALivePendingFile) {
  std::unique_ptr<PendingFile> first = Create(dir_.File("a.csv"), Naming::kShortName);
  ASSERT_NE(first, nullptr);
  std::unique_ptr<PendingFile> second = Create(dir_.File("b.csv"));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Exists(dir_.File(first->PendingName())));
  ASSERT_TRUE(Complete(*first, "a\n"));
  EXPECT_EQ(ReadFile(dir_.File("a.csv")), "a\n");
}

// A reader that never reads cannot hold the stream past a stop signal.
TEST(PendingFileTargetsTest, AStreamIntoAFifoNobodyReadsEndsOnAStopSignal) {
  FifoTarget fifo;
  ASSERT_GE(fifo.reader, 0);
  ASSERT_NE(fifo.file, nullptr);
  ASSERT_TRUE(fifo.file->Write(std::string(1 << 20, 'x')).ok());
  ASSERT_TRUE(CatchStopSignals());
  raise(SIGTERM);
  EXPECT_FALSE(fifo.file->Finish().ok());
  EXPECT_EQ(errno, EINTR);
  ForgetStopSignals();
}

}  // namespace
}  // namespace study
