// End-to-end tests of how the built QuorvaneStudy puts its files under their
// names: all together or none, never over another study's checkpoint or a
// write-protected file, keeping what the replaced files were, and with the
// same page whatever the workers.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "posix/ChildProcess.h"

namespace {

const std::vector<std::string> kFourRuns = With({"--seeds", "1-4"}, kSmallStudy);
ChildOptions StudyChild(const std::vector<std::string>& args) {
  return Options(With({QUORVANE_STUDY_BINARY}, args));
}

// Waits, for at most a minute, until `path` exists.
bool AwaitFile(const std::string& path) {
  for (int tries = 0; tries < 6000; ++tries) {
    if (access(path.c_str(), F_OK) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ino_t InodeOf(const std::string& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A study's output that names the checkpoint another study is appending to
// would unlink that study's runs; it is refused when the study starts.
TEST(CommitTest, AnOutputThatIsAnotherStudysCheckpointIsRefusedAtTheStart) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("x.ck");
  Child holder(StudyChild(With(kEndlessStudy, {"--jobs", "1", "--checkpoint", checkpoint})));
  ASSERT_TRUE(AwaitFile(checkpoint));
  WaitForChildren(holder.pid(), 1);
  const ino_t before = InodeOf(checkpoint);
  const ProcessResult study = Study(With(kFourRuns, {"--runs-csv", checkpoint}));
  EXPECT_TRUE(ExitedWith(study, 2)) << study.status << study.err;
  EXPECT_EQ(study.err, "QuorvaneStudy: cannot replace " + checkpoint +
                           ": it is a checkpoint in use by another study (see --help)\n");
  EXPECT_EQ(InodeOf(checkpoint), before);
}

// The same name taken as a checkpoint after the study started is refused at
// its commit, and nothing else of the study is committed either. Its tables
// go to a pipe too small for them that is read only at the end, so the
// study, its runs done and its files written, waits to commit until the
// other study holds the name, however fast its runs.
TEST(CommitTest, AnOutputThatBecameAnotherStudysCheckpointIsRefusedAtTheCommit) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("x.ck");
  ChildOptions options = StudyChild({"--seeds", "1-6", "--jobs", "2", "--summary-csv",
                                     dir.File("s.csv"), "--runs-csv", checkpoint});
  options.stdout_pipe_size = 4096;
  Child study(options);
  ASSERT_TRUE(study.AwaitOutput());
  Child holder(StudyChild(With(kEndlessStudy, {"--jobs", "1", "--checkpoint", checkpoint})));
  ASSERT_TRUE(AwaitFile(checkpoint));
  WaitForChildren(holder.pid(), 1);
  const ino_t before = InodeOf(checkpoint);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(ExitedWith(result, 2)) << result.status << result.err;
  EXPECT_EQ(WithoutProgress(result.err), "QuorvaneStudy: cannot replace " + checkpoint +
                                             ": it is a checkpoint in use by another study\n");
  EXPECT_EQ(InodeOf(checkpoint), before);
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"x.ck"}) << "s.csv not committed";
}

// A study killed in its commit leaves hidden names (its pending files and
// its kept targets); the next study writing into that directory removes
// those no live study holds, and only those: not a running study's pending
// file, nor a name of that prefix a study does not make.
TEST(CommitTest, AStudyRemovesTheHiddenNamesOfStudiesThatNoLongerRun) {
  ScratchDirectory dir;
  const HiddenNames names(dir, {".quorvane-dead01", ".quorvane-dead02", ".quorvane-note"},
                          ".quorvane-alive1");
  ASSERT_TRUE(names.held());
  const ProcessResult study = Study(With(kFourRuns, {"--summary-csv", dir.File("s.csv")}));
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{".quorvane-alive1", ".quorvane-note", "s.csv"}));
}

// Standard output is a pipe nobody reads while the tables wait, and a later
// target becomes a directory meanwhile: its rename fails, and the target
// renamed before it is put back as it was, or removed when there was none.
TEST(CommitTest, AFailedRenamePutsBackEveryTargetReplacedBeforeIt) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "the runs file existed" : "no runs file before");
    ScratchDirectory dir;
    if (existed) {
      dir.Write("r.out", "the runs of before\n");
    }
    ChildOptions options =
        StudyChild({"--seeds", "1-2", "--population", "30", "--generations", "60", "--generality",
                    "0", "--runs-csv", dir.File("r.out"), "--summary-csv", dir.File("s.out")});
    options.stdout_pipe_size = 4096;
    Child study(options);
    ASSERT_TRUE(study.AwaitOutput());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(mkdir(dir.File("s.out").c_str(), 0755), 0);
    const ProcessResult result = study.Finish();
    EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
    EXPECT_EQ(WithoutProgress(result.err), "QuorvaneStudy: cannot rename the finished file to " +
                                               dir.File("s.out") + ": Is a directory\n");
    if (existed) {
      EXPECT_EQ(ReadFile(dir.File("r.out")), "the runs of before\n");
      EXPECT_EQ(dir.Entries(), (std::set<std::string>{"r.out", "s.out"}));
    } else {
      EXPECT_EQ(dir.Entries(), std::set<std::string>{"s.out"});
    }
  }
}

// The new file takes the old one's mode and group, as an edit in place
// would leave them.
TEST(CommitTest, AReplacedFileKeepsItsModeAndGroup) {
  ScratchDirectory dir;
  const std::string target = dir.Write("s.csv", "before\n");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const gid_t group = geteuid() == 0 ? 50 : getegid();
  ASSERT_EQ(chown(target.c_str(), static_cast<uid_t>(-1), group), 0);
  const ProcessResult study = Study(With(kFourRuns, {"--summary-csv", target}));
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  struct stat info = {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_NE(ReadFile(target), "before\n");
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  EXPECT_EQ(info.st_gid, group);
}

// As cp refuses it, a file its owner may not write is not replaced; that is
// known before any run. Root may write anything, so root runs the study as
// another user, from a copy that user can reach.
TEST(CommitTest, AWriteProtectedTargetIsRefusedBeforeAnyRun) {
  ScratchDirectory dir;
  ScratchDirectory bin;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string target = dir.Write("s.csv", "protected\n");
  ChildOptions options = StudyChild(With(kFourRuns, {"--summary-csv", target}));
  if (geteuid() == 0) {
    ASSERT_EQ(chown(target.c_str(), kNobody, static_cast<gid_t>(-1)), 0);
    RunAsNobody(bin, &options);
  }
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 2)) << study.status << study.err;
  EXPECT_EQ(study.err, "QuorvaneStudy: cannot replace " + target +
                           ": Permission denied (it is write-protected) (see --help)\n");
  EXPECT_EQ(study.out, "") << "refused before the runs";
  EXPECT_EQ(ReadFile(target), "protected\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"s.csv"});
}

// The page of a study or an experiment is the same whatever the workers,
// but for the date and the command that made it.
TEST(CommitTest, TheReportIsTheSameWhateverTheJobsButForTheDateAndCommand) {
  if (study::FindInPath("gnuplot").empty()) {
    GTEST_SKIP() << "the report needs gnuplot";
  }
  ScratchDirectory dir;
  const std::string setups = dir.Write("setups.txt", "control:\nt7: --tournament 7\n");
  for (const std::vector<std::string>& command :
       {kFourRuns, With(kFourRuns, {"--experiment", setups})}) {
    SCOPED_TRACE(command.back());
    std::vector<std::string> pages;
    for (const char* jobs : {"1", "3"}) {
      const std::string page = dir.File(std::string("jobs") + jobs + ".html");
      const ProcessResult study = Study(With(command, {"--jobs", jobs, "--report", page}));
      ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
      EXPECT_NE(study.out.find(std::string(", jobs ") + jobs + "."), std::string::npos)
          << study.out;
      const std::regex varying("<dt>(date|command)</dt><dd><code>[^<]*</code></dd>");
      pages.push_back(std::regex_replace(ReadFile(page), varying, "<dt>$1</dt>"));
    }
    const std::string title = pages[0].substr(pages[0].find("<title>"));
    EXPECT_EQ(title.substr(0, title.find("</title>")).find("jobs"), std::string::npos);
    const std::string heading = pages[0].substr(pages[0].find("<h1>"));
    EXPECT_EQ(heading.substr(0, heading.find("</h1>")).find("jobs"), std::string::npos);
    EXPECT_EQ(pages[0], pages[1]);
  }
}

}  // namespace
