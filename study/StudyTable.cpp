/*
 * Formats the study's printed report as strings, leaving the output to the caller. The table is
 * made in two passes, since a column's width is known only after its header and all its cells have
 * been measured.
 */
#include "StudyTable.h"

#include <algorithm>
#include <cstddef>

namespace {

// Needs widths[i] to be at least the cell's length, or the unsigned subtraction would wrap. Cells
// "7" and "42" with widths 3 and 2 give "  7  42".
std::string TableLine(const std::vector<std::string>& cells,
                      const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += std::string(i == 0 ? 0 : 2, ' ');
    line += std::string(widths[i] - cells[i].size(), ' ') + cells[i];
  }
  return line + '\n';
}

}  // namespace

std::string StudyHeader(const std::string& seeds, std::size_t runs, const StudySettings& settings,
                        int jobs) {
  return "Study of " + std::to_string(runs) + (runs == 1 ? " run" : " runs") + " (seeds " + seeds +
         "), population " + std::to_string(settings.population) + ", generations " +
         std::to_string(settings.generations) + ", jobs " + std::to_string(jobs) + ".\n";
}

std::string SummaryTable(const std::vector<SummaryRow>& rows) {
  // The header is measured and padded like any row, so a table without rows still prints its
  // header.
  std::vector<std::vector<std::string>> lines = {SummaryColumns()};
  for (const SummaryRow& row : rows) {
    lines.push_back(SummaryCells(row));
  }
  std::vector<std::size_t> widths(SummaryColumns().size(), 0);
  for (const std::vector<std::string>& cells : lines) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      widths[i] = std::max(widths[i], cells[i].size());
    }
  }
  std::string table;
  for (const std::vector<std::string>& cells : lines) {
    table += TableLine(cells, widths);
  }
  return table;
}

std::string EffortLine(const std::vector<SummaryRow>& rows) {
  // An effort is missing here when no row has one.
  const std::optional<MinimumEffort> minimum = FindMinimumEffort(rows);
  if (!minimum) {
    return "No run reached a best score of 0, so there is no computational effort to report.\n";
  }
  return "Minimum computational effort E = " + std::to_string(minimum->effort) +
         " programs (z = 0.99), first reached at generation " +
         std::to_string(minimum->generation) + ".\n";
}
