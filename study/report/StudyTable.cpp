/*
 * Builds the text a study or a merge prints: titles and header lines, the summary tables, and
 * closing sentences on the minimum effort. Each function returns a string and keeps no state; the
 * figures come from the summary rows, while the settings supply the wording and the trained
 * lengths. StudyTables puts the body together, and EffortSentences decides which closing sentences
 * apply. Titles and sentence fragments carry no end of line, so the functions that build on them
 * add the punctuation.
 */
#include "report/StudyTable.h"

#include <utility>

#include "record/Generality.h"
#include "report/Table.h"

namespace study {

namespace {

// An absent bound means the interval has no limit on that side, so it prints as a word: "3000 to
// unbounded".
std::string Bound(const std::optional<std::int64_t>& bound) {
  return bound ? std::to_string(*bound) : "unbounded";
}

std::string Runs(std::size_t runs) { return std::to_string(runs) + (runs == 1 ? " run" : " runs"); }

// An absent minimum means that no generation gives an effort to report, so the optional is read
// only after that check.
std::string SolvedSentence(const std::vector<SummaryRow>& rows) {
  const std::optional<MinimumEffort> solved = FindMinimumEffort(rows, Success::kSolved);
  if (!solved) {
    return "No run reached a best score of 0, so there is no computational effort to report.";
  }
  return "Minimum computational effort E = " + std::to_string(solved->effort) +
         " programs (z = 0.99), " + EffortReached(*solved) + ".";
}

std::string GeneralSentence(const std::vector<SummaryRow>& rows, const StudySettings& settings) {
  const std::optional<MinimumEffort> general = FindMinimumEffort(rows, Success::kGeneral);
  if (!general) {
    return "No run's best program sorted every test list of " + TrainedLengths(settings) +
           ", so there is no computational effort to report for that.";
  }
  return "For a best program that sorts every test list of " + TrainedLengths(settings) +
         ", E = " + std::to_string(general->effort) + " programs, " + EffortReached(*general) + ".";
}

}  // namespace

std::string TrainedLengths() { return TrainedLengths(StudySettings()); }

// Walks the lengths upwards to find the first trained one whose test lists are fewer than its
// permutations. With 1000 lists and lengths 5 to 9, 5! = 120 and 6! = 720 are covered in full, but
// 7! = 5040 is not, so the sentence says "each length from 7 to 9".
std::optional<std::string> GeneralityBoundSentence(const StudySettings& settings) {
  const LengthSpan trained = TrainedSpan(settings);
  const GeneralityCounts totals = GeneralityTotals(settings.generality);
  std::optional<int> first_sampled;
  int permutations = 1;  // L! for the L reached; at most 9!
  for (int length = 1; length <= trained.last; ++length) {
    // Lengths below the trained ones must be multiplied in too: with a first length of 5, the
    // product is already 24 when 5 is reached.
    permutations *= length;
    // A generality of 0 means nothing was measured, so it must not count as a sample. The first
    // match is kept because L! only grows, and the longer lengths are then sampled as well.
    if (!first_sampled && length >= trained.first && settings.generality > 0 &&
        totals[GeneralityIndex(length)] < permutations) {
      first_sampled = length;
    }
  }
  if (!first_sampled) {
    return std::nullopt;
  }
  // A sample of 50000 covers 8! = 40320 but not 9! = 362880, so with 9 as the last length only
  // "length 9" is named.
  const std::string lengths = *first_sampled == trained.last
                                  ? "length " + std::to_string(trained.last)
                                  : "each length from " + std::to_string(*first_sampled) + " to " +
                                        std::to_string(trained.last);
  return "P(general) is an upper bound: it tests a sample of " +
         std::to_string(settings.generality) + " of the lists of " + lengths +
         ", and a program that sorts those may miss another; --generality " +
         std::to_string(kMaxGeneralityLists) + " tests every list, for the exact figure.";
}

std::string TrainedLengths(const StudySettings& settings) {
  const LengthSpan trained = TrainedSpan(settings);
  return "lengths " + std::to_string(trained.first) + " to " + std::to_string(trained.last);
}

// The mean runs on to kMaxGeneralityLength, not to the last trained length, so it also counts
// lengths the program was not scored on.
std::string ProgramGenerality(const GeneralityCounts& sorted, const StudySettings& settings) {
  const int first = TrainedSpan(settings).first;
  return "generality " +
         FormatFraction(MeanGenerality(sorted, GeneralityTotals(settings.generality), first,
                                       kMaxGeneralityLength)) +
         " (mean share of the test lists of lengths " + std::to_string(first) + " to " +
         std::to_string(kMaxGeneralityLength) + " it sorts)";
}

std::string StudyTitle(const std::string& seeds, std::size_t runs, const StudySettings& settings) {
  return "Study of " + Runs(runs) + " (seeds " + seeds + "), " + SettingsText(settings);
}

std::string StudyHeader(const std::string& seeds, std::size_t runs, const StudySettings& settings,
                        int jobs) {
  return StudyTitle(seeds, runs, settings) + ", jobs " + std::to_string(jobs) + ".\n";
}

std::string ResumedStudyHeader(const std::string& seeds, std::size_t runs,
                               const StudySettings& settings, int jobs, std::size_t resumed) {
  return StudyTitle(seeds, runs, settings) + ", jobs " + std::to_string(jobs) + ", " +
         std::to_string(resumed) + " from the checkpoint.\n";
}

std::string MergeTitle(std::size_t files, std::size_t runs, const StudySettings& settings) {
  return "Merge of " + Runs(runs) + " from " + std::to_string(files) +
         (files == 1 ? " file, " : " files, ") + SettingsText(settings);
}

std::string MergeHeader(std::size_t files, std::size_t runs, const StudySettings& settings) {
  return MergeTitle(files, runs, settings) + ".\n";
}

std::string SummaryTable(const std::vector<SummaryRow>& rows) {
  return TerminalTables(SummaryResult(rows));
}

// A fragment without capital or full stop, since both effort sentences place it after their E and
// close it themselves.
std::string EffortReached(const MinimumEffort& minimum) {
  return "first reached at generation " + std::to_string(minimum.generation) +
         ", with a 95% interval of " + Bound(minimum.interval.low) + " to " +
         Bound(minimum.interval.high) + " programs conditional on that generation";
}

// Takes the default settings, so rows made under others need the overload below, or the lengths
// and the sample size named would be wrong.
std::vector<std::string> EffortSentences(const std::vector<SummaryRow>& rows) {
  return EffortSentences(rows, StudySettings());
}

std::vector<std::string> EffortSentences(const std::vector<SummaryRow>& rows,
                                         const StudySettings& settings) {
  std::vector<std::string> sentences = {SolvedSentence(rows)};
  // The first row stands for all of them; the check for no rows must come before it is read.
  if (!rows.empty() && rows[0].generality) {
    sentences.push_back(GeneralSentence(rows, settings));
    if (std::optional<std::string> bound = GeneralityBoundSentence(settings)) {
      sentences.push_back(std::move(*bound));
    }
  }
  return sentences;
}

std::string EffortLines(const std::vector<SummaryRow>& rows) {
  return TextLines(EffortSentences(rows));
}

std::string EffortLines(const std::vector<SummaryRow>& rows, const StudySettings& settings) {
  return TextLines(EffortSentences(rows, settings));
}

std::string StudyTables(const std::vector<SummaryRow>& rows,
                        const std::vector<AlgorithmRow>& algorithms,
                        const StudySettings& settings) {
  // The parentheses are needed because + binds tighter than ?:. The leading "\n" sets the
  // algorithms' table off with an empty line, and without simplification `algorithms` is not read.
  return SummaryTable(rows) +
         (settings.simplify ? "\n" + AlgorithmsTable(algorithms, settings) : "") +
         EffortLines(rows, settings);
}

}  // namespace study
