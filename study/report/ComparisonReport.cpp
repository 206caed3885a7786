#include "report/ComparisonReport.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "report/StudyCsv.h"
#include "report/StudyTable.h"

namespace study {

namespace {

using Lines = std::vector<std::vector<std::string>>;

std::vector<std::string> ScorePart(std::vector<std::string> cells) {
  cells.resize(cells.size() - kComparisonGeneralityColumns);
  return cells;
}

std::vector<std::string> GeneralityPart(const std::vector<std::string>& cells) {
  std::vector<std::string> part = {cells[0]};
  part.insert(part.end(), cells.end() - kComparisonGeneralityColumns, cells.end());
  return part;
}

std::string StudyLine(const char* name, const ComparedStudy& study) {
  return std::string(name) + ": " + std::to_string(study.runs) +
         (study.runs == 1 ? " run from " : " runs from ") + std::to_string(study.files) +
         (study.files == 1 ? " file, " : " files, ") + SettingsText(study.settings) + ".\n";
}

// Whether two effort intervals share a value; a missing upper bound is
// unbounded.
bool Overlap(const EffortInterval& a, const EffortInterval& b) {
  constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();
  return a.low.value_or(0) <= b.high.value_or(kUnbounded) &&
         b.low.value_or(0) <= a.high.value_or(kUnbounded);
}

// The two studies' E for one kind of success, each on its line, and whether
// their intervals overlap. `what` names the success after "for".
std::string EffortPair(const ComparedStudy& a, const ComparedStudy& b, Success success,
                       const std::string& what) {
  const std::optional<MinimumEffort> efforts[] = {FindMinimumEffort(a.summary, success),
                                                  FindMinimumEffort(b.summary, success)};
  const char* names[] = {"A", "B"};
  std::string lines;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string prefix = std::string(names[i]) + ", for " + what + ": ";
    if (efforts[i]) {
      lines += prefix + "E = " + std::to_string(efforts[i]->effort) + " programs (z = 0.99), " +
               EffortReached(*efforts[i]) + ".\n";
    } else {
      lines += prefix + "no run succeeded, so there is no E.\n";
    }
  }
  if (!efforts[0] || !efforts[1]) {
    return lines + "Without both, there are no two intervals of E to set side by side.\n";
  }
  if (Overlap(efforts[0]->interval, efforts[1]->interval)) {
    return lines + "The two intervals of E overlap.\n";
  }
  const bool a_lower = efforts[0]->effort < efforts[1]->effort;
  return lines + "The two intervals of E do not overlap: " + (a_lower ? "A" : "B") +
         " needs fewer programs.\n";
}

// Why two studies' generality is not compared. REQUIRES: it is not.
std::string NotCompared(const StudySettings& a, const StudySettings& b) {
  std::string why = "Generality is not compared: ";
  if (a.generality == 0 && b.generality == 0) {
    return why + "neither study measured it.\n";
  }
  if (a.generality == 0 || b.generality == 0) {
    return why + (a.generality == 0 ? "A" : "B") + " did not measure it.\n";
  }
  return why + "A measured it on " + std::to_string(a.generality) +
         " test lists per length and B on " + std::to_string(b.generality) + ".\n";
}

std::string HolmText(double p_holm, std::size_t family) {
  return "(" + FormatProbability(p_holm) + " after Holm's adjustment over " +
         std::to_string(family) + (family == 1 ? " generation)" : " generations)");
}

std::string RateSentence(const ComparisonRow& row, const RateComparison& rate,
                         const std::string& what, std::size_t family) {
  return "At generation " + std::to_string(row.generation) + ", " +
         std::to_string(rate.successes_a) + " of " + std::to_string(row.runs_a) +
         " runs of A and " + std::to_string(rate.successes_b) + " of " +
         std::to_string(row.runs_b) + " of B " + what +
         "; Fisher's exact test gives p = " + FormatProbability(rate.p) + " " +
         HolmText(rate.p_holm, family) + ".\n";
}

std::string ScoreSentence(const ComparisonRow& row, std::size_t family) {
  return "At generation " + std::to_string(row.generation) + ", the median best scores are " +
         FormatFraction(row.best_median_a) + " (A) and " + FormatFraction(row.best_median_b) +
         " (B); the Mann-Whitney U test gives p = " + FormatProbability(row.p_best) + " " +
         HolmText(row.p_best_holm, family) + ", and a run of A ends it with the lower best " +
         "score with probability A12 = " + FormatFraction(row.a12_best) +
         ", a tie counting half.\n";
}

}  // namespace

std::string ComparisonHeader(const ComparedStudy& a, const ComparedStudy& b) {
  const int last = std::min(a.settings.generations, b.settings.generations);
  return "Comparison of A (--compare) with B (--against) over generations 0 to " +
         std::to_string(last) + ".\n" + StudyLine("A", a) + StudyLine("B", b);
}

std::string ComparisonTable(const std::vector<ComparisonRow>& rows) {
  Lines scores = {ScorePart(ComparisonColumns())};
  Lines generality = {GeneralityPart(ComparisonColumns())};
  for (const ComparisonRow& row : rows) {
    const std::vector<std::string> cells = ComparisonCells(row);
    scores.push_back(ScorePart(cells));
    generality.push_back(GeneralityPart(cells));
  }
  const bool compared = !rows.empty() && rows[0].general.has_value();
  return AlignedTable(scores) + (compared ? "\n" + AlignedTable(generality) : "");
}

std::string ComparisonCsv(const std::vector<ComparisonRow>& rows) {
  std::string text = CsvLine(ComparisonColumns());
  for (const ComparisonRow& row : rows) {
    text += CsvLine(ComparisonCells(row));
  }
  return text;
}

std::string ComparisonLines(const std::vector<ComparisonRow>& rows, const ComparedStudy& a,
                            const ComparedStudy& b) {
  std::string lines = EffortPair(a, b, Success::kSolved, "a best score of 0");
  const bool compared = rows[0].general.has_value();
  const std::string general = "a best program that sorts every test list of " + TrainedLengths();
  if (compared) {
    lines += EffortPair(a, b, Success::kGeneral, general);
  } else {
    lines += NotCompared(a.settings, b.settings);
  }
  const ComparisonRow& last = rows.back();
  lines += RateSentence(last, last.solved, "have reached a best score of 0", rows.size());
  lines += ScoreSentence(last, rows.size());
  if (compared) {
    lines += RateSentence(last, *last.general, "have had " + general, rows.size());
  }
  return lines;
}

std::string ComparisonPlotData(const ComparedStudy& study) {
  std::string text =
      "generation,programs,p_solved,p_low,p_high,best_q1,best_median,best_q3,population,"
      "generations,runs\n";
  const std::string settings = std::to_string(study.settings.population) + "," +
                               std::to_string(study.settings.generations) + "," +
                               std::to_string(study.runs);
  for (const SummaryRow& row : study.summary) {
    const std::int64_t programs = std::int64_t{study.settings.population} * (row.generation + 1);
    text += CsvLine({std::to_string(row.generation), std::to_string(programs),
                     FormatFraction(row.p_solved), FormatFraction(row.p_low),
                     FormatFraction(row.p_high), FormatFraction(row.best_q1),
                     FormatFraction(row.best_median), FormatFraction(row.best_q3), settings});
  }
  return text;
}

}  // namespace study
