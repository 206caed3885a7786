// End-to-end tests of QuorvaneStudy --compare: two studies' per-run files
// set against each other, generation by generation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "record/TextFields.h"

namespace study {
namespace {

// The comparison's CSV as rows of cells by column name.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& csv) {
  const std::vector<std::string> lines = LinesOf(csv);
  std::vector<std::map<std::string, std::string>> rows;
  // An empty file gives no rows, so the caller's check of the row count fails instead of lines[0]
  // being read from nothing.
  if (lines.empty()) {
    return rows;
  }
  const std::vector<std::string> columns = Split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = Split(lines[i], ',');
    // EXPECT and not ASSERT, since a fatal assertion can only return from a void function. A
    // ragged line is reported and then read as far as both it and the header go; a cell it lacks
    // makes at() throw in the test that asks for it.
    EXPECT_EQ(cells.size(), columns.size()) << lines[i];
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < cells.size() && c < columns.size(); ++c) {
      row[columns[c]] = cells[c];
    }
    rows.push_back(row);
  }
  return rows;
}

// Both sides hold the same runs, so the expected statistics are known beforehand: p-values of 1,
// an a12 of one half, and equal counts of solved runs.
TEST(StudyCompareTest, AStudyComparedWithACopyOfItselfShowsNoDifference) {
  ScratchDirectory dir;
  const std::string a = dir.File("a.csv");
  ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", "1-8", "--runs-csv", a})), 0));
  // The copy needs a name and a file of its own, because a comparison refuses one file that stands
  // in both sets.
  const std::string b = dir.Write("b.csv", ReadFile(a));
  const ProcessResult compared =
      Study({"--compare", a, "--against", b, "--summary-csv", dir.File("comparison.csv")});
  ASSERT_TRUE(ExitedWith(compared, 0)) << compared.status << compared.err;
  EXPECT_EQ(compared.err, "");
  const auto rows = CsvRows(ReadFile(dir.File("comparison.csv")));
  // One row more than the generations bred, because generation 0, the first population, has a row
  // too.
  ASSERT_EQ(rows.size(), kSmallGenerations + 1U);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("generation"));
    for (const char* p :
         {"p_solved", "p_solved_holm", "p_best", "p_best_holm", "p_general", "p_general_holm"}) {
      EXPECT_EQ(row.at(p), "1") << p;
    }
    // With a tie counted as half a win, two equal samples beat each other equally often, which is
    // exactly one half.
    EXPECT_EQ(row.at("a12_best"), "0.500000");
    EXPECT_EQ(row.at("solved_a"), row.at("solved_b"));
    // Programs are counted up to and including the row's generation: 60 at generation 0, 360 at
    // generation 5.
    EXPECT_EQ(row.at("programs_a"), std::to_string(60 * (std::stoi(row.at("generation")) + 1)));
  }
  EXPECT_EQ(LinesOf(compared.out)[1],
            "A: 8 runs from 1 file, population 60, generations 5, generality 100.");
}

// A from two shards, B from one file of another population and fewer
// generations: the comparison covers the generations both have, and its
// counts are those of each study's own summary.
TEST(StudyCompareTest, AComparisonOfTwoSetupsCoversTheGenerationsBothHave) {
  ScratchDirectory dir;
  // Seeds 1 to 8 lie in two files of four runs each, so A's counts come out right only when the
  // files of a set are pooled.
  for (const char* shard : {"1-4", "5-8"}) {
    ASSERT_TRUE(ExitedWith(Study(With(kSmallStudy, {"--seeds", shard, "--runs-csv",
                                                    dir.File(std::string("a-") + shard + ".csv")})),
                           0));
  }
  ASSERT_TRUE(ExitedWith(
      Study({"--seeds", "9-14", "--population", "40", "--generations", "3", "--generality", "100",
             "--runs-csv", dir.File("b.csv"), "--summary-csv", dir.File("b-summary.csv")}),
      0));
  // The merge gives A's summary from the same two shards, as the study above gave B's; the loop
  // over the generations holds the comparison to both.
  const ProcessResult merged = Study({"--merge", dir.File("a-1-4.csv"), dir.File("a-5-8.csv"),
                                      "--summary-csv", dir.File("a-summary.csv")});
  ASSERT_TRUE(ExitedWith(merged, 0));
  std::vector<std::string> args = {"--compare",      dir.File("a-1-4.csv"), dir.File("a-5-8.csv"),
                                   "--against",      dir.File("b.csv"),     "--summary-csv",
                                   dir.File("c.csv")};
  if (PlotsAvailable()) {
    args = With(args, {"--plot", dir.File("c.svg")});
  }
  const ProcessResult compared = Study(args);
  ASSERT_TRUE(ExitedWith(compared, 0)) << compared.status << compared.err;
  const auto rows = CsvRows(ReadFile(dir.File("c.csv")));
  const auto summary_a = CsvRows(ReadFile(dir.File("a-summary.csv")));
  const auto summary_b = CsvRows(ReadFile(dir.File("b-summary.csv")));
  ASSERT_EQ(rows.size(), 4U) << "generations 0 to 3";
  // A's summary runs on to generation 5 and B's stops at 3, so g, which is at most 3, has a row in
  // both.
  for (std::size_t g = 0; g < rows.size(); ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(rows[g].at("programs_b"), std::to_string(40 * (g + 1)));
    EXPECT_EQ(rows[g].at("solved_a"), summary_a[g].at("solved"));
    EXPECT_EQ(rows[g].at("solved_b"), summary_b[g].at("solved"));
    EXPECT_EQ(rows[g].at("general_a"), summary_a[g].at("general_runs"));
    EXPECT_EQ(rows[g].at("general_b"), summary_b[g].at("general_runs"));
    EXPECT_EQ(rows[g].at("best_median_a"), summary_a[g].at("best_median"));
    EXPECT_EQ(rows[g].at("best_median_b"), summary_b[g].at("best_median"));
  }
  const std::vector<std::string> out = LinesOf(compared.out);
  ASSERT_GE(out.size(), 3U);
  EXPECT_EQ(out[0], "Comparison of A (--compare) with B (--against) over generations 0 to 3.");
  EXPECT_EQ(out[1], "A: 8 runs from 2 files, population 60, generations 5, generality 100.");
  EXPECT_EQ(out[2], "B: 6 runs from 1 file, population 40, generations 3, generality 100.");
  // rfind from position 0 can match only at the start, so this asks whether the last line begins
  // with these words.
  EXPECT_EQ(out.back().rfind("At generation 3, ", 0), 0U) << out.back();
  // Generality measured on 100 of the lists of each length from 6 on: the
  // comparison says that P(general) is an upper bound as the study says it.
  const std::vector<std::string> study_lines = LinesOf(merged.out);
  const auto bound = std::find_if(
      study_lines.begin(), study_lines.end(),
      [](const std::string& line) { return line.rfind("P(general) is an upper bound: ", 0) == 0; });
  // The iterator is dereferenced next, so a missing line has to end the test here.
  ASSERT_NE(bound, study_lines.end()) << merged.out;
  // Both sides were measured with generality 100, yet the note is wanted once and not once for
  // each side.
  EXPECT_EQ(std::count(out.begin(), out.end(), *bound), 1) << compared.out;
  if (PlotsAvailable()) {
    const std::string svg = ReadFile(dir.File("c.svg"));
    // The closing tag belongs to the search text, so "A: P(solved)" is not satisfied by the title
    // of its 95% interval.
    for (const char* series :
         {"A: P(solved), 95% interval", "A: P(solved)", "B: P(solved), 95% interval",
          "B: P(solved)", "A: best score, q1–q3", "A: best score, median", "B: best score, q1–q3",
          "B: best score, median"}) {
      EXPECT_NE(svg.find(std::string("<title>") + series + "</title>"), std::string::npos)
          << series;
    }
    EXPECT_EQ(dir.Entries().count("c.svg"), 1U);
  }
  // Six files are expected: the two shards, b.csv, the two summaries and c.csv. The plot makes
  // seven.
  EXPECT_EQ(dir.Entries().size(), PlotsAvailable() ? 7U : 6U) << "no plot data left behind";
}

// Every refusal is one line and status 2, and writes nothing.
TEST(StudyCompareTest, AComparisonRefusesSetsThatAreNotOneStudy) {
  // Inputs and outputs have separate directories, so an empty output directory shows that the
  // refused call wrote nothing.
  ScratchDirectory inputs;
  ASSERT_TRUE(ExitedWith(
      Study(With(kSmallStudy, {"--seeds", "1-2", "--runs-csv", inputs.File("a.csv")})), 0));
  // The seed is not one of a.csv's, and generations and generality agree with it, so the
  // population, 50 against 60, is what sets this file apart.
  ASSERT_TRUE(ExitedWith(Study({"--seeds", "3", "--population", "50", "--generations", "5",
                                "--generality", "100", "--runs-csv", inputs.File("other.csv")}),
                         0));
  const std::string a = inputs.File("a.csv");
  const std::string other = inputs.File("other.csv");
  const std::string b = inputs.Write("b.csv", ReadFile(a));
  // Used to spell a.csv's path with an extra "./", which shows that files are matched by more than
  // the text of their names.
  const std::string at = inputs.path() + "/";
  // The messages are expected word for word. In the first case "other.csv:2" is the first row
  // after the header, where the other population is first met.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string message;  // after "QuorvaneStudy: "
  } cases[] = {
      {"a set of two setups",
       {"--compare", a, other, "--against", b},
       "--compare: " + at + "other.csv:2: population 50, not 60 as in " + a},
      {"a file in both sets",
       {"--compare", a, "--against", b, a},
       "the file " + a + " is in both --compare and --against"},
      {"one file under two names",
       {"--compare", a, "--against", at + "./a.csv"},
       "the file " + a + " (as " + at + "./a.csv) is in both --compare and --against"},
      {"an empty set",
       {"--compare", "--against", a},
       "--compare wants the per-run files of a study, and has none (see --help)"},
      {"a missing file",
       {"--compare", a, "--against", at + "missing.csv"},
       "--against: cannot read " + at + "missing.csv: No such file or directory"},
  };
  ScratchDirectory out;
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    const ProcessResult compared = Study(With(bad.args, {"--summary-csv", out.File("c.csv")}));
    EXPECT_TRUE(ExitedWith(compared, 2)) << compared.status;
    EXPECT_EQ(compared.err, "QuorvaneStudy: " + bad.message + "\n");
    EXPECT_EQ(compared.out, "");
    EXPECT_TRUE(out.Entries().empty()) << testing::PrintToString(out.Entries());
  }
}

}  // namespace
}  // namespace study
