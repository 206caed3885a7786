#include "report/StudyTable.h"

#include <algorithm>

namespace study {

namespace {

using Lines = std::vector<std::vector<std::string>>;

std::string TableLine(const std::vector<std::string>& cells,
                      const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += std::string(i == 0 ? 0 : 2, ' ');
    line += std::string(widths[i] - cells[i].size(), ' ') + cells[i];
  }
  return line + '\n';
}

std::string Bound(const std::optional<std::int64_t>& bound) {
  return bound ? std::to_string(*bound) : "unbounded";
}

// The generation column and the generality columns of `cells`.
std::vector<std::string> GeneralityPart(const std::vector<std::string>& cells) {
  std::vector<std::string> part = {cells[0]};
  part.insert(part.end(), cells.end() - kGeneralityColumns, cells.end());
  return part;
}

std::vector<std::string> ScorePart(std::vector<std::string> cells) {
  cells.resize(cells.size() - kGeneralityColumns);
  return cells;
}

std::string Runs(std::size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

}  // namespace

std::string TrainedLengths() {
  return "lengths " + std::to_string(kTrainedFirstLength) + " to " +
         std::to_string(kTrainedLastLength);
}

std::vector<std::size_t> ColumnWidths(const std::vector<std::vector<std::string>>& lines) {
  std::vector<std::size_t> widths(lines[0].size(), 0);
  for (const std::vector<std::string>& cells : lines) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      widths[i] = std::max(widths[i], cells[i].size());
    }
  }
  return widths;
}

std::string AlignedTable(const std::vector<std::vector<std::string>>& lines) {
  const std::vector<std::size_t> widths = ColumnWidths(lines);
  std::string table;
  for (const std::vector<std::string>& cells : lines) {
    table += TableLine(cells, widths);
  }
  return table;
}

std::string StudyHeader(const std::string& seeds, std::size_t runs, const StudySettings& settings,
                        int jobs) {
  return "Study of " + Runs(runs) + " (seeds " + seeds + "), " + SettingsText(settings) +
         ", jobs " + std::to_string(jobs) + ".\n";
}

std::string MergeHeader(std::size_t files, std::size_t runs, const StudySettings& settings) {
  return "Merge of " + Runs(runs) + " from " + std::to_string(files) +
         (files == 1 ? " file, " : " files, ") + SettingsText(settings) + ".\n";
}

std::string SummaryTable(const std::vector<SummaryRow>& rows) {
  Lines scores = {ScorePart(SummaryColumns())};
  Lines generality = {GeneralityPart(SummaryColumns())};
  for (const SummaryRow& row : rows) {
    const std::vector<std::string> cells = SummaryCells(row);
    scores.push_back(ScorePart(cells));
    generality.push_back(GeneralityPart(cells));
  }
  const bool measured = !rows.empty() && rows[0].generality.has_value();
  return AlignedTable(scores) + (measured ? "\n" + AlignedTable(generality) : "");
}

std::string EffortReached(const MinimumEffort& minimum) {
  return "first reached at generation " + std::to_string(minimum.generation) +
         ", with a 95% interval of " + Bound(minimum.interval.low) + " to " +
         Bound(minimum.interval.high) + " programs conditional on that generation";
}

std::string EffortLines(const std::vector<SummaryRow>& rows) {
  std::string lines;
  const std::optional<MinimumEffort> solved = FindMinimumEffort(rows, Success::kSolved);
  if (solved) {
    lines = "Minimum computational effort E = " + std::to_string(solved->effort) +
            " programs (z = 0.99), " + EffortReached(*solved) + ".\n";
  } else {
    lines = "No run reached a best score of 0, so there is no computational effort to report.\n";
  }
  if (rows.empty() || !rows[0].generality) {
    return lines;
  }
  const std::optional<MinimumEffort> general = FindMinimumEffort(rows, Success::kGeneral);
  if (general) {
    return lines + "For a best program that sorts every test list of " + TrainedLengths() +
           ", E = " + std::to_string(general->effort) + " programs, " + EffortReached(*general) +
           ".\n";
  }
  return lines + "No run's best program sorted every test list of " + TrainedLengths() +
         ", so there is no computational effort to report for that.\n";
}

}  // namespace study
