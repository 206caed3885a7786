#include "report/StudyCsv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "record/Equivalence.h"
#include "record/TextFields.h"
#include "record/TreeText.h"

namespace study {

namespace {

// The per-run file's columns, by position.
enum RunsColumn : std::size_t {
  kSeed,
  kGeneration,
  kAverage,
  kBest,
  kSize,
  kFirstGeneral,
  kPopulation = kFirstGeneral + kGeneralityLengths,
  kGenerations,
  kGenerality,
  kTree,
  kSimplified,
  kSimplifiedSize,
  kFirstSimplifiedGeneral,
  kRunsColumns = kFirstSimplifiedGeneral + kMaxGeneralityLength - kMaxEquivalenceLength,
};

// The simplified program sorts the same lists as the final tree up to the
// equivalence's longest length, so the file gives its shares beyond that.
constexpr int kFirstSimplifiedLength = kMaxEquivalenceLength + 1;

constexpr long long kLargest = std::numeric_limits<int>::max();

std::string RunsHeader() {
  std::string header = "seed,generation,average,best,size";
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    header += ",general_" + std::to_string(length);
  }
  header += ",population,generations,generality,tree,simplified,simplified_size";
  for (int length = kFirstSimplifiedLength; length <= kMaxGeneralityLength; ++length) {
    header += ",simplified_general_" + std::to_string(length);
  }
  return header + "\n";
}

std::string ColumnName(std::size_t column) {
  return Split(RunsHeader().substr(0, RunsHeader().size() - 1), ',')[column];
}

// Reads the rows of one file in order, each run's rows from generation 0 to
// the last, and stops at the first fault.
class RunsReader {
 public:
  RunsReader(std::vector<RunRecord>* runs, StudySettings* settings, CsvFault* fault)
      : runs_(runs), settings_(settings), fault_(fault) {}

  bool Row(std::size_t line, const std::string& text);
  // Called after the last row.
  bool End(std::size_t last_line);

 private:
  // Records the fault on the line being read.
  bool Fail(const std::string& what) {
    fault_->line = line_;
    fault_->what = what;
    return false;
  }
  bool Number(const std::vector<std::string>& cells, std::size_t column, long long low,
              long long high, int* value);
  bool Settings(const std::vector<std::string>& cells);
  bool Shares(const std::vector<std::string>& cells, GeneralityCounts* sorted);
  bool ShareCell(const std::vector<std::string>& cells, std::size_t column, int total, int* count);
  bool Tree(const std::vector<std::string>& cells, int generation, int size);
  bool Simplified(const std::vector<std::string>& cells, int generation, int size);

  std::vector<RunRecord>* const runs_;
  StudySettings* const settings_;
  CsvFault* const fault_;
  std::size_t line_ = 0;
  bool settled_ = false;  // whether `*settings_` holds the first row's settings
  GeneralityCounts totals_{};
};

bool RunsReader::Number(const std::vector<std::string>& cells, std::size_t column, long long low,
                        long long high, int* value) {
  long long parsed = 0;
  if (!ParseDecimal(cells[column], &parsed)) {
    return Fail("malformed " + ColumnName(column) + " " + QuotedCell(cells[column]));
  }
  if (parsed < low || parsed > high) {
    return Fail(ColumnName(column) + " " + cells[column] + " is outside " + std::to_string(low) +
                " to " + std::to_string(high));
  }
  *value = static_cast<int>(parsed);
  return true;
}

bool RunsReader::Settings(const std::vector<std::string>& cells) {
  StudySettings row;
  if (!Number(cells, kPopulation, 1, kMaxRunSize, &row.population) ||
      !Number(cells, kGenerations, 1, kMaxRunSize, &row.generations) ||
      !Number(cells, kGenerality, 0, kMaxGeneralityLists, &row.generality)) {
    return false;
  }
  if (!settled_) {
    settled_ = true;
    *settings_ = row;
    totals_ = GeneralityTotals(row.generality);
    return true;
  }
  if (const auto difference = FirstDifference(row, *settings_)) {
    return Fail(std::string(difference->name) + " " + std::to_string(difference->value) +
                " differs from the " + std::to_string(difference->expected) + " of line 2");
  }
  return true;
}

bool RunsReader::Shares(const std::vector<std::string>& cells, GeneralityCounts* sorted) {
  for (std::size_t i = 0; i < sorted->size(); ++i) {
    if (!ShareCell(cells, kFirstGeneral + i, totals_[i], &(*sorted)[i])) {
      return false;
    }
  }
  return true;
}

bool RunsReader::ShareCell(const std::vector<std::string>& cells, std::size_t column, int total,
                           int* count) {
  const std::string& cell = cells[column];
  if (settings_->generality == 0) {
    return cell.empty() ||
           Fail(ColumnName(column) + " " + QuotedCell(cell) + " where generality was not measured");
  }
  return ReadShare(cell, total, count) ||
         Fail("malformed " + ColumnName(column) + " " + QuotedCell(cell) + ": not a share of " +
              std::to_string(total) + " test lists");
}

bool RunsReader::Tree(const std::vector<std::string>& cells, int generation, int size) {
  const std::string& tree = cells[kTree];
  if (generation < settings_->generations) {
    return tree.empty() || Fail("a tree on a row that is not its run's last");
  }
  std::vector<Nodes> kinds;
  if (!ParsePreorderKinds(tree, &kinds)) {
    return Fail(tree.empty() ? "no tree on its run's last row"
                             : "the tree " + QuotedCell(tree) + " is not one whole tree");
  }
  if (kinds.size() != static_cast<std::size_t>(size)) {
    return Fail("the tree has " + std::to_string(kinds.size()) + " nodes, not its size " +
                std::to_string(size));
  }
  runs_->back().final_tree = tree;
  return true;
}

// The first run's last row says whether the runs were simplified; every
// other run must say the same.
bool RunsReader::Simplified(const std::vector<std::string>& cells, int generation, int size) {
  const auto all_empty = [&cells] {
    return std::all_of(cells.begin() + kSimplified, cells.end(),
                       [](const std::string& cell) { return cell.empty(); });
  };
  if (generation < settings_->generations) {
    return all_empty() || Fail("a simplified program on a row that is not its run's last");
  }
  const bool present = !cells[kSimplified].empty();
  if (runs_->size() == 1) {
    settings_->simplify = present;
  } else if (present != settings_->simplify) {
    return Fail(present ? "a simplified program, where the first run has none"
                        : "no simplified program, where the first run has one");
  }
  if (!present) {
    return all_empty() || Fail("simplified figures without a simplified program");
  }
  RunRecord& run = runs_->back();
  std::vector<Nodes> kinds;
  if (!ParsePreorderKinds(cells[kSimplified], &kinds)) {
    return Fail("the simplified program '" + cells[kSimplified] + "' is not one whole tree");
  }
  int simplified_size = 0;
  if (!Number(cells, kSimplifiedSize, 1, size, &simplified_size)) {
    return false;
  }
  if (kinds.size() != static_cast<std::size_t>(simplified_size)) {
    return Fail("the simplified program has " + std::to_string(kinds.size()) +
                " nodes, not its simplified_size " + cells[kSimplifiedSize]);
  }
  run.simplified_tree = cells[kSimplified];
  run.simplified_sorted = run.generations.back().sorted;
  for (int length = kFirstSimplifiedLength; length <= kMaxGeneralityLength; ++length) {
    const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
    if (!ShareCell(cells, kFirstSimplifiedGeneral + length - kFirstSimplifiedLength, totals_[i],
                   &run.simplified_sorted[i])) {
      return false;
    }
  }
  return true;
}

bool RunsReader::Row(std::size_t line, const std::string& text) {
  line_ = line;
  const std::vector<std::string> cells = Split(text, ',');
  if (cells.size() != kRunsColumns) {
    return Fail(std::to_string(cells.size()) + " fields, not " +
                std::to_string(static_cast<std::size_t>(kRunsColumns)));
  }
  if (!Settings(cells)) {
    return false;
  }
  unsigned seed = 0;
  if (!ParseDecimal(cells[kSeed], &seed)) {
    return Fail("malformed seed " + QuotedCell(cells[kSeed]));
  }
  const bool starts = runs_->empty() || runs_->back().generations.size() ==
                                            static_cast<std::size_t>(settings_->generations) + 1;
  if (starts) {
    runs_->emplace_back();
    runs_->back().seed = seed;
  } else if (seed != runs_->back().seed) {
    return Fail("seed " + cells[kSeed] + " starts before seed " +
                std::to_string(runs_->back().seed) + " has all its generations");
  }
  const int expected = static_cast<int>(runs_->back().generations.size());
  if (cells[kGeneration] != std::to_string(expected)) {
    return Fail("generation " + QuotedCell(cells[kGeneration]) + " where seed " + cells[kSeed] +
                " has generation " + std::to_string(expected) + " next");
  }
  GenerationRecord figures;
  if (!Number(cells, kAverage, 0, kLargest, &figures.average) ||
      !Number(cells, kBest, 0, kLargest, &figures.best) ||
      !Number(cells, kSize, 1, kLargest, &figures.size) || !Shares(cells, &figures.sorted)) {
    return false;
  }
  const int generation = expected;
  runs_->back().generations.push_back(figures);
  return Tree(cells, generation, figures.size) && Simplified(cells, generation, figures.size);
}

bool RunsReader::End(std::size_t last_line) {
  line_ = last_line;
  if (runs_->empty()) {
    return Fail("no runs");
  }
  const std::size_t held = runs_->back().generations.size();
  if (held != static_cast<std::size_t>(settings_->generations) + 1) {
    return Fail("seed " + std::to_string(runs_->back().seed) + " stops at generation " +
                std::to_string(held - 1) + " of " + std::to_string(settings_->generations));
  }
  return true;
}

// The simplified program's cells of `run`, all empty when it is null.
void AppendSimplified(const RunRecord* run, const StudySettings& settings,
                      const GeneralityCounts& totals, std::vector<std::string>* cells) {
  if (run == nullptr) {
    cells->resize(cells->size() + kRunsColumns - kSimplified);
    return;
  }
  std::vector<Nodes> kinds;
  ParsePreorderKinds(run->simplified_tree, &kinds);
  cells->push_back(run->simplified_tree);
  cells->push_back(std::to_string(kinds.size()));
  for (int length = kFirstSimplifiedLength; length <= kMaxGeneralityLength; ++length) {
    const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
    cells->push_back(settings.generality > 0 ? FormatShare(run->simplified_sorted[i], totals[i])
                                             : "");
  }
}

}  // namespace

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += (i == 0 ? "" : ",") + cells[i];
  }
  return line + '\n';
}

std::string FormatShare(int sorted, int total) {
  return FormatFraction(static_cast<double>(sorted) / total);
}

// A share must be exactly what RunsCsv prints for some count, so reading it
// back gives that count.
bool ReadShare(const std::string& cell, int total, int* count) {
  if (cell.empty() || cell[0] < '0' || cell[0] > '9') {
    return false;
  }
  char* end = nullptr;
  const double share = std::strtod(cell.c_str(), &end);
  if (*end != '\0' || share > 1) {
    return false;
  }
  *count = static_cast<int>(std::lround(share * total));
  return FormatShare(*count, total) == cell;
}

std::string RunsCsv(const std::vector<RunRecord>& runs, const StudySettings& settings) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  const std::string settings_cells = std::to_string(settings.population) + "," +
                                     std::to_string(settings.generations) + "," +
                                     std::to_string(settings.generality);
  std::string text = RunsHeader();
  for (const RunRecord& run : runs) {
    for (std::size_t g = 0; g < run.generations.size(); ++g) {
      const GenerationRecord& figures = run.generations[g];
      std::vector<std::string> cells = {std::to_string(run.seed), std::to_string(g),
                                        std::to_string(figures.average),
                                        std::to_string(figures.best), std::to_string(figures.size)};
      for (std::size_t i = 0; i < totals.size(); ++i) {
        cells.push_back(settings.generality > 0 ? FormatShare(figures.sorted[i], totals[i]) : "");
      }
      cells.push_back(settings_cells);
      const bool last = g + 1 == run.generations.size();
      cells.push_back(last ? run.final_tree : "");
      AppendSimplified(last && settings.simplify ? &run : nullptr, settings, totals, &cells);
      text += CsvLine(cells);
    }
  }
  return text;
}

bool ReadRunsCsv(const std::string& text, std::vector<RunRecord>* runs, StudySettings* settings,
                 CsvFault* fault) {
  runs->clear();
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.back().empty()) {
    *fault = {lines.size(), "the line is cut short: it has no end of line"};
    return false;
  }
  lines.pop_back();
  if (lines.empty() || lines[0] + '\n' != RunsHeader()) {
    *fault = {1, "not a per-run file: its first line is not the header a study writes"};
    return false;
  }
  RunsReader reader(runs, settings, fault);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!reader.Row(i + 1, lines[i])) {
      return false;
    }
  }
  return reader.End(lines.size());
}

std::string SummaryCsv(const std::vector<SummaryRow>& rows) {
  std::string text = CsvLine(SummaryColumns());
  for (const SummaryRow& row : rows) {
    text += CsvLine(SummaryCells(row));
  }
  return text;
}

}  // namespace study
