// End-to-end tests of the built QuorvaneStudy's checkpoints, shards and
// streamed merges: an interrupted or grown study, resumed, writes what one
// uninterrupted study writes.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "TestSupport.h"

namespace {

constexpr std::size_t kRowsPerRun = 6;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<std::string> Outputs(const ScratchDirectory& dir, const std::string& tag) {
  return {"--runs-csv",    dir.File(tag + "-runs.csv"),
          "--summary-csv", dir.File(tag + "-summary.csv"),
          "--dot",         dir.File(tag + ".dot")};
}

// What the study of `result` wrote to Outputs(dir, tag).
Written Read(const ScratchDirectory& dir, const std::string& tag, const ProcessResult& result) {
  return {ReadFile(dir.File(tag + "-runs.csv")), ReadFile(dir.File(tag + "-summary.csv")),
          ReadFile(dir.File(tag + ".dot")), std::nullopt, result.out};
}

// The study of seeds 1 to 12 at the small settings, made once.
class CheckpointTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDirectory;
    const ProcessResult result = Study(With(
        kSmallStudy,
        With({"--seeds", "1-12", "--jobs", "3", "--checkpoint", dir_->File("whole.checkpoint")},
             Outputs(*dir_, "whole"))));
    ASSERT_TRUE(ExitedWith(result, 0)) << result.err;
    whole_ = new Written(Read(*dir_, "whole", result));
  }
  static void TearDownTestSuite() {
    delete whole_;
    delete dir_;
  }

  // Runs the study of seeds `seeds` with the checkpoint `checkpoint` and
  // the outputs tagged `tag` in `dir`.
  static ProcessResult Resume(const ScratchDirectory& dir, const std::string& checkpoint,
                              const std::string& tag, const std::string& seeds = "1-12") {
    return Study(With(
        kSmallStudy,
        With({"--seeds", seeds, "--jobs", "2", "--checkpoint", checkpoint}, Outputs(dir, tag))));
  }

  static ScratchDirectory* dir_;
  static Written* whole_;
};

ScratchDirectory* CheckpointTest::dir_ = nullptr;
Written* CheckpointTest::whole_ = nullptr;

// The checkpoint's rows, in the order the runs finished, are the per-run
// file's rows: the same lines, in another order.
TEST_F(CheckpointTest, ACheckpointHoldsTheRowsOfThePerRunFile) {
  std::vector<std::string> kept;
  // But for the mark of the per-run file's runs, which the checkpoint, that
  // grows, leaves empty.
  const std::vector<std::string> runs = LinesOf(WithoutFileMark(*whole_->runs));
  kept = LinesOf(WithoutFileMark(ReadFile(dir_->File("whole.checkpoint"))));
  EXPECT_EQ(std::multiset<std::string>(kept.begin(), kept.end()),
            std::multiset<std::string>(runs.begin(), runs.end()));
  EXPECT_EQ(FirstLine(whole_->out),
            "Study of 12 runs (seeds 1-12), population 60, generations 5, generality 100, jobs 3, "
            "0 from the checkpoint.");
}

// A parent killed while it writes leaves the checkpoint cut anywhere: in
// its header, in a row, between the rows of a run, between runs, or not at
// all. Each is resumed into the same files.
TEST_F(CheckpointTest, ACheckpointCutAnywhereResumesIntoTheUninterruptedStudy) {
  const std::string full = ReadFile(dir_->File("whole.checkpoint"));
  const std::size_t header = full.find('\n') + 1;
  std::vector<std::size_t> run_ends;
  for (std::size_t at = header, lines = 0; at < full.size(); at = full.find('\n', at) + 1) {
    if (++lines % kRowsPerRun == 0) {
      run_ends.push_back(full.find('\n', at) + 1);
    }
  }
  ASSERT_EQ(run_ends.size(), 12U);
  const struct {
    const char* what;
    std::size_t length;
    std::size_t resumed;
  } cuts[] = {
      {"nothing written", 0, 0},
      {"in the header", header / 2, 0},
      {"after the header", header, 0},
      {"in a row of the first run", header + 30, 0},
      {"between the rows of the third run", full.find('\n', run_ends[1] + 1) + 1, 2},
      {"after the fifth run", run_ends[4], 5},
      {"in the last row", full.size() - 3, 11},
      {"not at all", full.size(), 12},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.what);
    ScratchDirectory dir;
    const std::string checkpoint = dir.Write("cut.checkpoint", full.substr(0, cut.length));
    const ProcessResult result = Resume(dir, checkpoint, "resumed");
    ASSERT_TRUE(ExitedWith(result, 0)) << result.err;
    ExpectSameWritten(Read(dir, "resumed", result), *whole_);
    EXPECT_NE(
        FirstLine(result.out).find(", " + std::to_string(cut.resumed) + " from the checkpoint."),
        std::string::npos)
        << FirstLine(result.out);
    // The resumed checkpoint is whole again: a merge reads it as the study.
    const ProcessResult merged =
        Study({"--merge", checkpoint, "--summary-csv", dir.File("merged.csv")});
    EXPECT_TRUE(ExitedWith(merged, 0)) << merged.err;
    EXPECT_EQ(ReadFile(dir.File("merged.csv")), *whole_->summary);
  }
}

TEST_F(CheckpointTest, AStudyGrowsWithoutRunningItsFirstSeedsAgain) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("grown.checkpoint");
  ASSERT_TRUE(ExitedWith(Resume(dir, checkpoint, "first", "1-5"), 0));
  const ProcessResult grown = Resume(dir, checkpoint, "grown");
  ASSERT_TRUE(ExitedWith(grown, 0)) << grown.err;
  ExpectSameWritten(Read(dir, "grown", grown), *whole_);
  EXPECT_EQ(FirstLine(grown.out),
            "Study of 12 runs (seeds 1-12), population 60, generations 5, generality 100, jobs 2, "
            "5 from the checkpoint.");
}

// Started often enough to be caught mid-study: each run takes a while, one
// at a time. Whatever the moment of the signal, the checkpoint keeps only
// whole runs and the resumed study writes the uninterrupted one's files.
TEST_F(CheckpointTest, AStudyStoppedOrKilledMidwayResumesIntoTheUninterruptedStudy) {
  for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ScratchDirectory dir;
    const std::string checkpoint = dir.File("stopped.checkpoint");
    ChildOptions options;
    options.argv =
        With({QUORVANE_STUDY_BINARY},
             With(kSmallStudy, With({"--seeds", "1-12", "--jobs", "1", "--checkpoint", checkpoint},
                                    Outputs(dir, "stopped"))));
    Child study(options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (LinesOf(ReadFile(checkpoint)).size() < 1 + kRowsPerRun &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (signal == SIGKILL && IsRunning(study.pid())) {
      const ProcessResult second = Resume(dir, checkpoint, "second");
      EXPECT_TRUE(ExitedWith(second, 2) || ExitedWith(second, 0)) << second.status;
      if (ExitedWith(second, 2)) {
        EXPECT_EQ(second.err,
                  "QuorvaneStudy: the checkpoint " + checkpoint + " is in use by another study\n");
      }
    }
    ASSERT_EQ(kill(study.pid(), signal), 0);
    const ProcessResult stopped = study.Finish();
    if (!ExitedWith(stopped, 0)) {
      EXPECT_TRUE(KilledBy(stopped, signal)) << stopped.status << stopped.err;
      // Nothing but the checkpoint is written; after SIGKILL nothing is
      // left to remove the pending files, but none is committed.
      const std::set<std::string> entries = dir.Entries();
      if (signal != SIGKILL) {
        EXPECT_EQ(entries, std::set<std::string>{"stopped.checkpoint"});
      }
      for (const char* output : {"stopped-runs.csv", "stopped-summary.csv", "stopped.dot"}) {
        EXPECT_EQ(entries.count(output), 0U) << output;
      }
    }
    const ProcessResult resumed = Resume(dir, checkpoint, "resumed");
    ASSERT_TRUE(ExitedWith(resumed, 0)) << resumed.err;
    ExpectSameWritten(Read(dir, "resumed", resumed), *whole_);
  }
}

// A checkpoint saved on Windows ends its lines in CR LF: resumed, its runs
// reach the per-run file as the rows of today, with no CR left in them.
TEST_F(CheckpointTest, ACheckpointOfCrLfLinesResumesIntoThePerRunFileWithoutItsCrs) {
  ScratchDirectory dir;
  std::string windows;
  for (const std::string& line : LinesOf(ReadFile(dir_->File("whole.checkpoint")))) {
    windows += line + "\r\n";
  }
  const std::string checkpoint = dir.Write("windows.checkpoint", windows);
  const ProcessResult result = Resume(dir, checkpoint, "resumed");
  ASSERT_TRUE(ExitedWith(result, 0)) << result.err;
  EXPECT_NE(FirstLine(result.out).find(", 12 from the checkpoint."), std::string::npos)
      << FirstLine(result.out);
  const Written resumed = Read(dir, "resumed", result);
  EXPECT_EQ(resumed.runs->find('\r'), std::string::npos);
  ExpectSameWritten(resumed, *whole_);
}

// Every refusal is one line naming the file, with status 2; it changes
// nothing and writes no output.
TEST_F(CheckpointTest, ACheckpointOfAnotherStudyOrDamagedIsRefused) {
  ScratchDirectory made;
  const std::string in_order = made.File("in-order.checkpoint");
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "1-3", "--jobs", "1", "--checkpoint", in_order})), 0));
  const std::string rows = ReadFile(in_order);
  const std::vector<std::string> lines = LinesOf(rows);
  const std::string simplified = made.File("simplified.checkpoint");
  ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", "1-3", "--jobs", "1", "--simplify",
                                                  "--checkpoint", simplified})),
                         0));
  const struct {
    const char* what;
    std::string contents;
    std::vector<std::string> args;
    std::string message;  // after "QuorvaneStudy: " and the file's name
  } cases[] = {
      {"a seed outside the list",
       rows,
       {"--seeds", "1,2"},
       ":14: seed 3 is not among this study's seeds"},
      {"a seed outside the shard",
       rows,
       {"--seeds", "1-6", "--shard", "1/2"},
       ":2: seed 1 is not among this study's seeds"},
      {"another population",
       rows,
       {"--seeds", "1-3", "--population", "50"},
       ":2: population 60, not 50 as in this study"},
      {"another generality",
       rows,
       {"--seeds", "1-3", "--generality", "0"},
       ":2: generality 100, not 0 as in this study"},
      {"a damaged row",
       Replaced(rows, "\n1,2,", "\n1,x,"),
       {"--seeds", "1-3"},
       ":4: generation 'x' where seed 1 has generation 2 next"},
      {"a seed twice",
       rows + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + lines[4] + "\n" + lines[5] +
           "\n" + lines[6] + "\n",
       {"--seeds", "1-3"},
       ":20: seed 1 again, first at FILE:2"},
      {"simplified programs, resumed without",
       ReadFile(simplified),
       {"--seeds", "1-3"},
       ":2: simplified programs, not none as in this study"},
      {"no simplified programs, resumed with them",
       rows,
       {"--seeds", "1-3", "--simplify"},
       ":2: no simplified programs, not some as in this study"},
      {"not a per-run file",
       "generation,runs\n0,3\n",
       {"--seeds", "1-3"},
       ":1: not a per-run file: its first line is not the header a study writes"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    ScratchDirectory dir;
    const std::string checkpoint = dir.Write("bad.checkpoint", bad.contents);
    const ProcessResult result =
        Study(With(Overriding(kSmallStudy, bad.args),
                   With({"--checkpoint", checkpoint}, Outputs(dir, "refused"))));
    EXPECT_TRUE(ExitedWith(result, 2)) << result.status;
    std::string message = bad.message;
    if (const std::size_t file = message.find("FILE"); file != std::string::npos) {
      message.replace(file, 4, checkpoint);
    }
    EXPECT_EQ(result.err, std::string("QuorvaneStudy: ").append(checkpoint).append(message) + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(checkpoint), bad.contents);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"bad.checkpoint"});
  }
}

// Seed 1's tree grows without bound, its rows to some 65 MB with a last
// row of 6.5 MB, more than a per-run file holds of a run: the study fails
// naming it before writing it anywhere, with no per-run file; the
// checkpoint keeps seed 3's run whole, for a merge to read and the study
// run again to resume.
TEST(OversizedRunTest, ARunLongerThanAPerRunFileHoldsFailsNamingItsSeedAndTheOthersResume) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("ck.csv");
  const std::vector<std::string> args = {
      "--seeds",      "1,3", "--population", "4",        "--tree-depth",  "8",
      "--passes",     "1",   "--test-lists", "1",        "--generations", "14287",
      "--generality", "0",   "--checkpoint", checkpoint, "--runs-csv",    dir.File("r.csv"),
      "--jobs",       "2"};
  const ProcessResult result = Study(args);
  EXPECT_TRUE(ExitedWith(result, 1)) << result.status;
  EXPECT_EQ(WithoutProgress(result.err),
            "QuorvaneStudy: the run of seed 1 failed: its rows are 64642210 bytes, more than the " +
                std::to_string(std::size_t{32} << 20) + " a run may take in a per-run file\n");
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"ck.csv"});
  const std::vector<std::string> kept = LinesOf(ReadFile(checkpoint));
  ASSERT_EQ(kept.size(), 14289U) << "the header and seed 3's rows";
  EXPECT_EQ(kept[1].rfind("3,0,", 0), 0U);
  const ProcessResult merged = Study({"--merge", checkpoint});
  EXPECT_TRUE(ExitedWith(merged, 0)) << merged.err;
  EXPECT_EQ(FirstLine(merged.out).rfind("Merge of 1 run from 1 file,", 0), 0U) << merged.out;
}

// A checkpoint must be a file it can cut and read back in place.
TEST_F(CheckpointTest, ACheckpointThatIsNotARegularFileIsRefused) {
  ScratchDirectory dir;
  const ProcessResult result = Resume(dir, "/dev/null", "device");
  EXPECT_TRUE(ExitedWith(result, 2)) << result.status;
  EXPECT_EQ(result.err, "QuorvaneStudy: the checkpoint /dev/null is not a regular file\n");
  EXPECT_TRUE(dir.Entries().empty());
}

// A second study that names a checkpoint in use waits for nothing and
// writes nothing: the lock, here the test's, is the first study's.
TEST_F(CheckpointTest, ACheckpointInUseIsRefused) {
  ScratchDirectory dir;
  const std::string checkpoint = dir.File("locked.checkpoint");
  ASSERT_TRUE(ExitedWith(Resume(dir, checkpoint, "first", "1-2"), 0));
  const std::string before = ReadFile(checkpoint);
  const int held = open(checkpoint.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_SETLK, &lock), 0);
  const ProcessResult second = Resume(dir, checkpoint, "second");
  close(held);
  EXPECT_TRUE(ExitedWith(second, 2)) << second.status;
  EXPECT_EQ(second.err,
            "QuorvaneStudy: the checkpoint " + checkpoint + " is in use by another study\n");
  EXPECT_EQ(ReadFile(checkpoint), before);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"first-runs.csv", "first-summary.csv",
                                                  "first.dot", "locked.checkpoint"}));
}

// The per-run file's rows without its header.
std::string Rows(const std::string& runs) { return WithoutFirstLine(runs); }

// Shards cut the list into contiguous parts that differ by at most one run;
// their files, in shard order, hold the whole study's rows in its order,
// and their merge writes what it writes. Shards beyond the runs are empty,
// and a merge takes their header-only files.
TEST_F(CheckpointTest, ShardsCutTheListIntoNearlyEqualContiguousParts) {
  const struct {
    int shards;
    std::vector<std::size_t> sizes;
  } cases[] = {{1, {12}},
               {5, {2, 2, 3, 2, 3}},
               {7, {1, 2, 2, 1, 2, 2, 2}},
               {14, {0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}}};
  for (const auto& split : cases) {
    SCOPED_TRACE(split.shards);
    ScratchDirectory dir;
    std::vector<std::string> merge = {"--merge"};
    std::string rows;
    for (int k = 0; k < split.shards; ++k) {
      const std::string file = dir.File("shard-" + std::to_string(k) + ".csv");
      const ProcessResult shard =
          Study(With(kSmallStudy,
                     {"--seeds", "1-12", "--shard",
                      std::to_string(k) + "/" + std::to_string(split.shards), "--runs-csv", file}));
      ASSERT_TRUE(ExitedWith(shard, 0)) << shard.err;
      const std::string text = ReadFile(file);
      EXPECT_EQ(LinesOf(text).size(), 1 + kRowsPerRun * split.sizes[static_cast<std::size_t>(k)]);
      rows += Rows(WithoutFileMark(text));
      merge.push_back(file);
    }
    EXPECT_EQ(rows, Rows(WithoutFileMark(*whole_->runs)));
    const ProcessResult merged = Study(
        With(merge, {"--summary-csv", dir.File("merged.csv"), "--dot", dir.File("merged.dot")}));
    ASSERT_TRUE(ExitedWith(merged, 0)) << merged.err;
    EXPECT_EQ(ReadFile(dir.File("merged.csv")), *whole_->summary);
    EXPECT_EQ(ReadFile(dir.File("merged.dot")), *whole_->dot);
    EXPECT_EQ(WithoutFirstLine(merged.out), WithoutFirstLine(whole_->out));
  }
}

// Garbage is refused at its first line, however large or endless it is,
// within an address space far smaller than the file (where the sanitizers'
// own reservations allow a limit).
TEST(StreamedMergeTest, GarbageIsRefusedAtItsFirstLine) {
  ScratchDirectory dir;
  const std::string newlines = dir.Write("newlines.csv", std::string(64 << 20, '\n'));
  for (const std::string& file : {newlines, std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    ChildOptions options;
    options.argv = {QUORVANE_STUDY_BINARY, "--merge", file};
#ifndef QUORVANE_SANITIZED
    options.limits = {{RLIMIT_AS, rlim_t{32} << 20}};
#endif
    const ProcessResult merge = RunProcess(options);
    EXPECT_TRUE(ExitedWith(merge, 2)) << merge.status;
    EXPECT_EQ(merge.err, "QuorvaneStudy: " + file +
                             ":1: not a per-run file: its first line is not the header a study "
                             "writes\n");
  }
}

// The writer sends half the header and then nothing: the merge waits on
// the read until the signal ends it.
TEST(StreamedMergeTest, AMergeWaitingOnASlowReadEndsOnAStopSignal) {
  ScratchDirectory dir;
  const std::string fifo = dir.File("slow.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ChildOptions options;
  options.argv = {QUORVANE_STUDY_BINARY, "--merge", fifo, "--summary-csv", dir.File("s.csv")};
  Child merge(options);
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "seed,gen", 8), 8);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(merge.pid(), SIGINT), 0);
  const ProcessResult result = merge.Finish();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
  close(writer);
  EXPECT_TRUE(KilledBy(result, SIGINT)) << result.status << result.err;
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"slow.fifo"});
}

// The files of tests/data named "old-" were written by the program before
// the per-run file had a column for every search setting: seeds 1-4 (and a
// checkpoint of seeds 1-3) at population 30, generations 3, generality 20,
// simplified, and seeds 1-3 without generality. The ".txt" beside them are
// that program's tables of their merge, their comparison, and the study of
// seeds 1-4 resumed from the checkpoint.
const std::vector<std::string> kOldStudy = {
    "--population", "30", "--generations", "3",  "--generality", "20", "--simplify",
    "--jobs",       "1",  "--seeds",       "1-4"};

std::string Golden(const std::string& name) { return ReadFile(GOLDEN_DIR "/" + name); }

TEST(OlderFilesTest, PerRunFilesOfTheProgramBeforeTheSettingsColumnsMergeAsTheyDid) {
  for (const std::string name : {"old-runs-simplified", "old-runs-no-generality"}) {
    SCOPED_TRACE(name);
    const ProcessResult result = Study({"--merge", GOLDEN_DIR "/" + name + ".csv"});
    ASSERT_TRUE(ExitedWith(result, 0)) << result.err;
    EXPECT_EQ(result.out, Golden(name + ".merge.txt"));
  }
}

TEST(OlderFilesTest, PerRunFilesOfTheProgramBeforeTheSettingsColumnsCompareAsTheyDid) {
  const ProcessResult result = Study({"--compare", GOLDEN_DIR "/old-runs-simplified.csv",
                                      "--against", GOLDEN_DIR "/old-runs-no-generality.csv"});
  ASSERT_TRUE(ExitedWith(result, 0)) << result.err;
  EXPECT_EQ(result.out, Golden("old-runs.compare.txt"));
}

// A per-run file without the population's figures and the checksum that
// covers them.
std::string WithoutPopulation(const std::string& runs) {
  std::string kept = runs;
  for (const char* name : {"mean_size", "largest_size", "distinct_trees", "checksum", "program",
                           "format", "oldest_reader", "runs", "seed_list"}) {
    kept = WithoutColumn(kept, name);
  }
  return kept;
}

// The tables without the population's part, an empty line before it.
std::string WithoutPopulationTable(const std::string& tables) {
  const std::size_t start = tables.find("\ngeneration  mean_size_median");
  if (start == std::string::npos) {
    ADD_FAILURE() << "no population table in " << tables;
    return tables;
  }
  return tables.substr(0, start) + tables.substr(tables.find("\n\n", start + 1) + 1);
}

// The resumed study runs seed 4 alone, keeps the older file's columns for
// its rows, and writes the per-run file of today: that of the study made
// whole now, but for the population's figures, which the checkpoint's
// columns hold none of, and so the population's table.
TEST(OlderFilesTest, ACheckpointOfTheProgramBeforeTheSettingsColumnsResumes) {
  ScratchDirectory dir;
  const std::string old = Golden("old-checkpoint.csv");
  const std::string checkpoint = dir.Write("old.checkpoint", old);
  const ProcessResult resumed = Study(
      With(kOldStudy, {"--checkpoint", checkpoint, "--runs-csv", dir.File("resumed-runs.csv")}));
  ASSERT_TRUE(ExitedWith(resumed, 0)) << resumed.err;
  EXPECT_EQ(resumed.out, Golden("old-checkpoint.resume.txt"));
  const std::string grown = ReadFile(checkpoint);
  ASSERT_EQ(grown.compare(0, old.size(), old), 0) << "the older rows stay as they were";
  EXPECT_EQ(FirstLine(grown.substr(old.size())).rfind("4,0,", 0), 0U);

  const ProcessResult whole = Study(With(kOldStudy, {"--runs-csv", dir.File("whole-runs.csv")}));
  ASSERT_TRUE(ExitedWith(whole, 0)) << whole.err;
  const std::string resumed_runs = ReadFile(dir.File("resumed-runs.csv"));
  const std::string whole_runs = ReadFile(dir.File("whole-runs.csv"));
  EXPECT_EQ(WithoutPopulation(resumed_runs), WithoutPopulation(whole_runs));
  const std::vector<std::vector<std::string>> rows = Cells(resumed_runs);
  const std::size_t mean_size = Column(rows[0], "mean_size");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r][mean_size], "") << "the checkpoint's columns have no place for it, row " << r;
  }
  EXPECT_NE(Cells(whole_runs)[1][mean_size], "");
  const ProcessResult merged = Study({"--merge", checkpoint});
  ASSERT_TRUE(ExitedWith(merged, 0)) << merged.err;
  EXPECT_EQ(WithoutFirstLine(merged.out), WithoutPopulationTable(WithoutFirstLine(whole.out)));

  const ProcessResult again = Study(With(kOldStudy, {"--checkpoint", checkpoint}));
  ASSERT_TRUE(ExitedWith(again, 0)) << again.err;
  EXPECT_NE(FirstLine(again.out).find(", 4 from the checkpoint."), std::string::npos) << again.out;
}

}  // namespace
