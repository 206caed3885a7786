#include "report/Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "record/TextFields.h"

namespace study {
namespace {

// Two scores columns around a generality one, so that a part must pick
// its columns out of order rather than cut the row at one place.
ResultTable Mixed() {
  ResultTable table;
  table.columns = {{"generation", ColumnGroup::kScores, Alignment::kRight},
                   {"best", ColumnGroup::kScores, Alignment::kRight},
                   {"general", ColumnGroup::kGenerality, Alignment::kRight},
                   {"solved_share", ColumnGroup::kScores, Alignment::kRight}};
  table.rows = {{"0", "31", "0.5", "0.000000"}, {"12", "0", "1", "0.875000"}};
  table.with_generality = true;
  return table;
}

// The cells of each CSV line, the header's first.
std::vector<std::vector<std::string>> CsvCells(const std::string& csv) {
  std::vector<std::vector<std::string>> cells;
  for (const std::string& line : LinesOf(csv)) {
    cells.push_back(Split(line, ','));
  }
  return cells;
}

TEST(TableTest, TheTerminalTablesAndTheCsvShowTheSameCells) {
  const ResultTable table = Mixed();
  const std::vector<std::vector<std::string>> csv = CsvCells(CsvTable(table));
  ASSERT_EQ(csv.size(), 3U);
  EXPECT_EQ(csv[0], ColumnNames(table.columns));
  EXPECT_EQ(csv[1], table.rows[0]);
  EXPECT_EQ(csv[2], table.rows[1]);
  const std::vector<std::string> lines = LinesOf(TerminalTables(table));
  ASSERT_EQ(lines.size(), 7U) << "two tables of a header and two rows, an empty line between";
  const std::vector<std::vector<std::string>> expected = {{"generation", "best", "solved_share"},
                                                          {"0", "31", "0.000000"},
                                                          {"12", "0", "0.875000"},
                                                          {},
                                                          {"generation", "general"},
                                                          {"0", "0.5"},
                                                          {"12", "1"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(WordsOf(lines[i]), expected[i]);
  }
}

TEST(TableTest, AlignedColumnsEndUnderTheirNames) {
  const std::vector<std::string> lines =
      LinesOf(AlignedTable(GroupPart(Mixed(), ColumnGroup::kScores)));
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], "generation  best  solved_share");
  EXPECT_EQ(lines[1], "         0    31      0.000000");
  EXPECT_EQ(lines[2], "        12     0      0.875000");
}

TEST(TableTest, WithoutGeneralityOnlyTheScoresAreShownButTheCsvHasEveryColumn) {
  ResultTable table = Mixed();
  table.with_generality = false;
  const std::vector<ResultTable> parts = ShownParts(table);
  ASSERT_EQ(parts.size(), 1U);
  EXPECT_EQ(ColumnNames(parts[0].columns),
            (std::vector<std::string>{"generation", "best", "solved_share"}));
  EXPECT_EQ(LinesOf(TerminalTables(table)).size(), 3U);
  EXPECT_EQ(CsvCells(CsvTable(table))[0].size(), 4U);
}

TEST(TableTest, AColumnAsItIsFollowsItsSeparatorUnpadded) {
  ResultTable table;
  table.columns = {{"rank", ColumnGroup::kScores, Alignment::kRight},
                   {"program", ColumnGroup::kScores, Alignment::kAsIs}};
  table.rows = {{"1", "IAE MR SR"}, {"10", "SR"}};
  EXPECT_EQ(AlignedTable(table),
            "rank  program\n"
            "   1  IAE MR SR\n"
            "  10  SR\n");
}

TEST(TableTest, ThePageTableHoldsTheNamesAndTheCells) {
  const ResultTable table = Mixed();
  const TextTable page = PageTable(table);
  EXPECT_EQ(page.columns, ColumnNames(table.columns));
  EXPECT_EQ(page.rows, table.rows);
}

TEST(TableTest, SentencesEachTakeALine) {
  EXPECT_EQ(TextLines({"One.", "Two, then three."}), "One.\nTwo, then three.\n");
  EXPECT_EQ(TextLines({}), "");
}

}  // namespace
}  // namespace study
