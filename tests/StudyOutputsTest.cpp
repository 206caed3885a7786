// End-to-end tests of what no study may do to its outputs, whatever they
// are named and however it ends: every output complete and status 0, or no
// file of its own, every target as it was, and status 1 (a failure) or 2
// (bad input).

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "TestSupport.h"
#include "posix/ChildProcess.h"

namespace study {
namespace {

// A quick study whose files are asked for in `dir`, with `more` after.
std::vector<std::string> QuickStudy(const ScratchDirectory& dir,
                                    const std::vector<std::string>& more) {
  std::vector<std::string> args = {QUORVANE_STUDY_BINARY, "--seeds", "1-2"};
  args = With(args, kSmallStudy);
  args = With(args, {"--runs-csv", dir.File("runs.csv")});
  return With(args, more);
}

bool IsCharacterDevice(const std::string& path) {
  struct stat info = {};
  return lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

TEST(StudyOutputsTest, StandardOutputUnderAnyNameIsWrittenInPlaceBeforeTheTables) {
  ScratchDirectory dir;
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    const ProcessResult study = RunProcess(Options(QuickStudy(dir, {"--summary-csv", name})));
    ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
    EXPECT_EQ(study.out.rfind("generation,runs,", 0), 0U) << study.out.substr(0, 80);
    const std::size_t tables = study.out.find("Study of 2 runs");
    ASSERT_NE(tables, std::string::npos);
    EXPECT_EQ(LinesOf(study.out.substr(0, tables)).size(), kSmallGenerations + 2U);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"runs.csv"});
  }
}

// Standard output sent to a file, which is also named as an output: the file
// is written through standard output, not replaced under the tables.
TEST(StudyOutputsTest, AnOutputThatIsStandardOutputsFileTakesItsPlaceBeforeTheTables) {
  ScratchDirectory dir;
  ChildOptions options = Options(QuickStudy(dir, {"--summary-csv", dir.File("out.txt")}));
  options.stdout_file = dir.File("out.txt");
  const ProcessResult study = RunProcess(options);
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  const std::string out = ReadFile(dir.File("out.txt"));
  EXPECT_EQ(out.rfind("generation,runs,", 0), 0U) << out.substr(0, 80);
  const std::size_t tables = out.find("Study of 2 runs");
  ASSERT_NE(tables, std::string::npos) << out;
  EXPECT_EQ(LinesOf(out.substr(0, tables)).size(), kSmallGenerations + 2U);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"out.txt", "runs.csv"}));
}

// The device stays a device, the other output is not committed, and the
// failure is one line with status 1.
TEST(StudyOutputsTest, ADeviceThatRefusesTheWriteFailsTheStudyAndStaysADevice) {
  ScratchDirectory dir;
  const ProcessResult study = RunProcess(Options(QuickStudy(dir, {"--summary-csv", "/dev/full"})));
  EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
  EXPECT_EQ(WithoutProgress(study.err),
            "QuorvaneStudy: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(study.out, "");
  EXPECT_TRUE(IsCharacterDevice("/dev/full"));
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(StudyOutputsTest, AFifoIsWrittenInPlaceAndALinkIsFollowedAndStays) {
  ScratchDirectory dir;
  ASSERT_EQ(mkfifo(dir.File("graph").c_str(), 0644), 0);
  ASSERT_EQ(symlink("real.csv", dir.File("summary.csv").c_str()), 0);
  std::string graph;
  std::thread reader([&] { graph = ReadFile(dir.File("graph")); });
  const ProcessResult study = RunProcess(Options(
      QuickStudy(dir, {"--dot", dir.File("graph"), "--summary-csv", dir.File("summary.csv")})));
  reader.join();
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  EXPECT_EQ(graph.rfind("// The best final program of the study: seed ", 0), 0U) << graph;
  struct stat info = {};
  ASSERT_EQ(lstat(dir.File("graph").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(lstat(dir.File("summary.csv").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(LinesOf(ReadFile(dir.File("real.csv"))).size(), kSmallGenerations + 2U);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"graph", "real.csv", "runs.csv", "summary.csv"}));
}

TEST(StudyOutputsTest, ALongNameThatCanBeCreatedIsAnOutput) {
  ScratchDirectory dir;
  const std::string name(250, 's');
  const ProcessResult study =
      RunProcess(Options(QuickStudy(dir, {"--summary-csv", dir.File(name)})));
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{name, "runs.csv"}));
}

// The merge reads m.csv; each spelling of it, or of the other output, is
// refused before anything is read or written.
TEST(StudyOutputsTest, AnOutputThatAliasesAnotherOrAMergeInputIsRefusedBeforeAnyWork) {
  ScratchDirectory dir;
  ASSERT_TRUE(
      ExitedWith(Study(With(kSmallStudy, {"--seeds", "1", "--runs-csv", dir.File("m.csv")})), 0));
  const std::string m = ReadFile(dir.File("m.csv"));
  ASSERT_EQ(symlink("m.csv", dir.File("link.csv").c_str()), 0);
  ASSERT_EQ(link(dir.File("m.csv").c_str(), dir.File("hard.csv").c_str()), 0);
  ASSERT_EQ(symlink("m.csv", dir.File("link.dot").c_str()), 0);
  ASSERT_EQ(link(dir.File("m.csv").c_str(), dir.File("hard.dot").c_str()), 0);
  const ScopedWorkingDirectory cwd(dir.path());
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--merge", "m.csv", "--summary-csv", "./m.csv"},
       "--summary-csv names a file that --merge reads"},
      {{"--merge", "m.csv", "--dot", dir.File("link.dot")},
       "--dot names a file that --merge reads"},
      {{"--merge", "m.csv", "--summary-csv", "link.csv"},
       "--summary-csv names a file that --merge reads"},
      {{"--merge", "hard.csv", "--dot", "hard.dot"}, "--dot names a file that --merge reads"},
      {{"--merge", "m.csv", "--summary-csv", "s.dot", "--dot", "./s.dot"},
       "--summary-csv and --dot name the same file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ExpectRefusal(Study(c.args), c.message);
    EXPECT_EQ(ReadFile(dir.File("m.csv")), m);
    EXPECT_EQ(dir.Entries(),
              (std::set<std::string>{"hard.csv", "hard.dot", "link.csv", "link.dot", "m.csv"}));
  }
}

// The standard outputs that refuse what is written to them, and why.
const struct UnwritableOutput {
  const char* what;
  void (*set)(ChildOptions&);
  std::string error;
} kUnwritableOutputs[] = {
    {"full", [](ChildOptions& o) { o.stdout_full = true; }, "No space left on device"},
    {"a broken pipe", [](ChildOptions& o) { o.stdout_broken = true; }, "Broken pipe"},
    {"closed, with standard input", [](ChildOptions& o) { o.streams_closed = true; },
     "Bad file descriptor"},
};

// A closed standard output is known before any run; a full one and a broken
// pipe only at the end, and then no file is committed.
TEST(StudyOutputsTest, TablesThatCannotBeWrittenFailTheStudyWithNoFile) {
  for (const UnwritableOutput& c : kUnwritableOutputs) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    dir.Write("summary.csv", "earlier\n");
    ChildOptions options = Options(QuickStudy(dir, {"--summary-csv", dir.File("summary.csv")}));
    c.set(options);
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    EXPECT_EQ(WithoutProgress(study.err),
              "QuorvaneStudy: cannot write the tables to standard output: " + c.error + "\n");
    EXPECT_EQ(ReadFile(dir.File("summary.csv")), "earlier\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
  }
}

// The usage is an output like the tables: one that cannot be written is
// one line and status 1, never a silent success or a death by SIGPIPE.
TEST(StudyOutputsTest, AUsageThatCannotBeWrittenFailsWithOneLine) {
  for (const UnwritableOutput& c : kUnwritableOutputs) {
    SCOPED_TRACE(c.what);
    ChildOptions options = Options({QUORVANE_STUDY_BINARY, "--help"});
    c.set(options);
    const ProcessResult help = RunProcess(options);
    EXPECT_TRUE(ExitedWith(help, 1)) << help.status;
    EXPECT_EQ(help.err,
              "QuorvaneStudy: cannot write the usage to standard output: " + c.error + "\n");
  }
}

// Standard error that cannot be written costs only the messages: a study
// whose progress lines meet a pipe whose reader has gone writes its files
// and tables and exits 0, and a refusal still exits 2.
TEST(StudyOutputsTest, AStandardErrorWhoseReaderHasGoneCostsOnlyTheMessages) {
  ScratchDirectory made;
  const ProcessResult reference = RunProcess(Options(Overriding(
      QuickStudy(made, {"--summary-csv", made.File("summary.csv")}), {"--seeds", "1-20"})));
  ASSERT_TRUE(ExitedWith(reference, 0)) << reference.err;
  ASSERT_NE(reference.err, "") << "the study writes progress lines";

  ScratchDirectory dir;
  ChildOptions options = Options(
      Overriding(QuickStudy(dir, {"--summary-csv", dir.File("summary.csv")}), {"--seeds", "1-20"}));
  options.stderr_broken = true;
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 0)) << study.status;
  EXPECT_EQ(study.out, reference.out);
  EXPECT_EQ(ReadFile(dir.File("runs.csv")), ReadFile(made.File("runs.csv")));
  EXPECT_EQ(ReadFile(dir.File("summary.csv")), ReadFile(made.File("summary.csv")));

  ChildOptions refused = Options(QuickStudy(dir, {"--population", "0"}));
  refused.stderr_broken = true;
  EXPECT_TRUE(ExitedWith(RunProcess(refused), 2));
}

// The tables fill the one-page pipe, which the test reads only after the
// signal: the study is still writing them when it comes.
TEST(StudyOutputsTest, AStopSignalWhileTheTablesAreWrittenEndsTheStudyWithNoFile) {
  ScratchDirectory dir;
  dir.Write("summary.csv", "earlier\n");
  ChildOptions options = Options({QUORVANE_STUDY_BINARY, "--seeds", "1-2", "--population", "10",
                                  "--generations", "60", "--generality", "0", "--runs-csv",
                                  dir.File("runs.csv"), "--summary-csv", dir.File("summary.csv")});
  options.stdout_pipe_size = 4096;
  Child study(options);
  ASSERT_TRUE(study.AwaitOutput());
  ASSERT_EQ(kill(study.pid(), SIGTERM), 0);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(KilledBy(result, SIGTERM)) << result.status << result.err;
  EXPECT_LT(result.out.size(), 61 * 150U) << "not the whole tables";
  EXPECT_EQ(ReadFile(dir.File("summary.csv")), "earlier\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
}

// A stand-in gnuplot in a directory of its own, first in PATH.
class FakeGnuplot {
 public:
  explicit FakeGnuplot(const std::string& body) {
    const std::string fake = bin_.Write("gnuplot", "#!/bin/sh\n" + body);
    chmod(fake.c_str(), 0755);
  }
  std::string Path() const { return "PATH=" + bin_.path() + ":" + std::getenv("PATH"); }
  std::string File(const std::string& name) const { return bin_.File(name); }

 private:
  ScratchDirectory bin_;
};

TEST(StudyOutputsTest, APictureCutShortFailsTheStudyThoughGnuplotSucceeded) {
  const FakeGnuplot gnuplot("printf '<svg>\\n<g>\\n' > \"$4\"\nexit 0\n");
  ScratchDirectory dir;
  ChildOptions options = Options(QuickStudy(dir, {"--plot", dir.File("study.svg")}));
  options.environment = {gnuplot.Path()};
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
  EXPECT_EQ(WithoutProgress(study.err),
            "QuorvaneStudy: cannot draw " + dir.File("study.svg") +
                ": gnuplot left the picture incomplete (is the disk full?)\n");
  EXPECT_TRUE(dir.Entries().empty());
}

// gnuplot hangs; every stop signal ends the study by that signal at once,
// and gnuplot with it, and SIGKILL ends gnuplot through its parent's death.
TEST(StudyOutputsTest, AStudyStoppedOrKilledDuringThePlotLeavesNoFileAndNoGnuplot) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    const FakeGnuplot gnuplot("echo $$ > \"$0.pid\"\nexec sleep 300\n");
    ScratchDirectory dir;
    dir.Write("study.svg", "earlier\n");
    ChildOptions options = Options(QuickStudy(dir, {"--plot", dir.File("study.svg")}));
    options.environment = {gnuplot.Path()};
    Child study(options);
    pid_t drawing = 0;
    for (int tries = 0; tries < 6000 && drawing == 0; ++tries) {
      usleep(10000);
      drawing = std::atoi(ReadFile(gnuplot.File("gnuplot.pid")).c_str());
    }
    ASSERT_GT(drawing, 0) << "gnuplot never started";
    ASSERT_EQ(kill(study.pid(), signal), 0);
    const ProcessResult result = study.Finish();
    EXPECT_TRUE(KilledBy(result, signal)) << result.status << result.err;
    for (int tries = 0; tries < 1000 && IsRunning(drawing); ++tries) {
      usleep(10000);
    }
    EXPECT_FALSE(IsRunning(drawing));
    EXPECT_EQ(ReadFile(dir.File("study.svg")), "earlier\n");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"study.svg"});
  }
}

// Runs of the default size, two at a time: long enough for the test to act
// while the workers run.
TEST(StudyOutputsTest, ATargetThatBecomesADirectoryMidStudyFailsItWithNoFileCommitted) {
  ScratchDirectory dir;
  Child study(Options({QUORVANE_STUDY_BINARY, "--seeds", "1-12", "--jobs", "2", "--runs-csv",
                       dir.File("runs.csv"), "--summary-csv", dir.File("summary.csv")}));
  StartedWorkers(study);
  ASSERT_EQ(mkdir(dir.File("summary.csv").c_str(), 0755), 0);
  const ProcessResult result = study.Finish();
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
  EXPECT_EQ(WithoutProgress(result.err), "QuorvaneStudy: cannot replace " +
                                             dir.File("summary.csv") + ": it is a directory now\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"}) << "runs.csv not committed";
}

// Another user's file in a sticky directory cannot be replaced; that is
// known before any run. Needs root, to run the study as another user.
TEST(StudyOutputsTest, AnotherUsersFileInAStickyDirectoryIsRefusedBeforeAnyRun) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the study as another user";
  }
  ScratchDirectory dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  dir.Write("summary.csv", "root's\n");
  ScratchDirectory bin;
  ChildOptions options = Options(With({QUORVANE_STUDY_BINARY}, kEndlessStudy));
  options.argv = With(options.argv, {"--summary-csv", dir.File("summary.csv")});
  RunAsNobody(bin, &options);
  const ProcessResult study = RunProcess(options);
  EXPECT_TRUE(ExitedWith(study, 2)) << study.status << study.err;
  EXPECT_EQ(WithoutProgress(study.err),
            "QuorvaneStudy: cannot replace " + dir.File("summary.csv") +
                ": Operation not permitted (another user's file in a sticky "
                "directory) (see --help)\n");
  EXPECT_EQ(ReadFile(dir.File("summary.csv")), "root's\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"summary.csv"});
}

// A small filesystem of its own, mounted over a scratch directory; only
// root can mount one.
class SmallFilesystem {
 public:
  explicit SmallFilesystem(const std::string& options)
      : mounted_(mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {}
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  ~SmallFilesystem() {
    if (mounted_) {
      umount2(dir_.path().c_str(), MNT_DETACH);
    }
  }
  bool mounted() const { return mounted_; }
  const ScratchDirectory& dir() const { return dir_; }
  void ReadOnly() const {
    mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
  }

 private:
  ScratchDirectory dir_;
  bool mounted_;
};

// Fills the filesystem at `dir` with a file named `name` until `left` bytes
// are free.
void FillUpTo(const ScratchDirectory& dir, const std::string& name, std::size_t left) {
  struct statvfs space = {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &space), 0);
  const std::size_t free_bytes = space.f_bavail * space.f_frsize;
  ASSERT_GT(free_bytes, left);
  dir.Write(name, std::string(free_bytes - left, 'f'));
}

// A filesystem that refuses an output is a failure (1), not bad input (2),
// whether it refuses at the start or at the end; and a picture that does
// not fit is no picture. Needs root, to mount the filesystems.
TEST(StudyOutputsTest, AFilesystemThatRefusesAnOutputFailsTheStudyWithNoFile) {
  const struct {
    const char* what;
    std::string mount_options;
    void (*prepare)(const SmallFilesystem&);
    std::vector<std::string> outputs;  // names in the filesystem
    std::string message;               // after "QuorvaneStudy: ", with the filesystem's path
  } cases[] = {
      {"read-only",
       "size=200k",
       [](const SmallFilesystem& fs) { fs.ReadOnly(); },
       {"--summary-csv", "s.csv"},
       "cannot create FS/s.csv: Read-only file system"},
      {"out of inodes",
       "size=200k,nr_inodes=3",
       [](const SmallFilesystem& fs) {
         fs.dir().Write("a", "");
         fs.dir().Write("b", "");
       },
       {"--summary-csv", "s.csv"},
       "cannot create FS/s.csv: No space left on device"},
      {"full at the end",
       "size=200k",
       [](const SmallFilesystem& fs) { FillUpTo(fs.dir(), "filler", 0); },
       {"--summary-csv", "s.csv"},
       "cannot write FS/s.csv: No space left on device"},
      {"room for the summary, not the picture",
       "size=200k",
       [](const SmallFilesystem& fs) { FillUpTo(fs.dir(), "filler", 20 << 10); },
       {"--summary-csv", "s.csv", "--plot", "p.svg"},
       "cannot draw FS/p.svg: gnuplot left the picture incomplete (is the disk full?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallFilesystem fs(c.mount_options);
    if (!fs.mounted()) {
      GTEST_SKIP() << "needs root, to mount a small filesystem";
    }
    if (c.outputs.size() > 2 && !PlotsAvailable()) {
      continue;
    }
    c.prepare(fs);
    const std::set<std::string> before = fs.dir().Entries();
    ChildOptions options = Options({QUORVANE_STUDY_BINARY, "--seeds", "1-2"});
    options.argv = With(options.argv, kSmallStudy);
    for (std::size_t i = 0; i < c.outputs.size(); i += 2) {
      options.argv = With(options.argv, {c.outputs[i], fs.dir().File(c.outputs[i + 1])});
    }
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    EXPECT_EQ(WithoutProgress(study.err),
              "QuorvaneStudy: " + Replaced(c.message, "FS", fs.dir().path()) + "\n");
    EXPECT_EQ(fs.dir().Entries(), before);
  }
}

// Under the limit the population does not fit, in the worker, and a merge
// of an endless input does not fit in the study itself.
TEST(StudyOutputsTest, ExhaustedMemoryIsOneLineAndStatusOneWithNoFile) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  // A merge reads one line at a time, however large its files: garbage such
  // as /dev/zero is refused at its first line (CheckpointTest.cpp).
  const std::vector<std::string> cases[] = {
      {"--seeds", "1", "--population", "100000", "--generations", "1", "--generality", "0"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ScratchDirectory dir;
    ChildOptions options =
        Options(With(With({QUORVANE_STUDY_BINARY}, args), {"--summary-csv", dir.File("s.csv")}));
    options.limits = {{RLIMIT_AS, rlim_t{32} << 20}};
    const ProcessResult study = RunProcess(options);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    EXPECT_EQ(WithoutProgress(study.err), "QuorvaneStudy: out of memory\n");
    EXPECT_TRUE(dir.Entries().empty());
  }
}

// The plot's format is the one its name's extension asks for, in any case,
// and SVG without one; the report is a page.
TEST(StudyOutputsTest, APlotIsDrawnInTheFormatItsNameAsksFor) {
  if (!PlotsAvailable()) {
    GTEST_SKIP() << "gnuplot is not installed";
  }
  const struct {
    const char* name;
    std::string starts;
  } cases[] = {
      {"plot.PNG", "\x89PNG\r\n"},
      {"plot.pdf", "%PDF-"},
      {"plot.svg", "<?xml"},
      {"plot", "<?xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const ProcessResult study = RunProcess(
        Options(QuickStudy(dir, {"--plot", dir.File(c.name), "--report", dir.File("r.HTM")})));
    ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
    EXPECT_EQ(ReadFile(dir.File(c.name)).rfind(c.starts, 0), 0U);
    EXPECT_NE(ReadFile(dir.File("r.HTM")).find("<svg"), std::string::npos) << "the page's own SVG";
  }
}

// --plot-size and --font-size reach the plot's file; the report's copy of
// the plot keeps the screen's size and font.
TEST(StudyOutputsTest, APrintSizeAndFontSizeReachThePlotButNotThePage) {
  if (!PlotsAvailable()) {
    GTEST_SKIP() << "gnuplot is not installed";
  }
  ScratchDirectory dir;
  const ProcessResult study = RunProcess(
      Options(QuickStudy(dir, {"--plot", dir.File("plot.pdf"), "--plot-size", "3.5x2.5in",
                               "--font-size", "8", "--report", dir.File("r.html")})));
  ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
  EXPECT_NE(ReadFile(dir.File("plot.pdf")).find("/MediaBox [ 0 0 252 180 ]"), std::string::npos);
  const std::string page = ReadFile(dir.File("r.html"));
  EXPECT_NE(page.find("viewBox=\"0 0 900 1320\""), std::string::npos);
  EXPECT_EQ(page.find("width=\"3.5in\""), std::string::npos);
  EXPECT_NE(page.find("font-size=\"11.00\""), std::string::npos);
}

// The best program's graph is drawn by dot in the format its name's
// extension asks for, in any case, and is its DOT text for .dot, .gv or no
// extension.
TEST(StudyOutputsTest, AGraphIsDrawnByDotInTheFormatItsNameAsksFor) {
  if (FindInPath("dot").empty()) {
    GTEST_SKIP() << "dot is not installed";
  }
  const std::string text = "// The best final program of the study: seed ";
  const struct {
    const char* name;
    std::string starts;
  } cases[] = {
      {"best.SVG", "<?xml"}, {"best.png", "\x89PNG\r\n"}, {"best.pdf", "%PDF-"},
      {"best.gv", text},     {"best.Dot", text},          {"best", text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const ProcessResult study = RunProcess(Options(QuickStudy(dir, {"--dot", dir.File(c.name)})));
    ASSERT_TRUE(ExitedWith(study, 0)) << study.status << study.err;
    const std::string graph = ReadFile(dir.File(c.name));
    EXPECT_EQ(graph.rfind(c.starts, 0), 0U) << graph.substr(0, 40);
    if (c.starts == "<?xml") {
      EXPECT_NE(graph.find("</svg>"), std::string::npos) << "a whole picture";
    }
  }
}

TEST(StudyOutputsTest, AnOutputOfAnotherExtensionIsRefusedBeforeAnyRun) {
  ScratchDirectory dir;
  const std::string plot_formats =
      "--plot draws SVG, PNG or PDF, as the name's extension says (.svg, .png or .pdf), not ";
  const std::string page = "--report writes an HTML page, to a name ending in .html or .htm, not ";
  const std::string graph =
      "--dot draws a picture for a name ending in .svg, .png or .pdf and writes the DOT text for "
      ".dot, .gv or none, not ";
  const std::string checkpoint =
      "--checkpoint keeps a plain file that it appends to, not a .gz one";
  const BadInput cases[] = {
      {With(kEndlessStudy, {"--dot", dir.File("best.csv")}), graph + "'.csv'"},
      {{"--merge", dir.File("m.csv"), "--dot", dir.File("best.jpg")}, graph + "'.jpg'"},
      {With(kEndlessStudy, {"--checkpoint", dir.File("new.csv.gz")}), checkpoint},
      {With(kEndlessStudy, {"--checkpoint", dir.File("new.csv.Gz")}), checkpoint},
      {With(kEndlessStudy, {"--plot", dir.File("plot.jpg")}), plot_formats + "'.jpg'"},
      {With(kEndlessStudy, {"--plot", dir.File("plot.svg.gz")}), plot_formats + "'.gz'"},
      {{"--merge", dir.File("m.csv"), "--plot", dir.File("m.eps")}, plot_formats + "'.eps'"},
      {With(kEndlessStudy, {"--report", dir.File("r.pdf")}), page + "'.pdf'"},
      {{"--compare", dir.File("a.csv"), "--against", dir.File("b.csv"), "--report",
        dir.File("r.PDF")},
       page + "'.pdf'"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    ExpectRefusal(Study(bad.args), bad.message);
    EXPECT_TRUE(dir.Entries().empty()) << testing::PrintToString(dir.Entries());
  }
}

}  // namespace
}  // namespace study
