/*
 * Builds both CSV texts in memory, passing their rows through one joining helper.
 */
#include "StudyCsv.h"

#include <cstddef>

namespace {

// Cells go in unquoted, which suits the numbers and column names passed here. An empty cell keeps
// its place: "3", "" and "2" give "3,,2".
std::string JoinLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += (i == 0 ? "" : ",") + cells[i];
  }
  return line + '\n';
}

}  // namespace

std::string RunsCsv(const std::vector<RunRecord>& runs) {
  std::string text = "seed,generation,average,best,size\n";
  for (const RunRecord& run : runs) {
    // The index in the record is itself the generation number.
    for (std::size_t g = 0; g < run.generations.size(); ++g) {
      const GenerationRecord& figures = run.generations[g];
      text +=
          JoinLine({std::to_string(run.seed), std::to_string(g), std::to_string(figures.average),
                    std::to_string(figures.best), std::to_string(figures.size)});
    }
  }
  return text;
}

std::string SummaryCsv(const std::vector<SummaryRow>& rows) {
  std::string text = JoinLine(SummaryColumns());
  for (const SummaryRow& row : rows) {
    text += JoinLine(SummaryCells(row));
  }
  return text;
}
