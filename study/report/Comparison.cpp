#include "report/Comparison.h"

#include <algorithm>
#include <cstdio>

#include "report/Summary.h"

namespace study {

namespace {

// For each generation from `first` on, one more success.
void CountFrom(std::size_t first, std::vector<GenerationCounts>* generations,
               std::int64_t GenerationCounts::*count) {
  for (std::size_t g = first; g < generations->size(); ++g) {
    ++((*generations)[g].*count);
  }
}

// Holm's adjustment over the rows of one family: `get` gives a row's
// p-value and where its adjusted value goes.
template <typename Get>
void AdjustFamily(std::vector<ComparisonRow>* rows, Get get) {
  std::vector<double> p;
  for (ComparisonRow& row : *rows) {
    p.push_back(get(row).first);
  }
  const std::vector<double> adjusted = HolmAdjust(p);
  for (std::size_t i = 0; i < rows->size(); ++i) {
    *get((*rows)[i]).second = adjusted[i];
  }
}

RateComparison CompareRates(std::int64_t successes_a, std::int64_t runs_a, std::int64_t successes_b,
                            std::int64_t runs_b) {
  RateComparison rate;
  rate.successes_a = successes_a;
  rate.successes_b = successes_b;
  rate.p = FisherExactTest(successes_a, runs_a, successes_b, runs_b);
  return rate;
}

ComparisonRow CompareGeneration(const StudyCounts& a, const StudyCounts& b, int generation,
                                bool general) {
  const GenerationCounts& in_a = a.Generations()[static_cast<std::size_t>(generation)];
  const GenerationCounts& in_b = b.Generations()[static_cast<std::size_t>(generation)];
  ComparisonRow row;
  row.generation = generation;
  row.programs_a = std::int64_t{a.Settings().population} * (generation + 1);
  row.programs_b = std::int64_t{b.Settings().population} * (generation + 1);
  row.runs_a = RunCount(in_a.best);
  row.runs_b = RunCount(in_b.best);
  row.solved = CompareRates(in_a.solved, row.runs_a, in_b.solved, row.runs_b);
  row.best_median_a = HistogramQuantile(in_a.best, 0.5);
  row.best_median_b = HistogramQuantile(in_b.best, 0.5);
  row.p_best = MannWhitneyTest(in_a.best, in_b.best);
  row.a12_best = VarghaDelaneyLower(in_a.best, in_b.best);
  if (general) {
    row.general = CompareRates(in_a.general, row.runs_a, in_b.general, row.runs_b);
  }
  return row;
}

std::string Count(std::int64_t count) { return std::to_string(count); }

}  // namespace

StudyCounts::StudyCounts(const StudySettings& settings)
    : settings_(settings),
      totals_(GeneralityTotals(settings.generality)),
      generations_(static_cast<std::size_t>(settings.generations) + 1) {}

void StudyCounts::Add(const RunRecord& run) {
  bool solved = false;
  bool general = false;
  for (std::size_t g = 0; g < generations_.size(); ++g) {
    const GenerationRecord& figures = run.generations[g];
    ++generations_[g].best[figures.best];
    if (!solved && figures.best == 0) {
      solved = true;
      CountFrom(g, &generations_, &GenerationCounts::solved);
    }
    if (!general && settings_.generality > 0 && SortsEveryTrainedList(figures, totals_)) {
      general = true;
      CountFrom(g, &generations_, &GenerationCounts::general);
    }
  }
}

bool GeneralityComparable(const StudySettings& a, const StudySettings& b) {
  return a.generality > 0 && a.generality == b.generality;
}

std::vector<ComparisonRow> Compare(const StudyCounts& a, const StudyCounts& b) {
  const bool general = GeneralityComparable(a.Settings(), b.Settings());
  const int last = std::min(a.Settings().generations, b.Settings().generations);
  std::vector<ComparisonRow> rows;
  for (int generation = 0; generation <= last; ++generation) {
    rows.push_back(CompareGeneration(a, b, generation, general));
  }
  AdjustFamily(&rows,
               [](ComparisonRow& row) { return std::make_pair(row.solved.p, &row.solved.p_holm); });
  AdjustFamily(&rows,
               [](ComparisonRow& row) { return std::make_pair(row.p_best, &row.p_best_holm); });
  if (general) {
    AdjustFamily(&rows, [](ComparisonRow& row) {
      return std::make_pair(row.general->p, &row.general->p_holm);
    });
  }
  return rows;
}

const std::vector<std::string>& ComparisonColumns() {
  static const std::vector<std::string> kColumns = {
      "generation",    "programs_a",    "programs_b",    "solved_a",      "solved_b",    "p_solved",
      "p_solved_holm", "best_median_a", "best_median_b", "p_best",        "p_best_holm", "a12_best",
      "general_a",     "general_b",     "p_general",     "p_general_holm"};
  return kColumns;
}

std::vector<std::string> ComparisonCells(const ComparisonRow& row) {
  std::vector<std::string> cells = {std::to_string(row.generation),
                                    Count(row.programs_a),
                                    Count(row.programs_b),
                                    Count(row.solved.successes_a),
                                    Count(row.solved.successes_b),
                                    FormatProbability(row.solved.p),
                                    FormatProbability(row.solved.p_holm),
                                    FormatFraction(row.best_median_a),
                                    FormatFraction(row.best_median_b),
                                    FormatProbability(row.p_best),
                                    FormatProbability(row.p_best_holm),
                                    FormatFraction(row.a12_best)};
  if (!row.general) {
    cells.resize(cells.size() + kComparisonGeneralityColumns);
    return cells;
  }
  cells.insert(cells.end(),
               {Count(row.general->successes_a), Count(row.general->successes_b),
                FormatProbability(row.general->p), FormatProbability(row.general->p_holm)});
  return cells;
}

std::string FormatProbability(double p) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", p);
  return text;
}

}  // namespace study
