// End-to-end tests of QuorvaneStudy --merge: the per-run files of a study's
// shards, read back, make what the one study makes.

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "TestSupport.h"
#include "record/TextFields.h"

namespace study {
namespace {

// Runs the study or merge with `args`, asking for the summary, the graph
// and, where gnuplot is installed, the plot in `dir` under `tag`.
Written Produce(std::vector<std::string> args, const ScratchDirectory& dir,
                const std::string& tag) {
  // The tag keeps the files of several calls apart, so one directory can hold the outputs of a
  // whole study, a merge and a union side by side.
  args = With(args, {"--summary-csv", dir.File(tag + ".csv"), "--dot", dir.File(tag + ".dot")});
  // Without gnuplot no plot is requested or read back, so the results of two calls on one machine
  // stay comparable.
  if (PlotsAvailable()) {
    args = With(args, {"--plot", dir.File(tag + ".svg")});
  }
  const ProcessResult result = Study(args);
  EXPECT_TRUE(ExitedWith(result, 0)) << result.status << result.err;
  // Whatever is left on the error stream after the progress is removed counts as a failure, so a
  // stray warning fails each test that calls Produce.
  EXPECT_EQ(WithoutProgress(result.err), "");
  Written written = {std::nullopt, ReadFile(dir.File(tag + ".csv")),
                     ReadFile(dir.File(tag + ".dot")), std::nullopt, result.out};
  if (PlotsAvailable()) {
    written.plot = ReadFile(dir.File(tag + ".svg"));
  }
  return written;
}

// The same twelve seeds are run in three ways: in order as one study, as three shards that are
// merged, and as one study that lists the seeds in the shards' order. The merge is compared in
// full with the last, which has its order of runs, and by summary and graph with the first, whose
// order differs.
TEST(StudyMergeTest, TwelveSeedsRunAsThreeShardsMergeIntoWhatOneStudyWrites) {
  ScratchDirectory dir;
  const Written whole =
      Produce(With(kSmallStudy, {"--seeds", "1-12", "--jobs", "3"}), dir, "whole");
  std::vector<std::string> merge = {"--merge"};
  // The shards are neither contiguous nor of one size: seed 10 sits with 1 to 3, and the last
  // shard skips it. The merge therefore reads the runs as 1, 2, 3, 10, 4 and so on.
  for (const char* shard : {"1-3,10", "4-7", "8,9,11,12"}) {
    const std::string file = dir.File(std::string("shard-") + shard + ".csv");
    ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", shard, "--runs-csv", file})), 0));
    merge.push_back(file);
  }
  const Written merged = Produce(merge, dir, "merged");
  ExpectSameWritten(merged,
                    Produce(With(kSmallStudy, {"--seeds", "1-3,10,4-7,8,9,11,12"}), dir, "union"));
  EXPECT_EQ(merged.summary, whole.summary) << "the summary depends on the set of runs only";
  EXPECT_EQ(merged.dot, whole.dot);
  // The equality covers the effort's intervals, which a study of 12 runs
  // at this size has by its last generation.
  const std::vector<std::string> rows = LinesOf(*merged.summary);
  const std::vector<std::string> columns = Split(rows[0], ',');
  const std::vector<std::string> last = Split(rows.back(), ',');
  // The columns are looked up by name in the header, so their position may change. The assertion
  // on the lookup has to come before the index is used, because a missing column would point past
  // the end of the row.
  for (const char* column :
       {"effort_low", "effort_high", "effort_general_low", "effort_general_high"}) {
    const auto at = std::find(columns.begin(), columns.end(), column);
    ASSERT_NE(at, columns.end()) << column;
    EXPECT_NE(last[static_cast<std::size_t>(at - columns.begin())], "") << column;
  }
  EXPECT_EQ(LinesOf(merged.out)[0],
            "Merge of 12 runs from 3 files, population 60, generations 5, generality 100.");
}

TEST(StudyMergeTest, AMergeOfOneFileIsTheStudyThatWroteIt) {
  ScratchDirectory dir;
  // One study writes both the per-run file and the outputs that serve as the expectation, so the
  // merge reads exactly the runs it is compared with. The seeds start at 30, which shows that a
  // file need not begin with seed 1.
  const Written studied = Produce(
      With(kSmallStudy, {"--seeds", "30-33", "--runs-csv", dir.File("runs.csv")}), dir, "study");
  ExpectSameWritten(Produce({"--merge", dir.File("runs.csv")}, dir, "merge"), studied);
}

// The text gzip itself decompresses `file` to.
std::string Gunzipped(const std::string& file) {
  // The system's gzip does the decompressing, so a mistake shared by the program's own writer and
  // reader cannot hide. With -dc the text goes to standard output and the file stays as it is.
  const ProcessResult result = RunProcess(Options({"/bin/gzip", "-dc", file}));
  EXPECT_TRUE(ExitedWith(result, 0)) << result.err;
  return result.out;
}

// A table named ".gz", in any case, is written gzip-compressed, the checkpoint stays
// plain, and every reader knows a compressed per-run file by its content,
// whatever its name.
TEST(StudyMergeTest, TablesNamedGzAreWrittenCompressedAndReadByTheirContent) {
  ScratchDirectory dir;
  // Runs of 20 generations, as a study's are: a file of short ones has too
  // few rows for gzip to find their repetitions.
  const std::vector<std::string> study = {"--seeds",       "1-12", "--population", "60",
                                          "--generations", "20",   "--generality", "100"};
  ASSERT_TRUE(ExitedWith(Study(With(study, {"--runs-csv", dir.File("plain.csv"), "--summary-csv",
                                            dir.File("plain-summary.csv")})),
                         0));
  // The output name already exists, with other content and an unusual mode. Neither the common
  // default 0644 nor the 0600 of a temporary file equals 0604, so the check further down passes
  // only if the old file's mode was carried over.
  const std::string runs = dir.Write("runs.csv.gz", "an older file");
  ASSERT_EQ(chmod(runs.c_str(), 0604), 0);
  // The same study as above, now with compressed tables. The summary's name ends in upper case .GZ
  // to cover the "in any case" part, and the checkpoint's name has no such ending.
  const ProcessResult compressed =
      Study(With(study, {"--runs-csv", runs, "--summary-csv", dir.File("summary.csv.GZ"),
                         "--checkpoint", dir.File("checkpoint.csv")}));
  ASSERT_TRUE(ExitedWith(compressed, 0)) << compressed.err;
  const std::string plain = ReadFile(dir.File("plain.csv"));
  EXPECT_EQ(Gunzipped(runs), plain);
  EXPECT_EQ(Gunzipped(dir.File("summary.csv.GZ")), ReadFile(dir.File("plain-summary.csv")));
  // Multiplying the compressed size avoids the rounding of a division: a plain file of 60000 bytes
  // allows at most 10000 compressed.
  EXPECT_LE(6 * ReadFile(runs).size(), plain.size()) << "at least 6 times smaller";
  // rfind with position 0 tests for a prefix. A compressed file would start with gzip's own magic
  // bytes instead of the header's first column.
  EXPECT_EQ(ReadFile(dir.File("checkpoint.csv")).rfind("seed,", 0), 0U);
  struct stat status = {};
  ASSERT_EQ(stat(runs.c_str(), &status), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(status.st_mode & 07777, 0604U) << "the mode of the file it replaced";

  const Written merged = Produce({"--merge", dir.File("plain.csv")}, dir, "merged");
  // Together with runs, these two files cross name and content: compressed under .gz, compressed
  // under .csv, and plain under .gz. All three must merge to the result of the plain file, which
  // holds only if the reader looks at the content.
  const std::string misnamed = dir.Write("misnamed.csv", ReadFile(runs));
  const std::string plain_gz = dir.Write("plain.gz", plain);
  for (const std::string& file : {runs, misnamed, plain_gz}) {
    SCOPED_TRACE(file);
    ExpectSameWritten(Produce({"--merge", file}, dir, "again"), merged);
  }
  // Both sides hold the same runs, one compressed and one plain, so the comparison has to read the
  // two forms within one command.
  const ProcessResult compared = Study({"--compare", runs, "--against", dir.File("plain.csv")});
  EXPECT_TRUE(ExitedWith(compared, 0)) << compared.err;

  // The first 100 bytes keep the start of the stream, so the file is still recognised as gzip but
  // ends too early. The test pins the file name at the start of the message and the reason at its
  // end, and leaves the line number between them open.
  const std::string cut = dir.Write("cut.csv.gz", ReadFile(runs).substr(0, 100));
  const ProcessResult merged_cut = Study({"--merge", cut});
  EXPECT_TRUE(ExitedWith(merged_cut, 2));
  EXPECT_EQ(merged_cut.err.rfind("QuorvaneStudy: " + cut + ":", 0), 0U) << merged_cut.err;
  EXPECT_NE(merged_cut.err.find(": the gzip stream is cut short\n"), std::string::npos)
      << merged_cut.err;
  // The checkpoint is given under a plain .csv name, so its content is what gets it refused. It
  // was written as a copy of runs, which is why comparing the two afterwards shows whether it was
  // touched.
  const ProcessResult resumed = Study(With(study, {"--checkpoint", misnamed}));
  EXPECT_TRUE(ExitedWith(resumed, 2));
  EXPECT_EQ(resumed.err,
            "QuorvaneStudy: " + misnamed + ":1: gzip-compressed, which a checkpoint never is\n");
  EXPECT_EQ(ReadFile(misnamed), ReadFile(runs)) << "a refused checkpoint is left as it was";
}

// A merge that must fail: a label for the trace, the input files by name, and the complete message
// expected.
struct BadMerge {
  const char* what;
  std::vector<std::string> files;  // the names of the files below
  std::string message;             // after "QuorvaneStudy: "
};

// Every refusal is one line naming the file and line, and writes nothing.
TEST(StudyMergeTest, AMergeRefusesFilesThatDoNotMakeOneStudy) {
  // The inputs have a directory of their own, apart from the outputs, so that "nothing was
  // written" can be checked as an empty output directory.
  ScratchDirectory inputs;
  ASSERT_TRUE(
      ExitedWith(Study(With(kSmallStudy, {"--seeds", "1-2", "--runs-csv", inputs.File("a.csv"),
                                          "--summary-csv", inputs.File("summary.csv")})),
                 0));
  // This study differs from the first in its population alone, apart from the seed, so the refusal
  // can name just that setting.
  ASSERT_TRUE(
      ExitedWith(Study({"--seeds", "3", "--population", "50", "--generations", "5", "--generality",
                        "100", "--runs-csv", inputs.File("other-population.csv")}),
                 0));
  const std::string a = ReadFile(inputs.File("a.csv"));
  const std::vector<std::string> lines = LinesOf(a);
  // Seed 1's last row holds its tree, line 7 of the file.
  const std::string tree = Split(lines[6], ',')[Column(Split(lines[0], ','), "tree")];
  inputs.Write("truncated.csv", a.substr(0, a.size() - 20));
  inputs.Write("short.csv", a.substr(0, a.find("\n2,3,") + 1));
  // One more word after a complete tree makes the field more than one tree.
  inputs.Write("broken-tree.csv", Replaced(a, "," + tree + ",", "," + tree + " SR,"));
  // The pattern spans population, generations and generality, so the replacement hits the
  // population field and not some other 60.
  inputs.Write("malformed.csv", Replaced(a, ",60,5,100,", ",6x,5,100,"));
  inputs.Write("unknown-column.csv", WithoutColumn(Replaced(a, ",tree,", ",foo,"), "format"));
  inputs.Write("tree-twice.csv", Replaced(a, "\n", ",tree\n"));
  const std::string at = inputs.path() + "/";
  const BadMerge cases[] = {
      {"another population",
       {"a.csv", "other-population.csv"},
       at + "other-population.csv:2: population 50, not 60 as in " + at + "a.csv"},
      {"a repeated seed",
       {"a.csv", "a.csv"},
       at + "a.csv:2: seed 1 again, first at " + at + "a.csv:2"},
      {"a file cut in a line",
       {"truncated.csv"},
       at + "truncated.csv:13: the line is cut short: it has no end of line"},
      {"a file cut between lines",
       {"short.csv"},
       at + "short.csv:10: seed 2 stops at generation 2 of 5"},
      {"a broken tree",
       {"broken-tree.csv"},
       at + "broken-tree.csv:7: the tree '" + tree + " SR' is not one whole tree"},
      {"another CSV",
       {"summary.csv"},
       at + "summary.csv:1: not a per-run file: its first line is not the header a study writes"},
      {"a malformed number",
       {"malformed.csv"},
       at + "malformed.csv:2: malformed population '6x': not a whole number from 1 to 100000"},
      {"an unknown column",
       {"unknown-column.csv"},
       at + "unknown-column.csv:1: unknown column 'foo'"},
      {"a column twice", {"tree-twice.csv"}, at + "tree-twice.csv:1: twice the column 'tree'"},
      {"a missing file",
       {"missing.csv"},
       "cannot read " + at + "missing.csv: No such file or directory"},
  };
  // All the cases share this directory, which has to be empty after each of them.
  ScratchDirectory out;
  for (const BadMerge& bad : cases) {
    SCOPED_TRACE(bad.what);
    std::vector<std::string> args = {"--merge"};
    for (const std::string& file : bad.files) {
      args.push_back(inputs.File(file));
    }
    // Two outputs are requested each time, so a merge that created a file before it had checked
    // its inputs would leave it behind.
    const ProcessResult merge = Study(
        With(args, {"--summary-csv", out.File("summary.csv"), "--dot", out.File("best.dot")}));
    EXPECT_TRUE(ExitedWith(merge, 2)) << merge.status;
    EXPECT_EQ(merge.err, "QuorvaneStudy: " + bad.message + "\n");
    EXPECT_EQ(merge.out, "");
    EXPECT_TRUE(out.Entries().empty()) << testing::PrintToString(out.Entries());
  }
}

// The algorithm rows come from the per-run files alone, in any order of the
// files, as do the tables that end in them.
// A study's per-run file cut after a whole run, or with a whole run taken
// out of its middle, holds runs that are each whole and checked, but not
// every run it was written with: a merge refuses it.
TEST(StudyMergeTest, APerRunFileThatLostWholeRunsIsRefused) {
  ScratchDirectory dir;
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "1-3", "--runs-csv", dir.File("runs.csv")})), 0));
  const std::vector<std::string> lines = LinesOf(ReadFile(dir.File("runs.csv")));
  // The rows of a run are generations 0 to 5, so 6 rows. Three runs and a header make 19 lines,
  // which the assertion confirms before the file is cut by index.
  const std::size_t run = kSmallGenerations + 1;
  ASSERT_EQ(lines.size(), 1 + 3 * run);
  std::string cut;
  std::string without_second;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first file keeps indexes 0 to 12, the header with runs 1 and 2. The second keeps 0 to 6
    // and 13 to 18, the header with runs 1 and 3. Both end after a whole run.
    cut += i <= 2 * run ? lines[i] + "\n" : "";
    without_second += i == 0 || i <= run || i > 2 * run ? lines[i] + "\n" : "";
  }
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"cut.csv", cut}, {"taken-out.csv", without_second}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write(c.name, c.text);
    const ProcessResult merged = Study({"--merge", file});
    EXPECT_TRUE(ExitedWith(merged, 2)) << merged.status;
    // Both files have 13 lines, 2 * 6 + 1, so both are refused at their last line. Only there can
    // the reader know that the third run is not coming.
    EXPECT_EQ(merged.err, "QuorvaneStudy: " + file + ":" + std::to_string(2 * run + 1) +
                              ": the file holds 2 of the 3 runs it was written with: it was cut "
                              "short, or runs were taken out\n");
    EXPECT_EQ(merged.out, "");
  }
  // The uncut file must still merge, which shows that the refusals come from the missing runs and
  // not from the way the file was written.
  const ProcessResult whole = Study({"--merge", dir.File("runs.csv")});
  EXPECT_TRUE(ExitedWith(whole, 0)) << whole.err;
}

TEST(StudyMergeTest, AMergeGivesTheAlgorithmRowsOfTheStudy) {
  ScratchDirectory dir;
  const ProcessResult whole =
      Study(With(kSimplifiedStudy,
                 {"--seeds", "1-10", "--jobs", "3", "--algorithms-csv", dir.File("whole.csv")}));
  ASSERT_TRUE(ExitedWith(whole, 0)) << whole.status << whole.err;
  std::vector<std::string> merge = {"--merge"};
  // The shards are given out of seed order, 7 to 10 first, while the study ran 1 to 10. The
  // algorithm rows must come out the same byte for byte.
  for (const char* shard : {"7-10", "1-3", "4-6"}) {
    const std::string file = dir.File(std::string("shard-") + shard + ".csv");
    ASSERT_TRUE(
        ExitedWith(Study(With(kSimplifiedStudy, {"--seeds", shard, "--runs-csv", file})), 0));
    merge.push_back(file);
  }
  const ProcessResult merged = Study(With(merge, {"--algorithms-csv", dir.File("merged.csv")}));
  ASSERT_TRUE(ExitedWith(merged, 0)) << merged.status << merged.err;
  const std::string rows = ReadFile(dir.File("whole.csv"));
  EXPECT_EQ(ReadFile(dir.File("merged.csv")), rows);
  // The first line says whether a study or a merge was run, so it differs by design and is left
  // out.
  EXPECT_EQ(WithoutFirstLine(merged.out), WithoutFirstLine(whole.out));
  const std::vector<std::string> lines = LinesOf(rows);
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[0].rfind("algorithm,runs,size,general_2,", 0), 0U) << lines[0];
  int runs = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The second column counts the runs of one algorithm. Added up over all rows it must give back
    // the 10 seeds, so no run is lost or counted twice in the total.
    runs += std::stoi(Split(lines[i], ',')[1]);
  }
  EXPECT_EQ(runs, 10);
  // The number is right-aligned under the nine letters of "algorithm", so eight spaces and a 1
  // mark the table's first row.
  const std::string first_row = "\n        1  ";
  EXPECT_NE(whole.out.find("\nalgorithm  runs  size  general_2"), std::string::npos) << whole.out;
  // A missing row would give npos, the largest value there is, and so fail the comparison as well.
  EXPECT_LT(whole.out.find(first_row), whole.out.find("Minimum computational effort"))
      << "the algorithms are the last table, before the closing lines";
}

TEST(StudyMergeTest, AMergeOfFilesWithoutSimplifiedProgramsHasNoAlgorithmsToWrite) {
  ScratchDirectory inputs;
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "1", "--runs-csv", inputs.File("a.csv")})), 0));
  // The two files hold different seeds, so their mix is refused for the simplified programs and
  // not for a repeated seed.
  ASSERT_TRUE(ExitedWith(
      Study(With(kSimplifiedStudy, {"--seeds", "2", "--runs-csv", inputs.File("b.csv")})), 0));
  ScratchDirectory out;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--merge", inputs.File("a.csv"), "--algorithms-csv", out.File("algorithms.csv")},
       "--algorithms-csv needs simplified programs, and the files hold none"},
      {{"--merge", inputs.File("a.csv"), inputs.File("b.csv"), "--summary-csv",
        out.File("summary.csv")},
       inputs.File("b.csv") + ":2: simplified programs, not none as in " + inputs.File("a.csv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessResult merge = Study(c.args);
    EXPECT_TRUE(ExitedWith(merge, 2)) << merge.status;
    EXPECT_EQ(merge.err, "QuorvaneStudy: " + c.message + "\n");
    EXPECT_EQ(merge.out, "");
    EXPECT_TRUE(out.Entries().empty()) << testing::PrintToString(out.Entries());
  }
}

// Each file holds one run; with a descriptor kept per file the merge would
// run out of them long before the last.
TEST(StudyMergeTest, AMergeOfManyFilesKeepsNoDescriptorPerFile) {
  // The count must stay above the descriptor limit set below, or the test would prove nothing.
  constexpr int kFiles = 40;
  ScratchDirectory dir;
  ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", "1-" + std::to_string(kFiles),
                                                  "--runs-csv", dir.File("all.csv")})),
                         0));
  // Each run's rows stand alone, as a checkpoint's do, without the mark of
  // the file of all the runs.
  const std::vector<std::string> lines = LinesOf(WithoutFileMark(ReadFile(dir.File("all.csv"))));
  // The command line starts with the binary because RunProcess is called directly here, which is
  // what allows a limit to be set on the child.
  std::vector<std::string> args = {QUORVANE_STUDY_BINARY, "--merge"};
  for (int run = 0; run < kFiles; ++run) {
    std::string text = lines[0] + "\n";
    // The bound is inclusive, since generation 0 is a row too. Run 2 starts at index 1 + 2 * 6 + 0
    // = 13, after the header and the 12 rows of runs 0 and 1.
    for (int g = 0; g <= kSmallGenerations; ++g) {
      text += lines[1 + static_cast<std::size_t>(run * (kSmallGenerations + 1) + g)] + "\n";
    }
    args.push_back(dir.Write("run-" + std::to_string(run) + ".csv", text));
  }
  ChildOptions options = Options(With(args, {"--summary-csv", dir.File("merged.csv")}));
  // Standard input, output and error count towards the 20, so 40 files held open together could
  // not fit. The merge has to close a file before it has gone far down the list.
  options.limits = {{RLIMIT_NOFILE, 20}};
  const ProcessResult merge = RunProcess(options);
  EXPECT_TRUE(ExitedWith(merge, 0)) << merge.status << merge.err;
  EXPECT_EQ(LinesOf(merge.out)[0],
            "Merge of 40 runs from 40 files, population 60, generations 5, generality 100.");
}

}  // namespace
}  // namespace study
