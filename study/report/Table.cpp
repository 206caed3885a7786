/*
 * Writes typed values as text by each column's format, then renders the finished table as aligned
 * text, CSV lines or a shortened page table. Once FormatCells has run, the renderers see only
 * strings, so the outputs start from the same digits. GroupPart cuts a table down to one group,
 * ShownParts picks the parts by the table's flags, and TerminalTables aligns each part separately,
 * while CsvTable ignores the flags and writes every column. PageTable reads numbers back out of
 * the cells to shorten them. The functions share no state, but they match cells to columns by
 * index, so a row must not be longer than the column list.
 */
#include "report/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "report/StudyCsv.h"

namespace study {

namespace {

// The widest cell of each column, the header's name included.
std::vector<std::size_t> ColumnWidths(const ResultTable& table) {
  std::vector<std::size_t> widths;
  for (const TableColumn& column : table.columns) {
    widths.push_back(column.name.size());
  }
  for (const std::vector<std::string>& cells : table.rows) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      widths[i] = std::max(widths[i], cells[i].size());
    }
  }
  return widths;
}

std::string AlignedLine(const ResultTable& table, const std::vector<std::string>& cells,
                        const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // An as-is column gets no padding on either side, so any column after it would lose its
    // alignment; that is why it belongs last.
    line += std::string(i == 0 ? 0 : 2, ' ');
    if (table.columns[i].alignment == Alignment::kRight) {
      // The subtraction is unsigned. It cannot wrap as long as `widths` comes from ColumnWidths of
      // the same table, which covers the header and each row.
      line += std::string(widths[i] - cells[i].size(), ' ');
    }
    line += cells[i];
  }
  return line + '\n';
}

}  // namespace

std::vector<std::string> ColumnNames(const std::vector<TableColumn>& columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const TableColumn& column : columns) {
    names.push_back(column.name);
  }
  return names;
}

std::vector<TableColumn> GroupedColumns(std::vector<TableColumn> scores,
                                        std::vector<TableColumn> generality) {
  return GroupedColumns(std::move(scores), std::move(generality), {});
}

std::vector<TableColumn> GroupedColumns(std::vector<TableColumn> scores,
                                        std::vector<TableColumn> generality,
                                        std::vector<TableColumn> population) {
  std::vector<TableColumn> columns;
  // The pairs hold pointers because an initializer list's elements are const: vectors held in it
  // directly would be copied, and their columns could not be moved out. Whatever group a column
  // came with is overwritten.
  for (auto [group, part] : {std::make_pair(ColumnGroup::kScores, &scores),
                             std::make_pair(ColumnGroup::kGenerality, &generality),
                             std::make_pair(ColumnGroup::kPopulation, &population)}) {
    for (TableColumn& column : *part) {
      column.group = group;
      columns.push_back(std::move(column));
    }
  }
  return columns;
}

CellValue NumberCell(double number) { return {number, {}}; }

CellValue OptionalCell(const std::optional<std::int64_t>& count) {
  // Tests presence, not value: a count of 0 is written as "0", and only a missing one becomes the
  // empty cell.
  return count ? NumberCell(static_cast<double>(*count)) : CellValue{};
}

CellValue TextCell(std::string text) { return {std::nullopt, std::move(text)}; }

std::string FormatFraction(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string FormatProbability(double p) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", p);
  return text;
}

std::string FormatCell(CellFormat format, const CellValue& value) {
  // Text comes first because a text cell holds no number and would otherwise be written as empty
  // below.
  if (format == CellFormat::kText) {
    return value.text;
  }
  if (!value.number) {
    return "";
  }
  if (format == CellFormat::kCount) {
    // The cast drops any fractional part rather than rounding, so a count column should be given
    // whole numbers.
    return std::to_string(static_cast<std::int64_t>(*value.number));
  }
  return format == CellFormat::kFraction ? FormatFraction(*value.number)
                                         : FormatProbability(*value.number);
}

std::vector<std::string> FormatCells(const std::vector<TableColumn>& columns,
                                     const std::vector<CellValue>& values) {
  // Sized by the columns, not the values, so a short row still has one cell per column.
  std::vector<std::string> cells(columns.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    cells[i] = FormatCell(columns[i].format, values[i]);
  }
  return cells;
}

ResultTable GroupPart(const ResultTable& table, ColumnGroup group) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    // The first column names the row and is kept for any group; the single test also keeps it from
    // appearing twice in the scores part.
    if (i == 0 || table.columns[i].group == group) {
      kept.push_back(i);
    }
  }
  ResultTable part;
  for (const std::size_t i : kept) {
    part.columns.push_back(table.columns[i]);
  }
  for (const std::vector<std::string>& cells : table.rows) {
    std::vector<std::string>& row = part.rows.emplace_back();
    for (const std::size_t i : kept) {
      row.push_back(cells[i]);
    }
  }
  return part;
}

std::vector<ResultTable> ShownParts(const ResultTable& table) {
  std::vector<ResultTable> parts = {GroupPart(table, ColumnGroup::kScores)};
  if (table.with_effects) {
    parts.push_back(GroupPart(table, ColumnGroup::kEffects));
  }
  if (table.with_generality) {
    parts.push_back(GroupPart(table, ColumnGroup::kGenerality));
  }
  if (table.with_population) {
    parts.push_back(GroupPart(table, ColumnGroup::kPopulation));
  }
  return parts;
}

std::string AlignedTable(const ResultTable& table) {
  const std::vector<std::size_t> widths = ColumnWidths(table);
  std::string text = AlignedLine(table, ColumnNames(table.columns), widths);
  for (const std::vector<std::string>& cells : table.rows) {
    text += AlignedLine(table, cells, widths);
  }
  return text;
}

std::string TerminalTables(const ResultTable& table) {
  std::string text;
  for (const ResultTable& part : ShownParts(table)) {
    // An aligned table has at least its header line, so `text` is empty only before the first
    // part, and no blank line leads the output.
    text += (text.empty() ? "" : "\n") + AlignedTable(part);
  }
  return text;
}

std::string CsvTable(const ResultTable& table) {
  std::string text = CsvLine(ColumnNames(table.columns));
  for (const std::vector<std::string>& cells : table.rows) {
    text += CsvLine(cells);
  }
  return text;
}

namespace {

// `value` by "%.*g" at `digits` significant digits, then at more while it
// reads as a whole number that `value` is not.
std::string Significant(double value, int digits) {
  char text[32];
  for (;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    const double shown = std::strtod(text, nullptr);
    // 0.9996 at 3 digits reads "1", a whole number it is not, so the loop goes on and returns
    // "0.9996" at 4. The limit of 6 digits guarantees an end.
    if (digits >= 6 || shown != std::round(shown) || value == std::round(value)) {
      return text;
    }
  }
}

// `value` to three decimals, without trailing zeros.
std::string ThreeDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string shown = text;
  // The point stops this loop, so zeros of the whole part survive: "120.000" becomes "120." here
  // and "120" below, while "93.500" becomes "93.5".
  while (shown.back() == '0') {
    shown.pop_back();
  }
  if (shown.back() == '.') {
    shown.pop_back();
  }
  return shown;
}

// Whether every row holds the same cell in `column`.
bool SameInEveryRow(const ResultTable& table, std::size_t column) {
  // Compares the written text, not the underlying numbers. With no rows the predicate is not
  // called, so front() is not reached.
  return std::all_of(table.rows.begin(), table.rows.end(),
                     [&](const auto& row) { return row[column] == table.rows.front()[column]; });
}

}  // namespace

std::string PageNumber(CellFormat format, const std::string& cell) {
  // An empty cell must leave here, since strtod would read it as 0 and the page would show a value
  // that does not exist.
  if (cell.empty() || (format != CellFormat::kFraction && format != CellFormat::kProbability)) {
    return cell;
  }
  const double value = std::strtod(cell.c_str(), nullptr);
  if (value == std::round(value)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  if (format == CellFormat::kProbability) {
    return Significant(value, 2);
  }
  // Below 1, significant digits keep small fractions apart: 0.001234 gives "0.00123", where three
  // decimals would leave "0.001".
  return std::fabs(value) >= 1 ? ThreeDecimals(value) : Significant(value, 3);
}

TextTable PageTable(const ResultTable& table) {
  TextTable page;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const TableColumn& column = table.columns[i];
    // With a single row each column would count as constant, hence the minimum of two. Cells are
    // compared before shortening, so 0.356100 and 0.356200 keep their column although both are
    // shown as "0.356".
    if (i > 0 && table.rows.size() >= 2 && SameInEveryRow(table, i)) {
      page.same.emplace_back(column.name, PageNumber(column.format, table.rows[0][i]));
    } else {
      page.columns.push_back(column.name);
      kept.push_back(i);
    }
  }
  for (const std::vector<std::string>& row : table.rows) {
    std::vector<std::string>& cells = page.rows.emplace_back();
    for (const std::size_t i : kept) {
      // `i` is the position in the original table, so the format still belongs to the cell after
      // constant columns have dropped out.
      cells.push_back(PageNumber(table.columns[i].format, row[i]));
    }
  }
  return page;
}

std::string TextLines(const std::vector<std::string>& sentences) {
  // No sentences give the empty text, not an empty line.
  std::string text;
  for (const std::string& sentence : sentences) {
    text += sentence + '\n';
  }
  return text;
}

}  // namespace study
