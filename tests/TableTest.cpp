/*
 * Checks how one result table is written for its different readers: CSV, aligned text for the
 * terminal, and a shortened table for a page. Most tests begin with the small table from Mixed,
 * whose cells are already text, and change its rows or its generality flag where a case needs it.
 * The CSV carries every column, the terminal output splits them by group, and the page table
 * shortens numbers and takes out columns that say the same in every row. The last tests cover the
 * step before that, from values to cell text, and the joining of sentences into lines.
 */
#include "report/Table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ProcessSupport.h"
#include "record/TextFields.h"

namespace study {
namespace {

// Two scores columns around a generality one, so that a part must pick
// its columns out of order rather than cut the row at one place.
ResultTable Mixed() {
  // Cells are matched to columns by position, so each row needs four of them in this order. Every
  // column differs between the two rows, which keeps the page table from leaving any out.
  ResultTable table;
  table.columns = {{"generation", CellFormat::kCount, ColumnGroup::kScores},
                   {"best", CellFormat::kCount, ColumnGroup::kScores},
                   {"general", CellFormat::kProbability, ColumnGroup::kGenerality},
                   {"solved_share", CellFormat::kFraction, ColumnGroup::kScores}};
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

// Follows the same cells through both outputs, so that neither can drop, reorder or reformat one.
TEST(TableTest, TheTerminalTablesAndTheCsvShowTheSameCells) {
  const ResultTable table = Mixed();
  const std::vector<std::vector<std::string>> csv = CsvCells(CsvTable(table));
  ASSERT_EQ(csv.size(), 3U);
  EXPECT_EQ(csv[0], ColumnNames(table.columns));
  EXPECT_EQ(csv[1], table.rows[0]);
  EXPECT_EQ(csv[2], table.rows[1]);
  const std::vector<std::string> lines = LinesOf(TerminalTables(table));
  ASSERT_EQ(lines.size(), 7U) << "two tables of a header and two rows, an empty line between";
  // The generation column belongs to the scores, yet it comes first in the generality table too,
  // because it names the rows. The empty entry stands for the blank line between the tables.
  const std::vector<std::vector<std::string>> expected = {{"generation", "best", "solved_share"},
                                                          {"0", "31", "0.000000"},
                                                          {"12", "0", "0.875000"},
                                                          {},
                                                          {"generation", "general"},
                                                          {"0", "0.5"},
                                                          {"12", "1"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // Comparing words leaves the padding out; the next test covers the exact spacing.
    EXPECT_EQ(WordsOf(lines[i]), expected[i]);
  }
}

// Each column is as wide as its longest text, here always the name, and two spaces separate the
// columns. So `31` gets two spaces of padding under `best`, and `0.000000` four under
// `solved_share`.
TEST(TableTest, AlignedColumnsEndUnderTheirNames) {
  const std::vector<std::string> lines =
      LinesOf(AlignedTable(GroupPart(Mixed(), ColumnGroup::kScores)));
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], "generation  best  solved_share");
  EXPECT_EQ(lines[1], "         0    31      0.000000");
  EXPECT_EQ(lines[2], "        12     0      0.875000");
}

// The flag governs what is shown on the terminal, not what is stored: one table of three lines
// remains there, while the CSV header still has all four names.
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

// Numbers are pushed to the right under their name, but the program text starts right after the
// two separating spaces and gets no trailing blanks, even where a row's text is shorter than
// another's.
TEST(TableTest, AColumnAsItIsFollowsItsSeparatorUnpadded) {
  ResultTable table;
  table.columns = {{"rank", CellFormat::kCount},
                   {"program", CellFormat::kText, ColumnGroup::kScores, Alignment::kAsIs}};
  table.rows = {{"1", "IAE MR SR"}, {"10", "SR"}};
  EXPECT_EQ(AlignedTable(table),
            "rank  program\n"
            "   1  IAE MR SR\n"
            "  10  SR\n");
}

TEST(TableTest, ThePageTableHoldsTheNamesAndTheCellsAsAReaderNeedsThem) {
  const TextTable page = PageTable(Mixed());
  EXPECT_EQ(page.columns, ColumnNames(Mixed().columns));
  EXPECT_EQ(page.rows, (std::vector<std::vector<std::string>>{{"0", "31", "0.5", "0"},
                                                              {"12", "0", "1", "0.875"}}));
  EXPECT_TRUE(page.same.empty());
}

// A column of one value in every row is said once; the first column, which
// names the rows, and a table of one row keep every column.
TEST(TableTest, ThePageTableSaysAColumnOfOneValueOnce) {
  ResultTable table = Mixed();
  // Only `best` and `general` hold one value throughout. The empty last cell differs from the
  // other fractions, so its column stays and the cell remains empty.
  table.rows = {{"0", "31", "1", "0.500000"}, {"1", "31", "1", "0.250000"}, {"2", "31", "1", ""}};
  TextTable page = PageTable(table);
  EXPECT_EQ(page.columns, (std::vector<std::string>{"generation", "solved_share"}));
  EXPECT_EQ(page.rows,
            (std::vector<std::vector<std::string>>{{"0", "0.5"}, {"1", "0.25"}, {"2", ""}}));
  EXPECT_EQ(page.same,
            (std::vector<std::pair<std::string, std::string>>{{"best", "31"}, {"general", "1"}}));
  // The generation is 7 in both rows and would count as a repeated value, but it is the first
  // column and stays. Of the others only `best` varies.
  table.rows = {{"7", "31", "1", "0.500000"}, {"7", "30", "1", "0.500000"}};
  page = PageTable(table);
  EXPECT_EQ(page.columns, (std::vector<std::string>{"generation", "best"}));
  // In a single row every column trivially has one value, and taking them out would leave almost
  // nothing.
  table.rows.resize(1);
  EXPECT_EQ(PageTable(table).columns, ColumnNames(table.columns));
}

// Worked by hand: whole numbers whole; fractions to three decimals, or to
// three significant digits below 1; p-values to two; more digits only where
// fewer would read as a whole number that the value is not.
TEST(TableTest, APageNumberKeepsTheDigitsAReaderNeeds) {
  // The cases near 1 need the extra digits: 0.999647 to three significant digits would read as 1,
  // so it gets a fourth, and 0.996 to two would do the same, so it gets a third. For small values
  // significant digits matter: 0.000312 to three decimals would read as 0. Counts, text and empty
  // cells pass unchanged.
  const struct {
    CellFormat format;
    const char* cell;
    const char* shown;
  } cases[] = {
      {CellFormat::kFraction, "93.500000", "93.5"},
      {CellFormat::kFraction, "1.000000", "1"},
      {CellFormat::kFraction, "0.000000", "0"},
      {CellFormat::kFraction, "27.250000", "27.25"},
      {CellFormat::kFraction, "10.245000", "10.245"},
      {CellFormat::kFraction, "0.356145", "0.356"},
      {CellFormat::kFraction, "0.000312", "0.000312"},
      {CellFormat::kFraction, "0.999647", "0.9996"},
      {CellFormat::kFraction, "178.500000", "178.5"},
      {CellFormat::kFraction, "-0.250000", "-0.25"},
      {CellFormat::kProbability, "0.0187849", "0.019"},
      {CellFormat::kProbability, "6.33412e-51", "6.3e-51"},
      {CellFormat::kProbability, "1", "1"},
      {CellFormat::kProbability, "0.5", "0.5"},
      {CellFormat::kProbability, "0.996", "0.996"},
      {CellFormat::kCount, "25200000000", "25200000000"},
      {CellFormat::kText, "IAE MR SR", "IAE MR SR"},
      {CellFormat::kFraction, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageNumber(c.format, c.cell), c.shown) << c.cell;
  }
}

// A value, the format of its column and the cell text they should give together.
struct FormatCase {
  CellFormat format;
  CellValue value;
  const char* expected;
};

// Worked by hand from the printf formats "%.6f" and "%.6g".
TEST(TableTest, EachFormatWritesItsValueAndNothingAsTheEmptyCell) {
  // The large count must come out in full, without exponent or decimals, although it is given as a
  // floating-point number. A missing value is an empty cell, not 0, in both ways of leaving it
  // out.
  const FormatCase cases[] = {
      {CellFormat::kCount, NumberCell(25200000000.0), "25200000000"},
      {CellFormat::kCount, OptionalCell(4800), "4800"},
      {CellFormat::kCount, OptionalCell(std::nullopt), ""},
      {CellFormat::kFraction, NumberCell(0.5), "0.500000"},
      {CellFormat::kFraction, NumberCell(1.0 / 3), "0.333333"},
      {CellFormat::kFraction, CellValue{}, ""},
      {CellFormat::kProbability, NumberCell(1.06860977e-05), "1.06861e-05"},
      {CellFormat::kProbability, NumberCell(1), "1"},
      {CellFormat::kProbability, NumberCell(0.0609395123), "0.0609395"},
      {CellFormat::kText, TextCell("IAE MR SR"), "IAE MR SR"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatCell(c.format, c.value), c.expected);
  }
  // Two values for four columns: the row is filled up to the number of columns, so later cells
  // cannot slip under the wrong name.
  const std::vector<TableColumn> columns = Mixed().columns;
  EXPECT_EQ(FormatCells(columns, {NumberCell(3), NumberCell(17)}),
            (std::vector<std::string>{"3", "17", "", ""}))
      << "the cells not given are empty";
}

// Each sentence ends its own line, the last one included, and no sentences give no line at all.
TEST(TableTest, SentencesEachTakeALine) {
  EXPECT_EQ(TextLines({"One.", "Two, then three."}), "One.\nTwo, then three.\n");
  EXPECT_EQ(TextLines({}), "");
}

}  // namespace
}  // namespace study
