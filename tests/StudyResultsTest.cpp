/*
 * Checks delivery of a study's results end to end: options are parsed from a made-up command line,
 * the output files are opened, and the tables go to a redirected standard output. The results hold
 * the tables as ready text, while the summary and graph are functions called to make theirs. A
 * fixture catches stop signals around each test and owns the scratch directory. Success must yield
 * all the outputs; a failed write or a stop signal must leave no output file and print nothing.
 */
#include "app/StudyResults.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "app/StudyFiles.h"
#include "app/StudyOptions.h"
#include "posix/StopSignals.h"

namespace study {
namespace {

// Standard output sent to a file for the life of the object, since Deliver
// writes the tables to the descriptor itself.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path)
      : saved_(dup(STDOUT_FILENO)), file_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
    // The original standard output is already duplicated in saved_, so replacing the descriptor
    // here doesn't lose it.
    dup2(file_, STDOUT_FILENO);
  }
  // A copy would restore and close the same descriptors a second time.
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;
  ~StdoutToFile() {
    // Must come before saved_ is closed, as that is the only way back to the original output.
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(file_);
  }

 private:
  int saved_;
  int file_;
};

class StudyResultsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CatchStopSignals()); }
  void TearDown() override { ForgetStopSignals(); }

  // Opens `args`' outputs and delivers `results`, the tables going to
  // stdout.txt in the scratch directory.
  Status OpenAndDeliver(std::vector<std::string> args, const StudyResults& results) {
    // Parsing takes an argv, whose first entry is the program name.
    args.insert(args.begin(), "QuorvaneStudy");
    std::vector<char*> argv = Pointers(args);
    const StatusOr<StudyOptions> parsed =
        ParseStudyOptions(static_cast<int>(args.size()), argv.data());
    EXPECT_TRUE(parsed.ok()) << parsed.status().Message();
    const StudyOptions options = parsed.ok() ? *parsed : StudyOptions();
    StudyFiles files;
    EXPECT_TRUE(OpenStudyFiles(options, &files).ok());
    // Lives until Deliver has returned, so standard output is restored before a test reads
    // stdout.txt.
    const StdoutToFile out(dir_.File("stdout.txt"));
    return Deliver(results, files);
  }

  static StudyResults TextResults() {
    StudyResults results;
    results.tables = "the tables\n";
    results.summary = [] { return std::string("the summary\n"); };
    results.graph = [] { return std::string("the graph\n"); };
    return results;
  }

  ScratchDirectory dir_;
};

TEST_F(StudyResultsTest, WritesEachFileFromItsMakerAndPrintsTheTables) {
  const Status status = OpenAndDeliver(
      {"--summary-csv", dir_.File("s.csv"), "--dot", dir_.File("g.dot")}, TextResults());
  ASSERT_TRUE(status.ok()) << status.Message();
  EXPECT_EQ(ReadFile(dir_.File("stdout.txt")), "the tables\n");
  EXPECT_EQ(ReadFile(dir_.File("s.csv")), "the summary\n");
  EXPECT_EQ(ReadFile(dir_.File("g.dot")), "the graph\n");
}

TEST_F(StudyResultsTest, AFileThatFailsDropsEveryFileAndTheTables) {
  // On Linux /dev/full opens normally but fails writes with ENOSPC, so the error arises in
  // Deliver, not on opening.
  const Status status =
      OpenAndDeliver({"--summary-csv", dir_.File("s.csv"), "--dot", "/dev/full"}, TextResults());
  EXPECT_EQ(status.ExitStatus(), 1);
  EXPECT_EQ(status.Message(), "cannot write /dev/full: No space left on device");
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"stdout.txt"});
  EXPECT_EQ(ReadFile(dir_.File("stdout.txt")), "");
}

TEST_F(StudyResultsTest, AStopSignalCaughtBeforeTheCommitDropsEverythingAndSaysStopped) {
  StudyResults results = TextResults();
  const auto summary = results.summary;
  results.summary = [summary] {
    // The handler runs before raise returns, so the stop is already caught when the summary text
    // is handed back.
    raise(SIGTERM);
    return summary();
  };
  const Status status = OpenAndDeliver({"--summary-csv", dir_.File("s.csv")}, results);
  EXPECT_TRUE(status.IsStopped());
  EXPECT_EQ(status.Signal(), SIGTERM);
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"stdout.txt"});
  EXPECT_EQ(ReadFile(dir_.File("stdout.txt")), "");
}

}  // namespace
}  // namespace study
