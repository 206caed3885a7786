#ifndef QUORVANE_STUDY_REPORT_TABLE_H_
#define QUORVANE_STUDY_REPORT_TABLE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "report/HtmlText.h"

namespace study {

// A result as data: a table of named columns whose cells are already the
// text every output shows, and the renderings that the terminal, the CSV
// files and the report page make of it. Every output of one result is made
// from the same value, so they agree cell for cell.

// The two groups a result's columns fall into. The terminal and the page
// show a table as two: its scores columns, and its first column (the one
// that names the row) with its generality columns.
enum class ColumnGroup { kScores, kGenerality };

// How the terminal aligns a column: right-aligned to its widest cell, or
// as it is, for a last column of free text.
enum class Alignment { kRight, kAsIs };

struct TableColumn {
  std::string name;
  ColumnGroup group = ColumnGroup::kScores;
  Alignment alignment = Alignment::kRight;
};

// A plain value. REQUIRES of whoever fills it: every row holds one cell
// per column; the first column is in the scores group.
struct ResultTable {
  std::vector<TableColumn> columns;
  std::vector<std::vector<std::string>> rows;
  // False when the generality columns are empty: the CSV file still has
  // them, the terminal and the page show the scores part alone.
  bool with_generality = false;
};

std::vector<std::string> ColumnNames(const std::vector<TableColumn>& columns);

// Right-aligned columns: those named in `scores`, then those in `generality`.
std::vector<TableColumn> GroupedColumns(const std::vector<std::string>& scores,
                                        const std::vector<std::string>& generality);

// The first column and the columns of `group`, in their order, as one
// table without parts of its own; without generality columns, the scores
// part is the whole table.
ResultTable GroupPart(const ResultTable& table, ColumnGroup group);

// The parts the terminal and the page show: the scores part, then the
// generality part when the table has it.
std::vector<ResultTable> ShownParts(const ResultTable& table);

// The header row and the rows, each column aligned to its widest cell
// (see Alignment) and separated by two spaces, each line ending in "\n".
std::string AlignedTable(const ResultTable& table);

// The shown parts as aligned tables, an empty line between the two.
std::string TerminalTables(const ResultTable& table);

// The header row and the rows as CSV lines, every column (see CsvLine).
std::string CsvTable(const ResultTable& table);

// The table as the page's table takes it: the names and the cells.
TextTable PageTable(const ResultTable& table);

// Sentences, each on its own line ending in "\n".
std::string TextLines(const std::vector<std::string>& sentences);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_TABLE_H_
