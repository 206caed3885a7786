/*
 * Compares two studies generation by generation, from their summary counts to test results and
 * table cells. Compare first turns each study's counts of first successes into running totals,
 * then builds a row per shared generation with raw p-values, and last adjusts these across the
 * rows. The adjustment has to wait for the rows because it depends on the whole family of
 * p-values. The generality part of a row is optional, and Compare fills it for every row or for
 * none.
 */
#include "report/Comparison.h"

#include <algorithm>

#include "report/Summary.h"

namespace study {

namespace {

// Per generation, the runs that had succeeded by then: the sums of those
// that first succeeded at it and at every generation before.
std::vector<std::int64_t> SucceededBy(const SummaryCounts& counts,
                                      std::int64_t SummaryCounts::Generation::*first) {
  std::vector<std::int64_t> so_far;
  std::int64_t sum = 0;
  for (const SummaryCounts::Generation& generation : counts.Generations()) {
    // `first` picks the field to add up: counts of 2, 0 and 3 give 2, 2 and 5.
    sum += generation.*first;
    so_far.push_back(sum);
  }
  return so_far;
}

// What the comparison needs of one study: its counts and, per generation,
// its runs solved and general by then.
struct ComparedCounts {
  explicit ComparedCounts(const SummaryCounts& summary)
      : counts(summary),
        solved(SucceededBy(summary, &SummaryCounts::Generation::first_solved)),
        general(SucceededBy(summary, &SummaryCounts::Generation::first_general)) {}

  // Held by reference, so the summary must outlive this object, as Compare's arguments do.
  const SummaryCounts& counts;
  const std::vector<std::int64_t> solved;
  const std::vector<std::int64_t> general;
};

// Holm's adjustment over the rows of one family: `get` gives a row's
// p-value and where its adjusted value goes.
template <typename Get>
void AdjustFamily(std::vector<ComparisonRow>* rows, Get get) {
  std::vector<double> p;
  for (ComparisonRow& row : *rows) {
    p.push_back(get(row).first);
  }
  // Holm's method multiplies the smallest p by the number of rows, the next by one fewer and so
  // on, capped at 1 and never falling below the one before: 0.01, 0.04 and 0.03 become 0.03, 0.06
  // and 0.06.
  const std::vector<double> adjusted = HolmAdjust(p);
  for (std::size_t i = 0; i < rows->size(); ++i) {
    *get((*rows)[i]).second = adjusted[i];
  }
}

// Leaves `p_holm` alone; AdjustFamily sets it once the other rows exist.
RateComparison CompareRates(std::int64_t successes_a, std::int64_t runs_a, std::int64_t successes_b,
                            std::int64_t runs_b) {
  RateComparison rate;
  rate.successes_a = successes_a;
  rate.successes_b = successes_b;
  rate.p = FisherExactTest(successes_a, runs_a, successes_b, runs_b);
  return rate;
}

ComparisonRow CompareGeneration(const ComparedCounts& a, const ComparedCounts& b, int generation,
                                bool general) {
  const auto g = static_cast<std::size_t>(generation);
  const ValueCounts& best_a = a.counts.Generations()[g].bests;
  const ValueCounts& best_b = b.counts.Generations()[g].bests;
  ComparisonRow row;
  row.generation = generation;
  // Generation 0 counts as well, so a population of 500 at generation 3 makes 500 * 4 = 2000
  // programs. Widening the first factor makes the product 64-bit.
  row.programs_a = std::int64_t{a.counts.Settings().population} * (generation + 1);
  row.programs_b = std::int64_t{b.counts.Settings().population} * (generation + 1);
  // The number of bests recorded at this generation serves as the number of runs for both rates.
  row.runs_a = best_a.Count();
  row.runs_b = best_b.Count();
  row.solved = CompareRates(a.solved[g], row.runs_a, b.solved[g], row.runs_b);
  row.best_median_a = best_a.Quantile(0.5);
  row.best_median_b = best_b.Quantile(0.5);
  row.p_best = MannWhitneyTest(best_a, best_b);
  row.a12_best = VarghaDelaneyLower(best_a, best_b);
  if (general) {
    row.general = CompareRates(a.general[g], row.runs_a, b.general[g], row.runs_b);
  }
  return row;
}

// A double holds whole numbers exactly up to 2^53.
CellValue Count(std::int64_t count) { return NumberCell(static_cast<double>(count)); }

// ComparisonCells lists its values in this order, so the two must change together. The generality
// columns come last, as a group of their own, because a row may lack them.
const std::vector<TableColumn>& ComparisonTableColumns() {
  constexpr CellFormat kCount = CellFormat::kCount;
  constexpr CellFormat kFraction = CellFormat::kFraction;
  constexpr CellFormat kProbability = CellFormat::kProbability;
  static const std::vector<TableColumn> kColumns =
      GroupedColumns({{"generation", kCount},
                      {"programs_a", kCount},
                      {"programs_b", kCount},
                      {"solved_a", kCount},
                      {"solved_b", kCount},
                      {"p_solved", kProbability},
                      {"p_solved_holm", kProbability},
                      {"best_median_a", kFraction},
                      {"best_median_b", kFraction},
                      {"p_best", kProbability},
                      {"p_best_holm", kProbability},
                      {"a12_best", kFraction}},
                     {{"general_a", kCount},
                      {"general_b", kCount},
                      {"p_general", kProbability},
                      {"p_general_holm", kProbability}});
  return kColumns;
}

}  // namespace

bool GeneralityComparable(const StudySettings& a, const StudySettings& b) {
  // Testing `a` for more than 0 is enough, since the equality carries it over to `b`.
  return a.generality > 0 && a.generality == b.generality && a.min_length == b.min_length &&
         a.max_length == b.max_length && a.passes == b.passes;
}

std::vector<ComparisonRow> Compare(const SummaryCounts& a, const SummaryCounts& b) {
  const bool general = GeneralityComparable(a.Settings(), b.Settings());
  // The last generation is included: studies of 50 and 80 generations give 51 rows, 0 to 50, and
  // the longer one's later generations have no partner.
  const int last = std::min(a.Settings().generations, b.Settings().generations);
  const ComparedCounts in_a(a);
  const ComparedCounts in_b(b);
  std::vector<ComparisonRow> rows;
  for (int generation = 0; generation <= last; ++generation) {
    rows.push_back(CompareGeneration(in_a, in_b, generation, general));
  }
  // The p-values for solved, best and general are adjusted as separate families, each over the
  // number of rows.
  AdjustFamily(&rows,
               [](ComparisonRow& row) { return std::make_pair(row.solved.p, &row.solved.p_holm); });
  AdjustFamily(&rows,
               [](ComparisonRow& row) { return std::make_pair(row.p_best, &row.p_best_holm); });
  // Otherwise `row.general` is empty and must not be dereferenced.
  if (general) {
    AdjustFamily(&rows, [](ComparisonRow& row) {
      return std::make_pair(row.general->p, &row.general->p_holm);
    });
  }
  return rows;
}

const std::vector<std::string>& ComparisonColumns() {
  static const std::vector<std::string> kColumns = ColumnNames(ComparisonTableColumns());
  return kColumns;
}

std::vector<std::string> ComparisonCells(const ComparisonRow& row) {
  std::vector<CellValue> values = {
      Count(row.generation),         Count(row.programs_a),         Count(row.programs_b),
      Count(row.solved.successes_a), Count(row.solved.successes_b), NumberCell(row.solved.p),
      NumberCell(row.solved.p_holm), NumberCell(row.best_median_a), NumberCell(row.best_median_b),
      NumberCell(row.p_best),        NumberCell(row.p_best_holm),   NumberCell(row.a12_best)};
  // Appended last to match the column order: 12 values without generality, 16 with it.
  if (row.general) {
    values.insert(values.end(), {Count(row.general->successes_a), Count(row.general->successes_b),
                                 NumberCell(row.general->p), NumberCell(row.general->p_holm)});
  }
  return FormatCells(ComparisonTableColumns(), values);
}

ResultTable ComparisonResult(const std::vector<ComparisonRow>& rows) {
  ResultTable table;
  table.columns = ComparisonTableColumns();
  for (const ComparisonRow& row : rows) {
    table.rows.push_back(ComparisonCells(row));
  }
  // Compare makes the same choice for every row, so the first one speaks for them all; the test
  // for no rows must come before rows[0] is read.
  table.with_generality = !rows.empty() && rows[0].general.has_value();
  return table;
}

}  // namespace study
