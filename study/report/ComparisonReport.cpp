/*
 * Puts the outcome of comparing two studies, A and B, into sentences, tables and CSV. The test
 * results come ready in the ComparisonRow list; E is looked up here, by FindMinimumEffort, from
 * each study's own summary, so it can rest on generations that only the longer study has.
 * ComparisonSentences strings the sentence builders together in a fixed order and needs at least
 * one row, because it reads the first and the last. No function changes its inputs, so the pieces
 * can be produced in any order.
 */
#include "report/ComparisonReport.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "report/StudyCsv.h"
#include "report/StudyTable.h"
#include "report/Table.h"

namespace study {

namespace {

// Whether two effort intervals share a value; a missing upper bound is
// unbounded.
bool Overlap(const EffortInterval& a, const EffortInterval& b) {
  // A missing low counts as 0 and a missing high as the largest int64_t. Both ends belong to an
  // interval: 100 to 200 and 200 to 300 overlap, since 100 <= 300 and 200 <= 200, but 100 to 199
  // and 200 to 300 do not, since 200 <= 199 fails.
  constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();
  return a.low.value_or(0) <= b.high.value_or(kUnbounded) &&
         b.low.value_or(0) <= a.high.value_or(kUnbounded);
}

// One study's E for one kind of success, `prefix` naming the study and
// the success.
std::string EffortSentence(const std::string& prefix, const std::optional<MinimumEffort>& effort) {
  if (!effort) {
    return prefix + "no run succeeded, so there is no E.";
  }
  return prefix + "E = " + std::to_string(effort->effort) + " programs (z = 0.99), " +
         EffortReached(*effort) + ".";
}

// Whether the two studies' intervals of E overlap, when both have one.
std::string OverlapSentence(const std::optional<MinimumEffort>& a,
                            const std::optional<MinimumEffort>& b) {
  // Both efforts are dereferenced below, so a pair with either one empty has to end here.
  if (!a || !b) {
    return "Without both, there are no two intervals of E to set side by side.";
  }
  if (Overlap(a->interval, b->interval)) {
    return "The two intervals of E overlap.";
  }
  // Comparing the two values of E picks the study to name: 500 for A against 900 for B gives "A
  // needs fewer programs".
  return std::string("The two intervals of E do not overlap: ") +
         (a->effort < b->effort ? "A" : "B") + " needs fewer programs.";
}

// The two studies' E for one kind of success, each in its sentence, and
// whether their intervals overlap. `what` names the success after "for".
void AddEffortPair(const ComparedStudy& a, const ComparedStudy& b, Success success,
                   const std::string& what, std::vector<std::string>* sentences) {
  // Adds three sentences whatever the studies hold, since both helpers also have a sentence for an
  // empty effort.
  const std::optional<MinimumEffort> effort_a = FindMinimumEffort(a.summary, success);
  const std::optional<MinimumEffort> effort_b = FindMinimumEffort(b.summary, success);
  sentences->push_back(EffortSentence("A, for " + what + ": ", effort_a));
  sentences->push_back(EffortSentence("B, for " + what + ": ", effort_b));
  sentences->push_back(OverlapSentence(effort_a, effort_b));
}

// Why two studies' generality is not compared. REQUIRES: it is not.
std::string NotCompared(const StudySettings& a, const StudySettings& b) {
  std::string why = "Generality is not compared: ";
  // The cases run from the broadest to the narrowest. This one must precede the test for either
  // being 0, which would otherwise put the blame on A alone.
  if (a.generality == 0 && b.generality == 0) {
    return why + "neither study measured it.";
  }
  if (a.generality == 0 || b.generality == 0) {
    return why + (a.generality == 0 ? "A" : "B") + " did not measure it.";
  }
  if (a.generality != b.generality) {
    return why + "A measured it on " + std::to_string(a.generality) +
           " test lists per length and B on " + std::to_string(b.generality) + ".";
  }
  // Reached only with equal, nonzero generality counts, so the difference has to lie in the
  // trained lengths or the passes, and the sentence states both for each study.
  return why + "A calls a program general that sorts every test list of " + TrainedLengths(a) +
         " within " + std::to_string(a.passes) + " passes, and B one of " + TrainedLengths(b) +
         " within " + std::to_string(b.passes) + ".";
}

// `family` is the number of p-values adjusted together, one for each compared generation: 21 rows,
// for generations 0 to 20, give "over 21 generations".
std::string HolmText(double p_holm, std::size_t family) {
  return "(" + FormatProbability(p_holm) + " after Holm's adjustment over " +
         std::to_string(family) + (family == 1 ? " generation)" : " generations)");
}

// `what` is a verb phrase that completes "5 of 200 runs of B", which lets the same sentence serve
// solved runs and general programs.
std::string RateSentence(const ComparisonRow& row, const RateComparison& rate,
                         const std::string& what, std::size_t family) {
  return "At generation " + std::to_string(row.generation) + ", " +
         std::to_string(rate.successes_a) + " of " + std::to_string(row.runs_a) +
         " runs of A and " + std::to_string(rate.successes_b) + " of " +
         std::to_string(row.runs_b) + " of B " + what +
         "; Fisher's exact test gives p = " + FormatProbability(rate.p) + " " +
         HolmText(rate.p_holm, family) + ".";
}

// A lower best score is the better one, 0 being solved, so an A12 above 0.5 speaks for A and one
// below it for B.
std::string ScoreSentence(const ComparisonRow& row, std::size_t family) {
  return "At generation " + std::to_string(row.generation) + ", the median best scores are " +
         FormatFraction(row.best_median_a) + " (A) and " + FormatFraction(row.best_median_b) +
         " (B); the Mann-Whitney U test gives p = " + FormatProbability(row.p_best) + " " +
         HolmText(row.p_best_holm, family) + ", and a run of A ends it with the lower best " +
         "score with probability A12 = " + FormatFraction(row.a12_best) + ", a tie counting half.";
}

}  // namespace

std::string ComparisonTitle(const ComparedStudy& a, const ComparedStudy& b) {
  // Only generations that both studies reached can be compared: with 20 generations in A and 50 in
  // B, the title ends at 20.
  const int last = std::min(a.settings.generations, b.settings.generations);
  return "Comparison of A (--compare) with B (--against) over generations 0 to " +
         std::to_string(last);
}

std::string ComparedStudyFact(const ComparedStudy& study) {
  return std::to_string(study.runs) + (study.runs == 1 ? " run from " : " runs from ") +
         std::to_string(study.files) + (study.files == 1 ? " file, " : " files, ") +
         SettingsText(study.settings) + ".";
}

std::string ComparisonHeader(const ComparedStudy& a, const ComparedStudy& b) {
  return TextLines(
      {ComparisonTitle(a, b) + ".", "A: " + ComparedStudyFact(a), "B: " + ComparedStudyFact(b)});
}

// Takes its cells from ComparisonResult, as ComparisonCsv does, so a change to the columns there
// reaches both outputs.
std::string ComparisonTable(const std::vector<ComparisonRow>& rows) {
  return TerminalTables(ComparisonResult(rows));
}

std::string ComparisonCsv(const std::vector<ComparisonRow>& rows) {
  return CsvTable(ComparisonResult(rows));
}

std::vector<std::string> ComparisonSentences(const std::vector<ComparisonRow>& rows,
                                             const ComparedStudy& a, const ComparedStudy& b) {
  std::vector<std::string> sentences;
  AddEffortPair(a, b, Success::kSolved, "a best score of 0", &sentences);
  // The first row decides for the whole comparison. The last row's `general` is dereferenced
  // further down on the strength of it, so the rows must either all have it or all lack it.
  const bool compared = rows[0].general.has_value();
  const std::string general =
      "a best program that sorts every test list of " + TrainedLengths(a.settings);
  if (compared) {
    AddEffortPair(a, b, Success::kGeneral, general, &sentences);
    // Generality is compared only where both studies measured it alike, so
    // A's sentence holds for B too.
    if (std::optional<std::string> bound = GeneralityBoundSentence(a.settings)) {
      sentences.push_back(*std::move(bound));
    }
  } else {
    sentences.push_back(NotCompared(a.settings, b.settings));
  }
  const ComparisonRow& last = rows.back();
  // Only the last row is put into words, but its p-values were adjusted over all rows, hence
  // rows.size() as the family.
  sentences.push_back(
      RateSentence(last, last.solved, "have reached a best score of 0", rows.size()));
  sentences.push_back(ScoreSentence(last, rows.size()));
  if (compared) {
    sentences.push_back(RateSentence(last, *last.general, "have had " + general, rows.size()));
  }
  return sentences;
}

std::string ComparisonLines(const std::vector<ComparisonRow>& rows, const ComparedStudy& a,
                            const ComparedStudy& b) {
  return TextLines(ComparisonSentences(rows, a, b));
}

std::string ComparisonPlotData(const ComparedStudy& study) {
  std::string text =
      "generation,programs,p_solved,p_low,p_high,best_q1,best_median,best_q3,population,"
      "generations,runs\n";
  // These three values are the same on every row, so they are joined once and passed as the final
  // cell, to fill the header's last three columns.
  const std::string settings = std::to_string(study.settings.population) + "," +
                               std::to_string(study.settings.generations) + "," +
                               std::to_string(study.runs);
  for (const SummaryRow& row : study.summary) {
    // Generation 0 already costs a full population, hence the + 1: a population of 600 has made
    // 600 * 21 = 12600 programs after generation 20. Widening the population first keeps the
    // product in 64 bits.
    const std::int64_t programs = std::int64_t{study.settings.population} * (row.generation + 1);
    text += CsvLine({std::to_string(row.generation), std::to_string(programs),
                     FormatFraction(row.p_solved), FormatFraction(row.p_low),
                     FormatFraction(row.p_high), FormatFraction(row.best_q1),
                     FormatFraction(row.best_median), FormatFraction(row.best_q3), settings});
  }
  return text;
}

}  // namespace study
