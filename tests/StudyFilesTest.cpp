/*
 * Checks how a parsed study command line becomes files: which output names collide with each other
 * or with an input, which outputs were asked for, which of them need the runs, and how opening
 * fails. Parse turns words into StudyOptions the way the program does, and the tests hand the
 * result to CheckAliases, RequestedOutputs, OutputsNeedRuns or OpenStudyFiles. The option table
 * behind OptionRows drives one test, so a new output row is covered as soon as it is added. Tests
 * that touch the disk work in a ScratchDirectory of their own.
 */
#include "app/StudyFiles.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ProcessSupport.h"
#include "app/StudyOptions.h"

namespace study {
namespace {

bool Parse(std::vector<std::string> args, StudyOptions* options) {
  args.insert(args.begin(), "QuorvaneStudy");
  // The pointers are taken after the insert, because inserting moves the strings. The argument
  // count below is args.size(), so it includes the program name.
  std::vector<char*> argv = Pointers(args);
  StatusOr<StudyOptions> parsed = ParseStudyOptions(static_cast<int>(args.size()), argv.data());
  if (!parsed.ok()) {
    ADD_FAILURE() << parsed.status().Message();
    return false;
  }
  *options = *std::move(parsed);
  return true;
}

// One command line and the exact message CheckAliases gives for it.
struct Alias {
  std::vector<std::string> args;
  std::string message;  // empty: no alias
};

// In the scratch directory, made the working directory: a.csv and m.csv
// exist, with a hard link and a symbolic link to each; new.csv does not,
// and `dangling` points at it.
TEST(StudyFilesTest, OutputsThatNameOneFileUnderAnySpellingAreRefused) {
  ScratchDirectory dir;
  // The relative names in the cases resolve here, which lets "a.csv", "./a.csv" and the full path
  // from dir.File meet as one file.
  const ScopedWorkingDirectory cwd(dir.path());
  dir.Write("a.csv", "a\n");
  dir.Write("m.csv", "m\n");
  ASSERT_EQ(link("a.csv", "hard-a.csv"), 0);
  ASSERT_EQ(symlink("a.csv", "soft-a.csv"), 0);
  ASSERT_EQ(symlink("m.csv", "soft-m.csv"), 0);
  // Nothing exists behind this link, so a collision with new.csv has to be found without an
  // existing file to identify.
  ASSERT_EQ(symlink("new.csv", "dangling"), 0);
  const std::string same = " name the same file";
  // Two outputs are named in a fixed order, not in the order given: --plot before --summary-csv
  // still reports "--summary-csv and --plot". An output that meets an input has its own wording,
  // and --checkpoint counts as an input there. The two cases with an empty message use files that
  // are really different, so they must pass.
  const Alias cases[] = {
      {{"--runs-csv", "a.csv", "--summary-csv", "./a.csv"}, "--runs-csv and --summary-csv" + same},
      {{"--runs-csv", "a.csv", "--dot", dir.File("a.csv")}, "--runs-csv and --dot" + same},
      {{"--plot", "soft-a.csv", "--dot", "a.csv"}, "--plot and --dot" + same},
      {{"--plot", "hard-a.csv", "--summary-csv", "a.csv"}, "--summary-csv and --plot" + same},
      {{"--runs-csv", "new.csv", "--plot", "./new.csv"}, "--runs-csv and --plot" + same},
      {{"--runs-csv", "dangling", "--dot", "new.csv"}, "--runs-csv and --dot" + same},
      {{"--merge", "m.csv", "--summary-csv", "./m.csv"},
       "--summary-csv names a file that --merge reads"},
      {{"--merge", "a.csv", dir.File("m.csv"), "--dot", "soft-m.csv"},
       "--dot names a file that --merge reads"},
      {{"--merge", "hard-a.csv", "--plot", dir.File("a.csv")},
       "--plot names a file that --merge reads"},
      {{"--runs-csv", "a.csv", "--summary-csv", "new.csv", "--dot", "other.dot"}, ""},
      {{"--merge", "a.csv", "--summary-csv", "m.csv"}, ""},
      {{"--compare", "m.csv", "--against", "a.csv", "--summary-csv", "soft-a.csv"},
       "--summary-csv names a file that --against reads"},
      {{"--plot", "./m.csv", "--compare", "m.csv", "--against", "a.csv"},
       "--plot names a file that --compare reads"},
      {{"--plot", "soft-a.csv", "--report", "a.csv"}, "--plot and --report" + same},
      {{"--simplify", "--algorithms-csv", "new.csv", "--report", "dangling"},
       "--algorithms-csv and --report" + same},
      {{"--merge", "m.csv", "--report", "soft-m.csv"}, "--report names a file that --merge reads"},
      {{"--report", "hard-a.csv", "--compare", "m.csv", "--against", "a.csv"},
       "--report names a file that --against reads"},
      {{"--checkpoint", "a.csv", "--runs-csv", "soft-a.csv"},
       "--runs-csv names a file that --checkpoint reads"},
  };
  for (const Alias& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    StudyOptions options;
    // Parsing accepts colliding names; the refusal has to come from CheckAliases alone.
    ASSERT_TRUE(Parse(c.args, &options));
    const Status status = CheckAliases(options);
    EXPECT_EQ(status.ExitStatus(), c.message.empty() ? 0 : kExitBadInput);
    EXPECT_EQ(status.Message(), c.message);
  }
}

// Each output row given alone, then all of them at once, in the rows' order.
TEST(StudyFilesTest, EveryOutputOptionIsRequestedUnderItsName) {
  // --algorithms-csv is refused without --simplify, so --simplify leads both this list and the
  // single-option lines in the loop.
  std::vector<std::string> all = {"--simplify"};
  std::vector<std::pair<std::string, std::string>> expected;
  for (const OptionRow& row : OptionRows()) {
    if (row.file != FileRole::kOutput) {
      continue;
    }
    const std::string option = std::string("--") + row.name;
    // The file name is built from the row's own name, as in plot.out for --plot, so an option that
    // reported another option's file would be noticed.
    const std::string file = std::string(row.name) + ".out";
    SCOPED_TRACE(option);
    // An output row must hold a FileValue with its pending member set; std::get throws if the row
    // holds another kind of value.
    EXPECT_NE(std::get<FileValue>(row.value).pending, nullptr);
    StudyOptions options;
    ASSERT_TRUE(Parse({"--simplify", option, file}, &options));
    EXPECT_EQ(RequestedOutputs(options),
              (std::vector<std::pair<std::string, std::string>>{{option, file}}));
    all.insert(all.end(), {option, file});
    expected.emplace_back(option, file);
  }
  StudyOptions options;
  ASSERT_TRUE(Parse(all, &options));
  EXPECT_EQ(RequestedOutputs(options), expected);
  // The loop takes its rows from the table, so it would also pass if a row lost its output role.
  // The fixed count catches that.
  EXPECT_EQ(expected.size(), 6U) << "runs, summary, plot, dot, algorithms and report";
}

// Of the files a study may be given, the per-run file and the checkpoint
// are the ones that do not need a single run.
TEST(StudyFilesTest, OnlyOutputsMadeFromRunsNeedRuns) {
  EXPECT_EQ(FilesWithoutRuns(), "--runs-csv and --checkpoint");
  // One output made from the runs is enough: --runs-csv alone needs none, but adding --summary-csv
  // turns the answer to true.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, false},
      {{"--runs-csv", "r.csv", "--checkpoint", "c.csv"}, false},
      {{"--runs-csv", "r.csv", "--summary-csv", "s.csv"}, true},
      {{"--dot", "d.dot"}, true},
      {{"--simplify", "--algorithms-csv", "a.csv"}, true},
      {{"--report", "r.html"}, true},
      {{"--plot", "p.svg"}, true},
  };
  for (const auto& [args, needs] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    StudyOptions options;
    ASSERT_TRUE(Parse(args, &options));
    EXPECT_EQ(OutputsNeedRuns(options), needs);
  }
}

// The first name could be created and the second cannot, since the directory "no" is missing. The
// failure must leave no trace of the first: its stream stays null and the directory stays empty.
TEST(StudyFilesTest, OpeningRefusesBadNamesAsBadInputAndCreatesNothing) {
  ScratchDirectory dir;
  StudyOptions options;
  ASSERT_TRUE(
      Parse({"--runs-csv", dir.File("runs.csv"), "--summary-csv", dir.File("no/s.csv")}, &options));
  StudyFiles files;
  const Status opened = OpenStudyFiles(options, &files);
  EXPECT_EQ(opened.ExitStatus(), kExitBadInput);
  EXPECT_EQ(opened.Message(),
            "cannot create " + dir.File("no/s.csv") + ": No such file or directory (see --help)");
  EXPECT_EQ(files.runs, nullptr);
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace study
