/*
 * Checks the text made from a comparison of two studies: the header, the aligned table, the CSV,
 * the closing lines and the plot data. Study and Rows build the inputs by hand from simple
 * formulas, so the expected text can be worked out without running a study or a statistical test.
 * The two are independent: efforts, intervals and settings come from the studies, while counts and
 * p-values come from the rows, and ComparisonLines joins them. A test must therefore pass rows and
 * studies that agree on whether generality was compared.
 */
#include "StudySupport.h"
#include "report/ComparisonReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessSupport.h"

namespace study {
namespace {

// The comparison's generality columns, general_a to p_general_holm, which
// end its row.
constexpr std::size_t kComparisonGeneralityColumns = 4;

// A study whose summary reaches E = `effort` at generation 1 with the
// interval `low` to `high`, or never when `effort` is 0; generality is
// measured when `generality` > 0, with the same E.
ComparedStudy Study(int population, int generality, std::int64_t effort, std::int64_t low,
                    std::int64_t high) {
  ComparedStudy study;
  study.files = 2;
  study.runs = 40;
  study.settings = SettingsOf(population, 2, generality);
  // The formulas give a different figure at generations 0, 1 and 2, for example medians of 4, 3
  // and 2, so a row printed in the wrong place would show.
  for (int g = 0; g <= 2; ++g) {
    SummaryRow row;
    row.generation = g;
    row.p_solved = 0.25 * g;
    row.p_low = 0.125 * g;
    row.p_high = 0.375 * g;
    row.best_q1 = 0;
    row.best_median = 4 - g;
    row.best_q3 = 10 - g;
    // Generation 0 gets no effort, and generation 2 costs 100 more than generation 1. With
    // `effort` 1200 the rows hold none, 1200 and 1300, which makes generation 1 the cheapest and
    // the one the closing lines must name.
    if (effort > 0 && g >= 1) {
      row.effort = effort + std::int64_t{g - 1} * 100;
      row.effort_low = low;
      row.effort_high = high;
    }
    if (generality > 0) {
      // The optional has to hold a row before the fields below are written through it. They copy
      // the effort as it stands, so a study with `effort` 0 has generality rows without an effort
      // too.
      row.generality = GeneralityRow{};
      row.generality->effort_general = row.effort;
      row.generality->effort_general_low = row.effort_low;
      row.generality->effort_general_high = row.effort_high;
    }
    study.summary.push_back(row);
  }
  return study;
}

// Two generations whose program counts are 600 and 1200 for A, 300 and 600 for B. The p-values are
// fixed and do not follow from the counts, as only their printing is under test; `general` decides
// whether the optional generality comparison is filled in.
std::vector<ComparisonRow> Rows(bool general) {
  std::vector<ComparisonRow> rows(2);
  for (int g = 0; g < 2; ++g) {
    ComparisonRow& row = rows[static_cast<std::size_t>(g)];
    row.generation = g;
    row.programs_a = std::int64_t{600} * (g + 1);
    row.programs_b = std::int64_t{300} * (g + 1);
    row.runs_a = 40;
    row.runs_b = 40;
    row.solved = {10 + g, 5 + g, 0.25, 0.5};
    row.best_median_a = 2;
    row.best_median_b = 3.5;
    row.p_best = 0.0123;
    row.p_best_holm = 0.0246;
    row.a12_best = 0.625;
    if (general) {
      row.general = RateComparison{8 + g, 4 + g, 0.125, 0.25};
    }
  }
  return rows;
}

TEST(ComparisonReportTest, HeaderSaysWhatEachSetHolds) {
  EXPECT_EQ(ComparisonHeader(Study(600, 1000, 0, 0, 0), Study(300, 0, 0, 0, 0)),
            "Comparison of A (--compare) with B (--against) over generations 0 to 2.\n"
            "A: 40 runs from 2 files, population 600, generations 2, generality 1000.\n"
            "B: 40 runs from 2 files, population 300, generations 2, generality off.\n");
}

// The page takes the title and each study's fact as they are, the header
// adds the full stop and the studies' names.
TEST(ComparisonReportTest, TheTitleAndTheFactsAreTheHeadersParts) {
  const ComparedStudy a = Study(600, 1000, 0, 0, 0);
  const ComparedStudy b = Study(300, 0, 0, 0, 0);
  EXPECT_EQ(ComparisonTitle(a, b),
            "Comparison of A (--compare) with B (--against) over generations 0 to 2");
  EXPECT_EQ(ComparedStudyFact(b),
            "40 runs from 2 files, population 300, generations 2, generality off.");
  EXPECT_EQ(ComparisonHeader(a, b), ComparisonTitle(a, b) + ".\nA: " + ComparedStudyFact(a) +
                                        "\nB: " + ComparedStudyFact(b) + "\n");
}

TEST(ComparisonReportTest, TableHasTheScoresThenTheGeneralityUnderTheGeneration) {
  const std::vector<std::string> plain = LinesOf(ComparisonTable(Rows(false)));
  ASSERT_EQ(plain.size(), 3U) << "without generality, one table";
  // Dropping the last four names leaves the columns of the first table, which is printed alone
  // when no row has generality.
  const std::vector<std::string> columns(ComparisonColumns().begin(),
                                         ComparisonColumns().end() - kComparisonGeneralityColumns);
  EXPECT_EQ(WordsOf(plain[0]), columns);
  EXPECT_EQ(WordsOf(plain[2]),
            (std::vector<std::string>{"1", "1200", "600", "11", "6", "0.25", "0.5", "2.000000",
                                      "3.500000", "0.0123", "0.0246", "0.625000"}));
  // Equal lengths show that the columns line up, which the comparison by words cannot see.
  for (const std::string& line : plain) {
    EXPECT_EQ(line.size(), plain[0].size()) << line;
  }
  const std::vector<std::string> lines = LinesOf(ComparisonTable(Rows(true)));
  // Three lines of scores, one blank line, then a heading and two rows of generality make seven.
  // The second table repeats the generation so that its rows can be read alone.
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(WordsOf(lines[4]), (std::vector<std::string>{"generation", "general_a", "general_b",
                                                         "p_general", "p_general_holm"}));
  EXPECT_EQ(WordsOf(lines[6]), (std::vector<std::string>{"1", "9", "5", "0.125", "0.25"}));
}

TEST(ComparisonReportTest, CsvHasEveryColumnAndEmptyGeneralityWhenNotCompared) {
  // The twelfth value is followed by four commas, that is, four empty fields, so a row has sixteen
  // fields whether or not generality was compared.
  EXPECT_EQ(ComparisonCsv(Rows(false)),
            "generation,programs_a,programs_b,solved_a,solved_b,p_solved,p_solved_holm,"
            "best_median_a,best_median_b,p_best,p_best_holm,a12_best,general_a,general_b,"
            "p_general,p_general_holm\n"
            "0,600,300,10,5,0.25,0.5,2.000000,3.500000,0.0123,0.0246,0.625000,,,,\n"
            "1,1200,600,11,6,0.25,0.5,2.000000,3.500000,0.0123,0.0246,0.625000,,,,\n");
  EXPECT_EQ(LinesOf(ComparisonCsv(Rows(true)))[2],
            "1,1200,600,11,6,0.25,0.5,2.000000,3.500000,0.0123,0.0246,0.625000,9,5,0.125,0.25");
}

// The closing line for a study built with effort 1200 and interval 1000 to 3000, as two tests
// below use it. It ends in a newline, which a line taken from LinesOf has to get back before the
// two are compared.
const char kSolvedA[] =
    "A, for a best score of 0: E = 1200 programs (z = 0.99), first reached at generation 1, "
    "with a 95% interval of 1000 to 3000 programs conditional on that generation.\n";

TEST(ComparisonReportTest, ClosingLinesGiveBothEffortsWhetherTheyOverlapAndTheLastTests) {
  // The intervals 1000 to 3000 and 600 to 1000 share only the value 1000, and that already counts
  // as an overlap. The tests reported at the end come from the last row, generation 1, with counts
  // of 11 and 6 solved and 9 and 5 general out of 40 runs.
  const std::string lines =
      ComparisonLines(Rows(true), Study(600, 5, 1200, 1000, 3000), Study(300, 5, 900, 600, 1000));
  const std::string general = "a best program that sorts every test list of lengths 5 to 9: E = ";
  EXPECT_EQ(lines,
            std::string(kSolvedA) +
                "B, for a best score of 0: E = 900 programs (z = 0.99), first reached at "
                "generation 1, with a 95% interval of 600 to 1000 programs conditional on that "
                "generation.\n"
                "The two intervals of E overlap.\n"
                "A, for " +
                general +
                "1200 programs (z = 0.99), first reached at generation 1, "
                "with a 95% interval of 1000 to 3000 programs conditional on that generation.\n"
                "B, for " +
                general +
                "900 programs (z = 0.99), first reached at generation 1, "
                "with a 95% interval of 600 to 1000 programs conditional on that generation.\n"
                "The two intervals of E overlap.\n"
                "P(general) is an upper bound: it tests a sample of 5 of the lists of each "
                "length from 5 to 9, and a program that sorts those may miss another; "
                "--generality 362880 tests every list, for the exact figure.\n"
                "At generation 1, 11 of 40 runs of A and 6 of 40 of B have reached a best score "
                "of 0; Fisher's exact test gives p = 0.25 (0.5 after Holm's adjustment over 2 "
                "generations).\n"
                "At generation 1, the median best scores are 2.000000 (A) and 3.500000 (B); the "
                "Mann-Whitney U test gives p = 0.0123 (0.0246 after Holm's adjustment over 2 "
                "generations), and a run of A ends it with the lower best score with "
                "probability A12 = 0.625000, a tie counting half.\n"
                "At generation 1, 9 of 40 runs of A and 5 of 40 of B have had a best program "
                "that sorts every test list of lengths 5 to 9; Fisher's exact test gives p = "
                "0.125 (0.25 after Holm's adjustment over 2 generations).\n");
}

// Where every list of every trained length is tested, P(general) is exact
// and nothing says otherwise.
TEST(ComparisonReportTest, AnExhaustiveGeneralityIsNotCalledAnUpperBound) {
  // 362880 is 9!, the number of orderings of nine distinct values, so at lengths up to 9 no list
  // is left untested.
  const std::string lines = ComparisonLines(Rows(true), Study(600, 362880, 1200, 1000, 3000),
                                            Study(300, 362880, 900, 600, 1000));
  EXPECT_EQ(lines.find("upper bound"), std::string::npos) << lines;
  // One line fewer than the ten of the sampled case above, the missing one being the remark on the
  // upper bound.
  EXPECT_EQ(LinesOf(lines).size(), 9U);
}

TEST(ComparisonReportTest, ClosingLinesSayWhatIsMissing) {
  // B's interval starts at 3001, one past the end of A's at 3000, the closest two whole-number
  // intervals can come without overlapping. Without generality there are six lines: two efforts,
  // their intervals, the reason generality is left out, and two tests.
  const std::vector<std::string> apart = LinesOf(ComparisonLines(
      Rows(false), Study(600, 0, 1200, 1000, 3000), Study(300, 0, 4800, 3001, 9000)));
  ASSERT_EQ(apart.size(), 6U);
  EXPECT_EQ(apart[0] + "\n", kSolvedA);
  EXPECT_EQ(apart[2], "The two intervals of E do not overlap: A needs fewer programs.");
  EXPECT_EQ(apart[3], "Generality is not compared: neither study measured it.");
  // Only A has generality 0 here, so the sentence must name A rather than say that neither study
  // measured it.
  EXPECT_EQ(LinesOf(ComparisonLines(Rows(false), Study(600, 0, 1200, 1000, 3000),
                                    Study(300, 5, 900, 600, 1000)))[3],
            "Generality is not compared: A did not measure it.");

  // Effort 0 leaves B without an E, so the line on the intervals has to give way. Both studies
  // measured generality but on 1000 and 100 lists, which is a third reason for not comparing it.
  const std::vector<std::string> missing = LinesOf(
      ComparisonLines(Rows(false), Study(600, 1000, 1200, 1000, 3000), Study(300, 100, 0, 0, 0)));
  ASSERT_EQ(missing.size(), 6U);
  EXPECT_EQ(missing[1], "B, for a best score of 0: no run succeeded, so there is no E.");
  EXPECT_EQ(missing[2], "Without both, there are no two intervals of E to set side by side.");
  EXPECT_EQ(missing[3],
            "Generality is not compared: A measured it on 1000 test lists per length and B on "
            "100.");
}

TEST(ComparisonReportTest, PlotDataHasTheCurvesAgainstTheProgramsEvaluated) {
  // The programs count includes generation 0, so with a population of 300 generation g stands at
  // 300 * (g + 1): 300, 600 and 900. Population, generations and runs repeat on the rows because
  // they belong to the study, not to a generation.
  EXPECT_EQ(ComparisonPlotData(Study(300, 0, 0, 0, 0)),
            "generation,programs,p_solved,p_low,p_high,best_q1,best_median,best_q3,population,"
            "generations,runs\n"
            "0,300,0.000000,0.000000,0.000000,0.000000,4.000000,10.000000,300,2,40\n"
            "1,600,0.250000,0.125000,0.375000,0.000000,3.000000,9.000000,300,2,40\n"
            "2,900,0.500000,0.250000,0.750000,0.000000,2.000000,8.000000,300,2,40\n");
}

}  // namespace
}  // namespace study
