#include "StudyTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ProcessSupport.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  std::string word;
  while (stream >> word) {
    words.push_back(word);
  }
  return words;
}

std::vector<SummaryRow> TwoRows() {
  SummaryRow first;
  first.runs = 100;
  first.average_median = 64;
  first.best_min = 7;
  first.best_max = 120;
  SummaryRow second = first;
  second.generation = 1;
  second.best_min = 0;
  second.solved = 33;
  second.p_solved = 0.33;
  second.effort = 123456789;
  return {first, second};
}

// Right-aligned columns end at the same place on every line, and the words
// of each line are the row's cells, so an empty effort shows as a gap.
TEST(StudyTableTest, ColumnsAreRightAlignedUnderTheirNames) {
  const std::vector<SummaryRow> rows = TwoRows();
  const std::vector<std::string> lines = LinesOf(SummaryTable(rows));
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(Words(lines[0]), SummaryColumns());
  EXPECT_EQ(Words(lines[2]), SummaryCells(rows[1]));
  const std::size_t effort_end = lines[0].find("effort") + 6;
  EXPECT_EQ(lines[2].substr(effort_end - 9, 9), "123456789");
  EXPECT_EQ(lines[1].substr(effort_end - 9, 9), std::string(9, ' '));
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), lines[0].size()) << line;
  }
  const std::size_t runs_end = lines[0].find("runs") + 4;
  EXPECT_EQ(lines[1].substr(runs_end - 3, 3), "100");
}

TEST(StudyTableTest, ClosingLineGivesTheMinimumEffortOrSaysThereIsNone) {
  std::vector<SummaryRow> rows = TwoRows();
  EXPECT_EQ(EffortLine(rows),
            "Minimum computational effort E = 123456789 programs (z = 0.99), first reached at "
            "generation 1.\n");
  rows[1].effort.reset();
  EXPECT_EQ(EffortLine(rows),
            "No run reached a best score of 0, so there is no computational effort to report.\n");
}

TEST(StudyTableTest, HeaderSaysWhatWasRun) {
  EXPECT_EQ(StudyHeader("3,17,40-49", 12, StudySettings{60, 5}, 4),
            "Study of 12 runs (seeds 3,17,40-49), population 60, generations 5, jobs 4.\n");
  EXPECT_EQ(StudyHeader("9", 1, StudySettings{600, 20}, 1),
            "Study of 1 run (seeds 9), population 600, generations 20, jobs 1.\n");
}

}  // namespace
