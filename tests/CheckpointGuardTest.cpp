// End-to-end tests of the built QuorvaneStudy's checkpoint guarded like an
// output: refused, with nothing written, when it is the file a standard
// stream is on or a name that cannot be used, and failing as itself when
// its filesystem refuses it.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"

namespace {

const std::vector<std::string> kFourRuns = With({"--seeds", "1-4"}, kSmallStudy);

// The tables or messages would write over the checkpoint from its first
// byte, or be appended to it: refused before anything is written.
TEST(CheckpointGuardTest, ACheckpointThatIsAStandardStreamsFileIsRefusedWithNothingWritten) {
  const struct {
    const char* checkpoint;  // "OUT" stands for the file standard output is on
  } cases[] = {{"/dev/stdout"}, {"/proc/self/fd/1"}, {"/dev/fd/1"}, {"OUT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checkpoint);
    ScratchDirectory dir;
    const std::string out = dir.File("out.txt");
    const std::string checkpoint = std::string(c.checkpoint) == "OUT" ? out : c.checkpoint;
    ChildOptions options;
    options.argv = With({QUORVANE_STUDY_BINARY}, With(kFourRuns, {"--checkpoint", checkpoint}));
    options.stdout_file = out;
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
    EXPECT_EQ(study.err, "QuorvaneStudy: the checkpoint " + checkpoint +
                             " is the file that standard output or error is on\n");
    EXPECT_EQ(ReadFile(out), "");
  }
}

// A name the user gave wrongly is bad input, said in one line with the
// checkpoint's name, and nothing is made.
TEST(CheckpointGuardTest, ACheckpointThatCannotBeOpenedIsBadInput) {
  ScratchDirectory dir;
  ASSERT_EQ(mkdir(dir.File("d").c_str(), 0755), 0);
  const struct {
    std::string checkpoint;
    std::string message;
  } cases[] = {
      {dir.File("d"), "cannot open the checkpoint " + dir.File("d") + ": Is a directory"},
      {dir.File("missing/ck.csv"),
       "cannot open the checkpoint " + dir.File("missing/ck.csv") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checkpoint);
    ChildOptions options;
    options.argv = With({QUORVANE_STUDY_BINARY}, With(kFourRuns, {"--checkpoint", c.checkpoint}));
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
    EXPECT_EQ(study.err, "QuorvaneStudy: " + c.message + "\n");
    EXPECT_EQ(study.out, "");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"d"});
  }
}

// A checkpoint that the user may not write is refused as well. Root may
// write anything, so root runs the study as another user, from a copy that
// user can reach.
TEST(CheckpointGuardTest, ACheckpointTheUserMayNotWriteIsBadInput) {
  ScratchDirectory dir;
  ScratchDirectory bin;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string checkpoint = dir.Write("ck.csv", "");
  ChildOptions options;
  options.argv = With({QUORVANE_STUDY_BINARY}, With(kFourRuns, {"--checkpoint", checkpoint}));
  if (geteuid() == 0) {
    RunAsNobody(bin, &options);
  }
  ASSERT_EQ(chmod(checkpoint.c_str(), 0444), 0);
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
  EXPECT_EQ(study.err,
            "QuorvaneStudy: cannot open the checkpoint " + checkpoint + ": Permission denied\n");
}

// A full disk under the checkpoint fails a study or an experiment as the
// checkpoint's failure, not as a run's. Needs root, to mount a small
// filesystem.
TEST(CheckpointGuardTest, AFullDiskUnderTheCheckpointIsTheCheckpointsFailure) {
  ScratchDirectory setups;
  const std::string experiment = setups.Write("setups.txt", "control:\nt7: --tournament 7\n");
  const std::vector<std::string> study_args = {"--seeds",       "1-12", "--population", "60",
                                               "--generations", "5",    "--generality", "100"};
  for (const std::vector<std::string>& command :
       {study_args, With(study_args, {"--experiment", experiment})}) {
    SCOPED_TRACE(command.back());
    ScratchDirectory dir;
    if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "needs root, to mount a small filesystem";
    }
    const std::string checkpoint = dir.File("ck.csv");
    {
      struct statvfs space = {};
      ASSERT_EQ(statvfs(dir.path().c_str(), &space), 0);
      // Room for the header and a run or two, not for all twelve.
      dir.Write("filler", std::string(space.f_bavail * space.f_frsize - 8192, 'f'));
    }
    ChildOptions options;
    options.argv = With(With({QUORVANE_STUDY_BINARY}, command), {"--checkpoint", checkpoint});
    const ProcessResult study = RunProcess(options);
    umount2(dir.path().c_str(), MNT_DETACH);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    EXPECT_EQ(WithoutProgress(study.err), "QuorvaneStudy: cannot write the checkpoint " +
                                              checkpoint + ": No space left on device\n");
  }
}

}  // namespace
