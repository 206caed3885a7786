/*
 * Turns per-generation counts into summary rows, picks the least effort and the best final run,
 * and renders rows as text. Summarize over records feeds them into a SummaryCounts and hands it to
 * the other overload, which walks the generations in order, keeps running totals of successes, and
 * has Row build each line. SummaryCells then pairs a row's values by position with
 * SummaryTableColumns, and SummaryResult gathers them into one table. The span, generality and
 * ranking functions here are also called by SummaryCounts::Add, so a change to them alters what is
 * counted as well as what is reported.
 */
#include "report/Summary.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "report/Statistics.h"
#include "report/SummaryCounts.h"

namespace study {

namespace {

// How many runs have succeeded by `generation`, their share with its 95%
// Wilson interval, and Koza's effort for that success with its interval.
struct Successes {
  int count;
  double share;
  Interval interval;
  std::optional<std::int64_t> effort;
  EffortInterval effort_interval;
};

// `count` of `runs` have succeeded by `generation`.
Successes SucceededBy(int count, int runs, int generation, int population) {
  // The cast keeps the division from being done in integers, where 3 of 4 would give 0 instead of
  // 0.75. `runs` must be above 0, which Summarize requires of its input.
  return {count, static_cast<double>(count) / runs, WilsonInterval(count, runs),
          KozaEffort(population, generation, count, runs),
          KozaEffortInterval(population, generation, count, runs)};
}

// The runs that have succeeded by a generation, both ways: the sums of the
// runs that first succeeded at it and at every generation before.
struct SucceededSoFar {
  int solved = 0;
  int general = 0;
};

GeneralityRow Generality(const SummaryCounts& counts, int generation, int general_so_far) {
  const SummaryCounts::Generation& figures =
      counts.Generations()[static_cast<std::size_t>(generation)];
  const int runs = static_cast<int>(counts.Runs());
  const Successes general =
      SucceededBy(general_so_far, runs, generation, counts.Settings().population);
  GeneralityRow row;
  row.general_median = figures.trained.Quantile(0.5);
  row.beyond_median = figures.beyond.Quantile(0.5);
  row.general_runs = general.count;
  row.p_general = general.share;
  row.pg_low = general.interval.low;
  row.pg_high = general.interval.high;
  row.effort_general = general.effort;
  row.effort_general_low = general.effort_interval.low;
  row.effort_general_high = general.effort_interval.high;
  return row;
}

// Medians, quartiles and extremes describe this generation alone, while the solved and general
// figures are cumulative and come from `so_far`. A run solved earlier still counts here even if
// its best score has since risen.
SummaryRow Row(const SummaryCounts& counts, int generation, const SucceededSoFar& so_far) {
  const SummaryCounts::Generation& figures =
      counts.Generations()[static_cast<std::size_t>(generation)];
  const int runs = static_cast<int>(counts.Runs());
  const Successes solved =
      SucceededBy(so_far.solved, runs, generation, counts.Settings().population);
  SummaryRow row;
  row.generation = generation;
  row.runs = runs;
  row.average_median = figures.averages.Quantile(0.5);
  row.best_min = static_cast<int>(figures.bests.Min());
  row.best_q1 = figures.bests.Quantile(0.25);
  row.best_median = figures.bests.Quantile(0.5);
  row.best_q3 = figures.bests.Quantile(0.75);
  row.best_max = static_cast<int>(figures.bests.Max());
  row.solved = solved.count;
  row.p_solved = solved.share;
  row.p_low = solved.interval.low;
  row.p_high = solved.interval.high;
  row.effort = solved.effort;
  row.effort_low = solved.effort_interval.low;
  row.effort_high = solved.effort_interval.high;
  row.size_median = figures.sizes.Quantile(0.5);
  // A run adds its three population figures together or not at all, so one count stands for all
  // three. With 10 runs of which 9 hold figures, 9 != 10 and the medians stay unset, rather than
  // describing a part of the runs as if it were the whole.
  if (figures.distinct_trees.Count() == counts.Runs()) {
    row.mean_size_median = figures.mean_sizes.Quantile(0.5);
    row.largest_size_median = figures.largest_sizes.Quantile(0.5);
    row.distinct_median = figures.distinct_trees.Quantile(0.5);
  }
  // SummaryCounts::Add leaves the trained and beyond counts empty when generality is 0, so there
  // would be no median to take.
  if (counts.Settings().generality > 0) {
    row.generality = Generality(counts, generation, so_far.general);
  }
  return row;
}

// The size of the last column group below and of the last block of cells in SummaryCells; the
// three must change together.
constexpr std::size_t kPopulationColumns = 3;

// A missing median becomes an empty cell, so it can't be mistaken for a median of 0.
CellValue MedianCell(const std::optional<double>& median) {
  return median ? NumberCell(*median) : CellValue{};
}

// The order is a contract with SummaryCells, which supplies values by position and not by name: 16
// scores columns, 9 generality, 3 population, 28 in all. A column added here needs its value at
// the same place there, or the later values land under the wrong names.
const std::vector<TableColumn>& SummaryTableColumns() {
  constexpr CellFormat kCount = CellFormat::kCount;
  constexpr CellFormat kFraction = CellFormat::kFraction;
  // Built on the first call and kept for the whole program, so the returned reference stays valid.
  static const std::vector<TableColumn> kColumns =
      GroupedColumns({{"generation", kCount},
                      {"runs", kCount},
                      {"average_median", kFraction},
                      {"best_min", kCount},
                      {"best_q1", kFraction},
                      {"best_median", kFraction},
                      {"best_q3", kFraction},
                      {"best_max", kCount},
                      {"solved", kCount},
                      {"p_solved", kFraction},
                      {"p_low", kFraction},
                      {"p_high", kFraction},
                      {"effort", kCount},
                      {"effort_low", kCount},
                      {"effort_high", kCount},
                      {"size_median", kFraction}},
                     {{"general_median", kFraction},
                      {"beyond_median", kFraction},
                      {"general_runs", kCount},
                      {"p_general", kFraction},
                      {"pg_low", kFraction},
                      {"pg_high", kFraction},
                      {"effort_general", kCount},
                      {"effort_general_low", kCount},
                      {"effort_general_high", kCount}},
                     {{"mean_size_median", kFraction},
                      {"largest_size_median", kFraction},
                      {"distinct_median", kFraction}});
  return kColumns;
}

}  // namespace

std::vector<SummaryRow> Summarize(const std::vector<RunRecord>& runs,
                                  const StudySettings& settings) {
  SummaryCounts counts(settings);
  for (const RunRecord& run : runs) {
    counts.Add(run);
  }
  return Summarize(counts);
}

std::vector<SummaryRow> Summarize(const SummaryCounts& counts) {
  std::vector<SummaryRow> rows;
  SucceededSoFar so_far;
  // The bound is inclusive because generation 0 has a row too: 50 generations give 51 rows.
  for (int generation = 0; generation <= counts.Settings().generations; ++generation) {
    const SummaryCounts::Generation& figures =
        counts.Generations()[static_cast<std::size_t>(generation)];
    // A run is counted in first_solved at one generation at most, so the sum never counts it twice
    // and never falls: first counts of 0, 2, 1 give 0, 2, 3 solved. The sums must be updated
    // before Row is called, so that a success at this very generation is included.
    so_far.solved += static_cast<int>(figures.first_solved);
    so_far.general += static_cast<int>(figures.first_general);
    rows.push_back(Row(counts, generation, so_far));
  }
  return rows;
}

std::optional<MinimumEffort> FindMinimumEffort(const std::vector<SummaryRow>& rows,
                                               Success success) {
  std::optional<MinimumEffort> minimum;
  for (const SummaryRow& row : rows) {
    std::optional<std::int64_t> effort = row.effort;
    EffortInterval interval{row.effort_low, row.effort_high};
    if (success == Success::kGeneral) {
      // A row without generality yields no effort, so the test below passes over it.
      effort = row.generality ? row.generality->effort_general : std::nullopt;
      interval = row.generality ? EffortInterval{row.generality->effort_general_low,
                                                 row.generality->effort_general_high}
                                : EffortInterval{};
    }
    // The strict comparison keeps the earliest generation on a tie: efforts of 900, 600, 600 at
    // generations 3, 4, 5 give generation 4. The interval is taken from that same row, not
    // minimized on its own.
    if (effort && (!minimum || *effort < minimum->effort)) {
      minimum = MinimumEffort{*effort, row.generation, interval};
    }
  }
  return minimum;
}

LengthSpan TrainedSpan(const StudySettings& settings) {
  return {settings.min_length, settings.max_length};
}

// When max_length is already kMaxGeneralityLength, `first` is one more than `last`. That is the
// empty span, for which MeanGenerality gives 0.
LengthSpan BeyondSpan(const StudySettings& settings) {
  return {settings.max_length + 1, kMaxGeneralityLength};
}

// Uses the default lengths whatever a study's settings say; SummaryCounts::Add passes the study's
// own span to the other overload.
bool SortsEveryTrainedList(const GenerationRecord& figures, const GeneralityCounts& totals) {
  return SortsEveryTrainedList(figures, totals, {kTrainedFirstLength, kTrainedLastLength});
}

bool SortsEveryTrainedList(const GenerationRecord& figures, const GeneralityCounts& totals,
                           LengthSpan trained) {
  // An empty span gives true, since no length can fail. Whole counts are compared, not shares, so
  // rounding plays no part.
  for (int length = trained.first; length <= trained.last; ++length) {
    if (figures.sorted[GeneralityIndex(length)] != totals[GeneralityIndex(length)]) {
      return false;
    }
  }
  return true;
}

double MeanGenerality(const GeneralityCounts& sorted, const GeneralityCounts& totals, int first,
                      int last) {
  // Also keeps the division at the end from being by zero, which `first` = `last` + 1 would cause.
  if (first > last) {
    return 0;
  }
  double sum = 0;
  for (int length = first; length <= last; ++length) {
    // Each length weighs the same however many test lists it has: 1 of 2 and 4 of 4 give (0.5 + 1)
    // / 2 = 0.75, not 5 / 6.
    sum += static_cast<double>(sorted[GeneralityIndex(length)]) / totals[GeneralityIndex(length)];
  }
  return sum / (last - first + 1);
}

bool BetterFinalRun(const RunRecord& run, const RunRecord& other, const StudySettings& settings) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  // Compared as a tuple, smaller is better, hence the negated generality.
  const auto rank = [&](const RunRecord& candidate) {
    const GenerationRecord& last = candidate.generations.back();
    const double generality =
        settings.generality > 0
            ? MeanGenerality(last.sorted, totals, TrainedSpan(settings).first, kMaxGeneralityLength)
            : 0;
    return std::make_tuple(last.best, -generality, last.size, candidate.seed);
  };
  return rank(run) < rank(other);
}

std::size_t ChooseBestRun(const std::vector<RunRecord>& runs, const StudySettings& settings) {
  // An empty `runs` would also give 0, an index that names no run.
  std::size_t best = 0;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (BetterFinalRun(runs[i], runs[best], settings)) {
      best = i;
    }
  }
  return best;
}

const std::vector<std::string>& SummaryColumns() {
  // Derived from the same column list that formats the cells, so names and cells keep one order.
  static const std::vector<std::string> kColumns = ColumnNames(SummaryTableColumns());
  return kColumns;
}

std::vector<std::string> SummaryCells(const SummaryRow& row) {
  std::vector<CellValue> values = {
      NumberCell(row.generation), NumberCell(row.runs),         NumberCell(row.average_median),
      NumberCell(row.best_min),   NumberCell(row.best_q1),      NumberCell(row.best_median),
      NumberCell(row.best_q3),    NumberCell(row.best_max),     NumberCell(row.solved),
      NumberCell(row.p_solved),   NumberCell(row.p_low),        NumberCell(row.p_high),
      OptionalCell(row.effort),   OptionalCell(row.effort_low), OptionalCell(row.effort_high),
      NumberCell(row.size_median)};
  if (row.generality) {
    const GeneralityRow& general = *row.generality;
    values.insert(values.end(),
                  {NumberCell(general.general_median), NumberCell(general.beyond_median),
                   NumberCell(general.general_runs), NumberCell(general.p_general),
                   NumberCell(general.pg_low), NumberCell(general.pg_high),
                   OptionalCell(general.effort_general), OptionalCell(general.effort_general_low),
                   OptionalCell(general.effort_general_high)});
  }
  // Pads a row without generality so that the population cells still land in their own columns: 28
  // - 3 = 25, so 16 values gain 9 empty ones. With generality there are 25 already and nothing
  // changes.
  values.resize(SummaryColumns().size() - kPopulationColumns);
  values.insert(values.end(),
                {MedianCell(row.mean_size_median), MedianCell(row.largest_size_median),
                 MedianCell(row.distinct_median)});
  return FormatCells(SummaryTableColumns(), values);
}

ResultTable SummaryResult(const std::vector<SummaryRow>& rows) {
  ResultTable table;
  table.columns = SummaryTableColumns();
  for (const SummaryRow& row : rows) {
    table.rows.push_back(SummaryCells(row));
  }
  // The first row decides for the whole table, and no rows means neither part is shown. The flags
  // only steer which parts are displayed; the columns are there either way.
  table.with_generality = !rows.empty() && rows[0].generality.has_value();
  table.with_population = !rows.empty() && rows[0].distinct_median.has_value();
  return table;
}

}  // namespace study
