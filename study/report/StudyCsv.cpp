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

}  // namespace

std::string RunsCsvHeader() {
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

namespace {

std::string ColumnName(std::size_t column) {
  return Split(RunsCsvHeader().substr(0, RunsCsvHeader().size() - 1), ',')[column];
}

}  // namespace

bool RunsCsvReader::Number(const std::vector<std::string>& cells, std::size_t column, long long low,
                           long long high, int* value) {
  long long parsed = 0;
  if (!ParseWrittenDecimal(cells[column], &parsed)) {
    return Fail("malformed " + ColumnName(column) + " " + QuotedCell(cells[column]));
  }
  if (parsed < low || parsed > high) {
    return Fail(ColumnName(column) + " " + cells[column] + " is outside " + std::to_string(low) +
                " to " + std::to_string(high));
  }
  *value = static_cast<int>(parsed);
  return true;
}

bool RunsCsvReader::ReadSettings(const std::vector<std::string>& cells) {
  StudySettings row;
  if (!Number(cells, kPopulation, 1, kMaxRunSize, &row.population) ||
      !Number(cells, kGenerations, 1, kMaxRunSize, &row.generations) ||
      !Number(cells, kGenerality, 0, kMaxGeneralityLists, &row.generality)) {
    return false;
  }
  if (!settled_) {
    settled_ = true;
    settings_ = row;
    totals_ = GeneralityTotals(row.generality);
    return true;
  }
  if (const auto difference = FirstDifference(row, settings_)) {
    return Fail(std::string(difference->name) + " " + std::to_string(difference->value) +
                " differs from the " + std::to_string(difference->expected) + " of line 2");
  }
  return true;
}

bool RunsCsvReader::Shares(const std::vector<std::string>& cells, GeneralityCounts* sorted) {
  for (std::size_t i = 0; i < sorted->size(); ++i) {
    if (!ShareCell(cells, kFirstGeneral + i, totals_[i], &(*sorted)[i])) {
      return false;
    }
  }
  return true;
}

bool RunsCsvReader::ShareCell(const std::vector<std::string>& cells, std::size_t column, int total,
                              int* count) {
  const std::string& cell = cells[column];
  if (settings_.generality == 0) {
    return cell.empty() ||
           Fail(ColumnName(column) + " " + QuotedCell(cell) + " where generality was not measured");
  }
  return ReadShare(cell, total, count) ||
         Fail("malformed " + ColumnName(column) + " " + QuotedCell(cell) + ": not a share of " +
              std::to_string(total) + " test lists");
}

bool RunsCsvReader::Tree(const std::vector<std::string>& cells, int generation, int size) {
  const std::string& tree = cells[kTree];
  if (generation < settings_.generations) {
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
  current_.final_tree = tree;
  return true;
}

// The first run's last row says whether the runs were simplified; every
// other run must say the same.
bool RunsCsvReader::Simplified(const std::vector<std::string>& cells, int generation, int size) {
  const auto all_empty = [&cells] {
    return std::all_of(cells.begin() + kSimplified, cells.end(),
                       [](const std::string& cell) { return cell.empty(); });
  };
  if (generation < settings_.generations) {
    return all_empty() || Fail("a simplified program on a row that is not its run's last");
  }
  const bool present = !cells[kSimplified].empty();
  if (runs_ == 0) {
    settings_.simplify = present;
  } else if (present != settings_.simplify) {
    return Fail(present ? "a simplified program, where the first run has none"
                        : "no simplified program, where the first run has one");
  }
  if (!present) {
    return all_empty() || Fail("simplified figures without a simplified program");
  }
  RunRecord& run = current_;
  std::vector<Nodes> kinds;
  if (!ParsePreorderKinds(cells[kSimplified], &kinds)) {
    return Fail("the simplified program " + QuotedCell(cells[kSimplified]) +
                " is not one whole tree");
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

bool RunsCsvReader::Row(const std::string& text) {
  const std::vector<std::string> cells = Split(text, ',');
  if (cells.size() != kRunsColumns) {
    return Fail(std::to_string(cells.size()) + " fields, not " +
                std::to_string(static_cast<std::size_t>(kRunsColumns)));
  }
  if (!ReadSettings(cells)) {
    return false;
  }
  unsigned seed = 0;
  if (!ParseWrittenDecimal(cells[kSeed], &seed)) {
    return Fail("malformed seed " + QuotedCell(cells[kSeed]));
  }
  if (current_.generations.empty()) {
    current_.seed = seed;
    first_line_ = line_;
  } else if (seed != current_.seed) {
    return Fail("seed " + cells[kSeed] + " starts before seed " + std::to_string(current_.seed) +
                " has all its generations");
  }
  const int expected = static_cast<int>(current_.generations.size());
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
  current_.generations.push_back(figures);
  if (!Tree(cells, generation, figures.size) || !Simplified(cells, generation, figures.size)) {
    return false;
  }
  if (generation < settings_.generations) {
    return true;
  }
  ++runs_;
  const bool taken = run_(current_, first_line_);
  current_ = RunRecord();
  return taken;
}

namespace {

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
  std::string text = RunsCsvHeader();
  for (const RunRecord& run : runs) {
    text += RunsCsvRows(run, settings);
  }
  return text;
}

std::string RunsCsvRows(const RunRecord& run, const StudySettings& settings) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  const std::string settings_cells = std::to_string(settings.population) + "," +
                                     std::to_string(settings.generations) + "," +
                                     std::to_string(settings.generality);
  std::string text;
  for (std::size_t g = 0; g < run.generations.size(); ++g) {
    const GenerationRecord& figures = run.generations[g];
    std::vector<std::string> cells = {std::to_string(run.seed), std::to_string(g),
                                      std::to_string(figures.average), std::to_string(figures.best),
                                      std::to_string(figures.size)};
    for (std::size_t i = 0; i < totals.size(); ++i) {
      cells.push_back(settings.generality > 0 ? FormatShare(figures.sorted[i], totals[i]) : "");
    }
    cells.push_back(settings_cells);
    const bool last = g + 1 == run.generations.size();
    cells.push_back(last ? run.final_tree : "");
    AppendSimplified(last && settings.simplify ? &run : nullptr, settings, totals, &cells);
    text += CsvLine(cells);
  }
  return text;
}

RunsCsvReader::RunsCsvReader(RunTaker run, CsvFault* fault) : run_(std::move(run)), fault_(fault) {}

bool RunsCsvReader::Fail(const std::string& what) {
  fault_->line = line_;
  fault_->what = what;
  return false;
}

bool RunsCsvReader::Line(const std::string& text) {
  ++line_;
  if (line_ == 1) {
    return text + '\n' == RunsCsvHeader() ||
           Fail("not a per-run file: its first line is not the header a study writes");
  }
  return Row(text);
}

bool RunsCsvReader::CutLine() {
  ++line_;
  return Fail("the line is cut short: it has no end of line");
}

bool RunsCsvReader::End() {
  if (line_ == 0) {
    line_ = 1;
    return Fail("not a per-run file: its first line is not the header a study writes");
  }
  if (current_.generations.empty()) {
    return true;
  }
  const std::size_t held = current_.generations.size();
  return Fail("seed " + std::to_string(current_.seed) + " stops at generation " +
              std::to_string(held - 1) + " of " + std::to_string(settings_.generations));
}

bool ReadRunsCsv(const std::string& text, std::vector<RunRecord>* runs, StudySettings* settings,
                 CsvFault* fault) {
  runs->clear();
  RunsCsvReader reader(
      [runs](const RunRecord& run, std::size_t) {
        runs->push_back(run);
        return true;
      },
      fault);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      return reader.CutLine();
    }
    if (!reader.Line(text.substr(start, end - start))) {
      return false;
    }
    start = end + 1;
  }
  if (!reader.End()) {
    return false;
  }
  if (reader.Settled()) {
    *settings = reader.Settings();
  }
  return true;
}

std::string SummaryCsv(const std::vector<SummaryRow>& rows) {
  std::string text = CsvLine(SummaryColumns());
  for (const SummaryRow& row : rows) {
    text += CsvLine(SummaryCells(row));
  }
  return text;
}

}  // namespace study
