#include "app/RunsInOrder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ProcessSupport.h"

namespace study {
namespace {

// A per-run file in a scratch directory, and what it holds once committed.
class RunsInOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    StatusOr<std::unique_ptr<PendingFile>> created = PendingFile::Create(dir_.File("runs.csv"));
    ASSERT_TRUE(created.ok()) << created.status().Message();
    file_ = *std::move(created);
  }

  std::string Committed() {
    EXPECT_TRUE(file_->Finish().ok());
    EXPECT_TRUE(file_->Commit().ok());
    return ReadFile(dir_.File("runs.csv"));
  }

  ScratchDirectory dir_;
  std::unique_ptr<PendingFile> file_;
};

// Held elsewhere: the rows of `held` by index; any other index is not.
RunsInOrder::Held HeldIn(const std::map<std::size_t, std::string>& held) {
  return [held](std::size_t index) -> StatusOr<std::optional<std::string>> {
    const auto found = held.find(index);
    return found == held.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

TEST_F(RunsInOrderTest, RunsFinishedOutOfOrderAreWrittenInTheListsOrder) {
  RunsInOrder runs(file_.get(), 3, nullptr);
  ASSERT_TRUE(runs.Add(2, "c\n").ok());
  ASSERT_TRUE(runs.Add(0, "a\n").ok());
  EXPECT_FALSE(runs.Complete()) << "the second run is still missing";
  ASSERT_TRUE(runs.Add(1, "b\n").ok());
  EXPECT_TRUE(runs.Complete());
  EXPECT_EQ(Committed(), "a\nb\nc\n");
}

// The held runs are fetched when their turn comes; a run neither held nor
// added yet holds back every run after it.
TEST_F(RunsInOrderTest, HeldRunsAreFetchedInTheirTurn) {
  RunsInOrder runs(file_.get(), 4, HeldIn({{0, "a\n"}, {2, "c\n"}}));
  ASSERT_TRUE(runs.Flush().ok());
  EXPECT_FALSE(runs.Complete());
  ASSERT_TRUE(runs.Add(3, "d\n").ok());
  EXPECT_FALSE(runs.Complete());
  ASSERT_TRUE(runs.Add(1, "b\n").ok());
  EXPECT_TRUE(runs.Complete());
  EXPECT_EQ(Committed(), "a\nb\nc\nd\n");
}

// A held run that cannot be read is a failure, not a run still to come:
// the file would otherwise lack it without a word.
TEST_F(RunsInOrderTest, AHeldRunThatCannotBeReadFailsTheFlush) {
  const RunsInOrder::Held unreadable =
      [](std::size_t index) -> StatusOr<std::optional<std::string>> {
    if (index == 1) {
      return Status::Failed("cannot read the checkpoint ck: Input/output error");
    }
    return std::optional<std::string>("held\n");
  };
  for (const bool added : {false, true}) {
    SCOPED_TRACE(added ? "through Add" : "through Flush");
    RunsInOrder runs(file_.get(), 3, unreadable);
    const Status status = added ? runs.Add(2, "c\n") : runs.Flush();
    EXPECT_EQ(status.ExitStatus(), kExitFailed);
    EXPECT_EQ(status.Message(), "cannot read the checkpoint ck: Input/output error");
    EXPECT_FALSE(runs.Complete());
  }
}

}  // namespace
}  // namespace study
