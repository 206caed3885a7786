#include "report/Summary.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <tuple>

#include "report/Statistics.h"

namespace study {

namespace {

// For each run, the first generation that meets `success`, or -1.
template <typename Predicate>
std::vector<int> FirstSuccess(const std::vector<RunRecord>& runs, Predicate success) {
  std::vector<int> first;
  first.reserve(runs.size());
  for (const RunRecord& run : runs) {
    int found = -1;
    for (std::size_t g = 0; g < run.generations.size() && found < 0; ++g) {
      if (success(run.generations[g])) {
        found = static_cast<int>(g);
      }
    }
    first.push_back(found);
  }
  return first;
}

// How many runs have succeeded by `generation`, their share with its 95%
// Wilson interval, and Koza's effort for that success with its interval.
struct Successes {
  int count;
  double share;
  Interval interval;
  std::optional<std::int64_t> effort;
  EffortInterval effort_interval;
};

Successes SucceededBy(const std::vector<int>& first_success, int generation, int population) {
  const int count = static_cast<int>(
      std::count_if(first_success.begin(), first_success.end(),
                    [generation](int first) { return first >= 0 && first <= generation; }));
  const int runs = static_cast<int>(first_success.size());
  return {count, static_cast<double>(count) / runs, WilsonInterval(count, runs),
          KozaEffort(population, generation, count, runs),
          KozaEffortInterval(population, generation, count, runs)};
}

// What the rows share: the settings, and each run's first generation that
// solved the problem and that was general.
struct Context {
  const StudySettings& settings;
  GeneralityCounts totals;
  std::vector<int> first_solved;
  std::vector<int> first_general;
};

GeneralityRow Generality(const std::vector<RunRecord>& runs, const Context& context,
                         int generation) {
  std::vector<double> trained;
  std::vector<double> beyond;
  for (const RunRecord& run : runs) {
    const GeneralityCounts& sorted = run.generations[static_cast<std::size_t>(generation)].sorted;
    trained.push_back(
        MeanGenerality(sorted, context.totals, kTrainedFirstLength, kTrainedLastLength));
    beyond.push_back(MeanGenerality(sorted, context.totals, kBeyondFirstLength, kBeyondLastLength));
  }
  const Successes general =
      SucceededBy(context.first_general, generation, context.settings.population);
  GeneralityRow row;
  row.general_median = Quantile(trained, 0.5);
  row.beyond_median = Quantile(beyond, 0.5);
  row.general_runs = general.count;
  row.p_general = general.share;
  row.pg_low = general.interval.low;
  row.pg_high = general.interval.high;
  row.effort_general = general.effort;
  row.effort_general_low = general.effort_interval.low;
  row.effort_general_high = general.effort_interval.high;
  return row;
}

SummaryRow Row(const std::vector<RunRecord>& runs, const Context& context, int generation) {
  std::vector<double> averages;
  std::vector<double> bests;
  std::vector<double> sizes;
  for (const RunRecord& run : runs) {
    const GenerationRecord& figures = run.generations[static_cast<std::size_t>(generation)];
    averages.push_back(figures.average);
    bests.push_back(figures.best);
    sizes.push_back(figures.size);
  }
  const Successes solved =
      SucceededBy(context.first_solved, generation, context.settings.population);
  SummaryRow row;
  row.generation = generation;
  row.runs = static_cast<int>(runs.size());
  row.average_median = Quantile(averages, 0.5);
  row.best_min = static_cast<int>(*std::min_element(bests.begin(), bests.end()));
  row.best_q1 = Quantile(bests, 0.25);
  row.best_median = Quantile(bests, 0.5);
  row.best_q3 = Quantile(bests, 0.75);
  row.best_max = static_cast<int>(*std::max_element(bests.begin(), bests.end()));
  row.solved = solved.count;
  row.p_solved = solved.share;
  row.p_low = solved.interval.low;
  row.p_high = solved.interval.high;
  row.effort = solved.effort;
  row.effort_low = solved.effort_interval.low;
  row.effort_high = solved.effort_interval.high;
  row.size_median = Quantile(sizes, 0.5);
  if (context.settings.generality > 0) {
    row.generality = Generality(runs, context, generation);
  }
  return row;
}

std::string Optional(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : std::string();
}

}  // namespace

std::vector<SummaryRow> Summarize(const std::vector<RunRecord>& runs,
                                  const StudySettings& settings) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  const Context context{
      settings, totals,
      FirstSuccess(runs, [](const GenerationRecord& figures) { return figures.best == 0; }),
      FirstSuccess(runs, [&totals, &settings](const GenerationRecord& figures) {
        return settings.generality > 0 && SortsEveryTrainedList(figures, totals);
      })};
  std::vector<SummaryRow> rows;
  for (int generation = 0; generation <= settings.generations; ++generation) {
    rows.push_back(Row(runs, context, generation));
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
      effort = row.generality ? row.generality->effort_general : std::nullopt;
      interval = row.generality ? EffortInterval{row.generality->effort_general_low,
                                                 row.generality->effort_general_high}
                                : EffortInterval{};
    }
    if (effort && (!minimum || *effort < minimum->effort)) {
      minimum = MinimumEffort{*effort, row.generation, interval};
    }
  }
  return minimum;
}

bool SortsEveryTrainedList(const GenerationRecord& figures, const GeneralityCounts& totals) {
  for (int length = kTrainedFirstLength; length <= kTrainedLastLength; ++length) {
    if (figures.sorted[GeneralityIndex(length)] != totals[GeneralityIndex(length)]) {
      return false;
    }
  }
  return true;
}

double MeanGenerality(const GeneralityCounts& sorted, const GeneralityCounts& totals, int first,
                      int last) {
  double sum = 0;
  for (int length = first; length <= last; ++length) {
    sum += static_cast<double>(sorted[GeneralityIndex(length)]) / totals[GeneralityIndex(length)];
  }
  return sum / (last - first + 1);
}

std::size_t ChooseBestRun(const std::vector<RunRecord>& runs, const StudySettings& settings) {
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  // Compared as a tuple, smaller is better, hence the negated generality.
  const auto rank = [&](const RunRecord& run) {
    const GenerationRecord& last = run.generations.back();
    const double generality =
        settings.generality > 0
            ? MeanGenerality(last.sorted, totals, kTrainedFirstLength, kBeyondLastLength)
            : 0;
    return std::make_tuple(last.best, -generality, last.size, run.seed);
  };
  std::size_t best = 0;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (rank(runs[i]) < rank(runs[best])) {
      best = i;
    }
  }
  return best;
}

const std::vector<std::string>& SummaryColumns() {
  static const std::vector<std::string> kColumns = {"generation",
                                                    "runs",
                                                    "average_median",
                                                    "best_min",
                                                    "best_q1",
                                                    "best_median",
                                                    "best_q3",
                                                    "best_max",
                                                    "solved",
                                                    "p_solved",
                                                    "p_low",
                                                    "p_high",
                                                    "effort",
                                                    "effort_low",
                                                    "effort_high",
                                                    "size_median",
                                                    "general_median",
                                                    "beyond_median",
                                                    "general_runs",
                                                    "p_general",
                                                    "pg_low",
                                                    "pg_high",
                                                    "effort_general",
                                                    "effort_general_low",
                                                    "effort_general_high"};
  return kColumns;
}

std::vector<std::string> SummaryCells(const SummaryRow& row) {
  std::vector<std::string> cells = {std::to_string(row.generation),
                                    std::to_string(row.runs),
                                    FormatFraction(row.average_median),
                                    std::to_string(row.best_min),
                                    FormatFraction(row.best_q1),
                                    FormatFraction(row.best_median),
                                    FormatFraction(row.best_q3),
                                    std::to_string(row.best_max),
                                    std::to_string(row.solved),
                                    FormatFraction(row.p_solved),
                                    FormatFraction(row.p_low),
                                    FormatFraction(row.p_high),
                                    Optional(row.effort),
                                    Optional(row.effort_low),
                                    Optional(row.effort_high),
                                    FormatFraction(row.size_median)};
  if (!row.generality) {
    cells.resize(cells.size() + kGeneralityColumns);
    return cells;
  }
  const GeneralityRow& general = *row.generality;
  cells.insert(cells.end(),
               {FormatFraction(general.general_median), FormatFraction(general.beyond_median),
                std::to_string(general.general_runs), FormatFraction(general.p_general),
                FormatFraction(general.pg_low), FormatFraction(general.pg_high),
                Optional(general.effort_general), Optional(general.effort_general_low),
                Optional(general.effort_general_high)});
  return cells;
}

std::string FormatFraction(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

}  // namespace study
