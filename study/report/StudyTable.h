#ifndef QUORVANE_STUDY_REPORT_STUDYTABLE_H_
#define QUORVANE_STUDY_REPORT_STUDYTABLE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/Algorithms.h"
#include "report/Summary.h"

namespace study {

// What a study or a merge prints on standard output: a header line saying
// what was run or read, the summary as tables, and closing lines with the
// minimum effort. The tables and the closing lines depend on the rows
// alone; only the header knows how the runs were made.

// "lengths 5 to 9": the lengths that scoring draws its lists from by
// default, or under `settings`.
std::string TrainedLengths();
std::string TrainedLengths(const StudySettings& settings);

// "generality 0.871000 (mean share of the test lists of lengths 5 to 12 it
// sorts)": how general a best program is that sorts `sorted`, from the
// settings' shortest list up.
// REQUIRES: settings.generality > 0.
std::string ProgramGenerality(const GeneralityCounts& sorted, const StudySettings& settings);

// "Study of 100 runs (seeds 1-100), population 600, generations 20,
// generality 1000": what the study made, as a title without its full stop.
// It leaves out the workers, which change nothing the study makes.
std::string StudyTitle(const std::string& seeds, std::size_t runs, const StudySettings& settings);
// The title as the tables' header line, with the workers: "Study of ...,
// jobs 8.\n".
std::string StudyHeader(const std::string& seeds, std::size_t runs, const StudySettings& settings,
                        int jobs);
// The header line of a study resumed from a checkpoint that held `resumed`
// of its runs: "Study of ..., jobs 8, 300 from the checkpoint.\n".
std::string ResumedStudyHeader(const std::string& seeds, std::size_t runs,
                               const StudySettings& settings, int jobs, std::size_t resumed);

// "Merge of 12 runs from 3 files, population 60, generations 5,
// generality 100", without its full stop; and as the header line, with it
// and an end of line.
std::string MergeTitle(std::size_t files, std::size_t runs, const StudySettings& settings);
std::string MergeHeader(std::size_t files, std::size_t runs, const StudySettings& settings);

// The summary's shown parts (see SummaryResult and ShownParts) as aligned
// tables: the scores and solved runs in one, and, when generality was
// measured, the generation and the generality columns in a second one after
// an empty line.
std::string SummaryTable(const std::vector<SummaryRow>& rows);

// "first reached at generation 1, with a 95% interval of 3000 to 4800
// programs conditional on that generation": where E was reached and its
// interval there, which does not account for that generation being the
// one of the minimum.
std::string EffortReached(const MinimumEffort& minimum);

// When generality was measured on a sample of the lists of some trained
// length (N of them where there are more than N), the sentence saying that
// P(general) is an upper bound and which option gives the exact figure;
// none otherwise.
std::optional<std::string> GeneralityBoundSentence(const StudySettings& settings);

// Koza's minimum effort E, its generation and its interval there, or that
// no run reached a best score of 0; then, when generality was measured, the
// same for runs whose best program is general, naming the trained lengths of
// `settings` (the defaults' without them), and GeneralityBoundSentence.
// Each sentence without an end of line; EffortLines puts each on its line.
std::vector<std::string> EffortSentences(const std::vector<SummaryRow>& rows);
std::vector<std::string> EffortSentences(const std::vector<SummaryRow>& rows,
                                         const StudySettings& settings);
std::string EffortLines(const std::vector<SummaryRow>& rows);
std::string EffortLines(const std::vector<SummaryRow>& rows, const StudySettings& settings);

// What a study prints below its header: the summary's tables, the
// algorithms' table when the runs were simplified, and the effort's lines.
std::string StudyTables(const std::vector<SummaryRow>& rows,
                        const std::vector<AlgorithmRow>& algorithms, const StudySettings& settings);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_STUDYTABLE_H_
