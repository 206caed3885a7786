/*
 * Groups runs by the behaviour of their simplified programs and turns the groups into a ranked
 * table or CSV. A run is looked up by program text first and by behaviour second, so a repeated
 * text skips the costly step. Algorithms are referred to by index, which stays valid while their
 * vector grows. Runs are counted as they arrive; medians and ranks are worked out when the rows
 * are asked for.
 */
#include "report/Algorithms.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "record/Equivalence.h"
#include "record/TreeText.h"
#include "report/Summary.h"
#include "report/Table.h"

namespace study {

namespace {

std::vector<Nodes> Kinds(const std::string& program) {
  std::vector<Nodes> kinds;
  // Every record's programs were checked whole when received or read.
  ParsePreorderKinds(program, &kinds);
  return kinds;
}

// The position in `generations` is the generation number, so bests of 7, 3, 0, 0 give 2.
std::optional<int> FirstSolved(const RunRecord& run) {
  for (std::size_t g = 0; g < run.generations.size(); ++g) {
    if (run.generations[g].best == 0) {
      return static_cast<int>(g);
    }
  }
  return std::nullopt;
}

std::optional<double> Median(const ValueCounts& counts) {
  // An empty set has no median, so Quantile is not asked for one.
  return counts.Count() == 0 ? std::nullopt : std::optional<double>(counts.Quantile(0.5));
}

bool Smaller(const AlgorithmRow& a, const AlgorithmRow& b) {
  return std::tie(a.size, a.program) < std::tie(b.size, b.program);
}

std::vector<TableColumn> Columns() {
  std::vector<TableColumn> columns = {{"algorithm", CellFormat::kCount},
                                      {"runs", CellFormat::kCount},
                                      {"size", CellFormat::kCount}};
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    columns.push_back({"general_" + std::to_string(length), CellFormat::kFraction});
  }
  columns.push_back({"first_solved_median", CellFormat::kFraction});
  columns.push_back({"program", CellFormat::kText, ColumnGroup::kScores, Alignment::kAsIs});
  return columns;
}

// The cells follow the order of Columns(), so a change to one needs the same change to the other.
std::vector<CellValue> Values(std::size_t rank, const AlgorithmRow& row,
                              const StudySettings& settings, const GeneralityCounts& totals) {
  std::vector<CellValue> values = {NumberCell(static_cast<double>(rank)), NumberCell(row.runs),
                                   NumberCell(row.size)};
  for (std::size_t l = 0; l < totals.size(); ++l) {
    // The cast before the division keeps the fraction: 3 of 4 lists give 0.75, not 0. When
    // generality was not measured the cell is empty and nothing is divided.
    values.push_back(settings.generality > 0
                         ? NumberCell(static_cast<double>(row.sorted[l]) / totals[l])
                         : CellValue{});
  }
  values.push_back(row.solved_median ? NumberCell(*row.solved_median) : CellValue{});
  values.push_back(TextCell(row.program));
  return values;
}

}  // namespace

void AlgorithmTally::Add(const RunRecord& run) {
  const auto known = by_program_.find(run.simplified_tree);
  const std::size_t index = known != by_program_.end() ? known->second : Place(run.simplified_tree);
  // Taken after Place, which may grow the vector and move its elements.
  Algorithm& algorithm = algorithms_[index];
  AlgorithmRow candidate;
  candidate.program = run.simplified_tree;
  candidate.size = static_cast<int>(Kinds(run.simplified_tree).size());
  candidate.sorted = run.simplified_sorted;
  // A newly placed algorithm has a blank row of size 0, which no candidate would beat, so a count
  // of 0 runs forces the first fill.
  if (algorithm.row.runs == 0 || Smaller(candidate, algorithm.row)) {
    // The candidate starts at 0 runs, so the count so far is carried over before the row is
    // replaced.
    candidate.runs = algorithm.row.runs;
    algorithm.row = std::move(candidate);
  }
  ++algorithm.row.runs;
  if (const std::optional<int> first = FirstSolved(run)) {
    algorithm.first_solved.Add(*first);
  }
}

std::size_t AlgorithmTally::Place(const std::string& program) {
  const Behaviour behaviour(Kinds(program));
  const auto [first, last] = by_fingerprint_.equal_range(behaviour.Fingerprint());
  for (auto candidate = first; candidate != last; ++candidate) {
    // Different behaviours may share a fingerprint, so Matches decides. Whichever program the row
    // holds at the moment will do, since the programs of one algorithm are equivalent.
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
  // by_program_ gives each text one algorithm, so no two rows share a program and the order has no
  // ties that could let the order of the runs show.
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

ResultTable AlgorithmsResult(const std::vector<AlgorithmRow>& rows, const StudySettings& settings) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  ResultTable table;
  table.columns = Columns();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    table.rows.push_back(FormatCells(table.columns, Values(i + 1, rows[i], settings, totals)));
  }
  return table;
}

std::string AlgorithmsTable(const std::vector<AlgorithmRow>& rows, const StudySettings& settings) {
  return AlignedTable(AlgorithmsResult(rows, settings));
}

std::string AlgorithmsCsv(const std::vector<AlgorithmRow>& rows, const StudySettings& settings) {
  return CsvTable(AlgorithmsResult(rows, settings));
}

}  // namespace study
