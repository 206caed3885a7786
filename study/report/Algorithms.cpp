#include "report/Algorithms.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "record/Equivalence.h"
#include "record/TreeText.h"
#include "report/Statistics.h"
#include "report/StudyCsv.h"
#include "report/StudyTable.h"
#include "report/Summary.h"

namespace study {

namespace {

std::vector<Nodes> Kinds(const std::string& program) {
  std::vector<Nodes> kinds;
  // Every record's programs were checked whole when received or read.
  ParsePreorderKinds(program, &kinds);
  return kinds;
}

std::optional<int> FirstSolved(const RunRecord& run) {
  for (std::size_t g = 0; g < run.generations.size(); ++g) {
    if (run.generations[g].best == 0) {
      return static_cast<int>(g);
    }
  }
  return std::nullopt;
}

std::optional<double> Median(const std::map<int, int>& counts) {
  std::vector<double> sample;
  for (const auto& [generation, runs] : counts) {
    sample.insert(sample.end(), static_cast<std::size_t>(runs), generation);
  }
  return sample.empty() ? std::nullopt : std::optional<double>(Quantile(sample, 0.5));
}

bool Smaller(const AlgorithmRow& a, const AlgorithmRow& b) {
  return std::tie(a.size, a.program) < std::tie(b.size, b.program);
}

std::vector<std::string> Columns() {
  std::vector<std::string> columns = {"algorithm", "runs", "size"};
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    columns.push_back("general_" + std::to_string(length));
  }
  columns.emplace_back("first_solved_median");
  columns.emplace_back("program");
  return columns;
}

std::vector<std::vector<std::string>> Lines(const std::vector<AlgorithmRow>& rows,
                                            const StudySettings& settings) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  std::vector<std::vector<std::string>> lines = {Columns()};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AlgorithmRow& row = rows[i];
    std::vector<std::string> cells = {std::to_string(i + 1), std::to_string(row.runs),
                                      std::to_string(row.size)};
    for (std::size_t l = 0; l < totals.size(); ++l) {
      cells.push_back(settings.generality > 0 ? FormatShare(row.sorted[l], totals[l]) : "");
    }
    cells.push_back(row.solved_median ? FormatFraction(*row.solved_median) : "");
    cells.push_back(row.program);
    lines.push_back(std::move(cells));
  }
  return lines;
}

}  // namespace

void AlgorithmTally::Add(const RunRecord& run) {
  const auto known = by_program_.find(run.simplified_tree);
  const std::size_t index = known != by_program_.end() ? known->second : Place(run.simplified_tree);
  Algorithm& algorithm = algorithms_[index];
  AlgorithmRow candidate;
  candidate.program = run.simplified_tree;
  candidate.size = static_cast<int>(Kinds(run.simplified_tree).size());
  candidate.sorted = run.simplified_sorted;
  if (algorithm.row.runs == 0 || Smaller(candidate, algorithm.row)) {
    candidate.runs = algorithm.row.runs;
    algorithm.row = std::move(candidate);
  }
  ++algorithm.row.runs;
  if (const std::optional<int> first = FirstSolved(run)) {
    ++algorithm.first_solved[*first];
  }
}

std::size_t AlgorithmTally::Place(const std::string& program) {
  const Behaviour behaviour(Kinds(program));
  const auto [first, last] = by_fingerprint_.equal_range(behaviour.Fingerprint());
  for (auto candidate = first; candidate != last; ++candidate) {
    if (behaviour.Matches(Kinds(algorithms_[candidate->second].row.program))) {
      by_program_.emplace(program, candidate->second);
      return candidate->second;
    }
  }
  const std::size_t index = algorithms_.size();
  algorithms_.emplace_back();
  by_fingerprint_.emplace(behaviour.Fingerprint(), index);
  by_program_.emplace(program, index);
  return index;
}

std::vector<AlgorithmRow> AlgorithmTally::Rows() const {
  std::vector<AlgorithmRow> rows;
  for (const Algorithm& algorithm : algorithms_) {
    rows.push_back(algorithm.row);
    rows.back().solved_median = Median(algorithm.first_solved);
  }
  std::sort(rows.begin(), rows.end(), [](const AlgorithmRow& a, const AlgorithmRow& b) {
    return a.runs != b.runs ? a.runs > b.runs : Smaller(a, b);
  });
  return rows;
}

std::vector<AlgorithmRow> FindAlgorithms(const std::vector<RunRecord>& runs) {
  AlgorithmTally tally;
  for (const RunRecord& run : runs) {
    tally.Add(run);
  }
  return tally.Rows();
}

std::string AlgorithmsTable(const std::vector<AlgorithmRow>& rows, const StudySettings& settings) {
  const std::vector<std::vector<std::string>> lines = Lines(rows, settings);
  const std::vector<std::size_t> widths = ColumnWidths(lines);
  std::string table;
  for (const std::vector<std::string>& cells : lines) {
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      table += std::string(widths[i] - cells[i].size() + (i == 0 ? 0 : 2), ' ') + cells[i];
    }
    table += "  " + cells.back() + '\n';
  }
  return table;
}

std::string AlgorithmsCsv(const std::vector<AlgorithmRow>& rows, const StudySettings& settings) {
  std::string text;
  for (const std::vector<std::string>& cells : Lines(rows, settings)) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      text += (i == 0 ? "" : ",") + cells[i];
    }
    text += '\n';
  }
  return text;
}

}  // namespace study
