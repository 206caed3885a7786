#ifndef QUORVANE_STUDY_REPORT_TABLE_H_
#define QUORVANE_STUDY_REPORT_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/HtmlText.h"

namespace study {

// A result as data: a table of named columns, each with its group and the
// format its values are written in, whose cells are the text every output
// shows; sentences; and the renderings that the terminal, the CSV files and
// the report page make of them. Every output of one result is made from
// the same value, so they agree cell for cell.

// The groups a result's columns fall into. The terminal and the page show a
// table in parts: its scores columns, and its first column (the one that
// names the row) with its paired effect sizes, again with its generality
// columns, and again with its population columns.
enum class ColumnGroup { kScores, kEffects, kGenerality, kPopulation };

// How the terminal aligns a column: right-aligned to its widest cell, or
// as it is, for a last column of free text.
enum class Alignment { kRight, kAsIs };

// How a column's values are written, the same in every output.
enum class CellFormat {
  kCount,        // a whole number in plain decimal
  kFraction,     // six digits after the point (FormatFraction)
  kProbability,  // six significant digits (FormatProbability)
  kText,         // as it is
};

struct TableColumn {
  std::string name;
  CellFormat format = CellFormat::kCount;
  ColumnGroup group = ColumnGroup::kScores;
  Alignment alignment = Alignment::kRight;
};

// A cell's value before it is written: a number, a text, or neither (an
// effort that does not exist, the generality of a row without it), which
// is written as the empty cell.
struct CellValue {
  std::optional<double> number;  // a count is exact up to 2^53
  std::string text;
};

CellValue NumberCell(double number);
CellValue OptionalCell(const std::optional<std::int64_t>& count);  // none: the empty cell
CellValue TextCell(std::string text);

// "%.6f" and "%.6g": a fraction as the study prints it, and a p-value as
// the comparison does, so that small ones keep their size.
std::string FormatFraction(double value);
std::string FormatProbability(double p);

// `value` written by `format`: the empty cell when it has no number (or,
// for kText, no text).
std::string FormatCell(CellFormat format, const CellValue& value);
// Each value written by its column's format; the columns after the last
// value given get empty cells. REQUIRES: values.size() <= columns.size().
std::vector<std::string> FormatCells(const std::vector<TableColumn>& columns,
                                     const std::vector<CellValue>& values);

// A plain value. REQUIRES of whoever fills it: every row holds one cell
// per column; the first column is in the scores group.
struct ResultTable {
  std::vector<TableColumn> columns;
  std::vector<std::vector<std::string>> rows;
  // False when the generality columns are empty: the CSV file still has
  // them, the terminal and the page show the scores part alone.
  bool with_generality = false;
  // The same for the population columns.
  bool with_population = false;
  // The same for the paired effect sizes.
  bool with_effects = false;
};

std::vector<std::string> ColumnNames(const std::vector<TableColumn>& columns);

// The `scores` columns, then the `generality` ones, then the `population`
// ones, each put in its group.
std::vector<TableColumn> GroupedColumns(std::vector<TableColumn> scores,
                                        std::vector<TableColumn> generality);
std::vector<TableColumn> GroupedColumns(std::vector<TableColumn> scores,
                                        std::vector<TableColumn> generality,
                                        std::vector<TableColumn> population);

// The first column and the columns of `group`, in their order, as one
// table without parts of its own; without generality columns, the scores
// part is the whole table.
ResultTable GroupPart(const ResultTable& table, ColumnGroup group);

// The parts the terminal and the page show: the scores part, then the
// effects part, the generality part and the population part when the table
// has them.
std::vector<ResultTable> ShownParts(const ResultTable& table);

// The header row and the rows, each column aligned to its widest cell
// (see Alignment) and separated by two spaces, each line ending in "\n".
std::string AlignedTable(const ResultTable& table);

// The shown parts as aligned tables, an empty line between two.
std::string TerminalTables(const ResultTable& table);

// The header row and the rows as CSV lines, every column (see CsvLine).
std::string CsvTable(const ResultTable& table);

// The table as the page's table takes it: the names and the cells, each
// number written as a reader needs it (PageNumber), and a column that holds
// one value in every row of two or more, but the first, said once instead.
TextTable PageTable(const ResultTable& table);

// A cell of `format` as the page shows it: a whole number as a whole
// number ("93.500000" as "93.5", "1.000000" as "1"); else a fraction to
// three decimals, or below 1 to three significant digits ("0.356"), and a
// p-value to two ("0.019", "6.3e-51"), with more digits only where fewer
// would round to a whole number it is not. Counts, texts and empty cells
// stay as they are; the CSV files keep every digit.
std::string PageNumber(CellFormat format, const std::string& cell);

// Sentences, each on its own line ending in "\n".
std::string TextLines(const std::vector<std::string>& sentences);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_TABLE_H_
