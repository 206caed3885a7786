/*
 * Checks the plain-text report of a study: its aligned tables, the closing sentences on effort,
 * the sentence on sampled lists, and the headers and titles. The row fixtures build on one
 * another, TwoRows giving scores, MeasuredRows adding generality and PopulationRows adding
 * population figures, and each added group brings one more table. Expected column names are cut
 * from SummaryColumns() by counting back from its end, so the constants below must agree with the
 * order and number of the summary's last columns.
 */
#include "report/StudyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"
#include "record/TextFields.h"
#include "report/StudyCsv.h"

namespace study {
namespace {

// The summary's generality columns, general_median to effort_general_high,
// and its population columns, mean_size_median to distinct_median, which
// end its row.
constexpr std::size_t kGeneralityColumns = 9;
constexpr std::size_t kPopulationColumns = 3;
// Counted from the end of a row, the generality columns start 12 back and the population columns 3
// back; whatever stands before them belongs to the first table.
constexpr std::size_t kLaterColumns = kGeneralityColumns + kPopulationColumns;

// Generation 0 has no solved run and so no effort, while generation 1 has 33 of 100 solved, hence
// 0.33. The nine-digit effort is wider than its column's name, so the alignment has to follow the
// widest cell and not the header.
std::vector<SummaryRow> TwoRows() {
  SummaryRow first;
  first.runs = 100;
  first.average_median = 64;
  first.best_min = 7;
  first.best_max = 120;
  SummaryRow second = first;
  second.generation = 1;
  second.best_min = 0;
  second.solved = 33;
  second.p_solved = 0.33;
  second.effort = 123456789;
  second.effort_low = 98765432;
  second.effort_high = 234567890;
  return {first, second};
}

// Right-aligned columns end at the same place on every line, and the words
// of each line are the row's cells, so an empty effort shows as a gap.
TEST(StudyTableTest, ColumnsAreRightAlignedUnderTheirNames) {
  const std::vector<SummaryRow> rows = TwoRows();
  const std::vector<std::string> lines = LinesOf(SummaryTable(rows));
  // One header line and one line for each of the two rows.
  ASSERT_EQ(lines.size(), 3U) << "without generality and population figures, one table";
  const std::vector<std::string> columns(SummaryColumns().begin(),
                                         SummaryColumns().end() - kLaterColumns);
  EXPECT_EQ(WordsOf(lines[0]), columns);
  // Row 1 is compared word by word because its effort cells are filled. In row 0 they are blank
  // and would leave no words to match.
  const std::vector<std::string> cells = SummaryCells(rows[1]);
  EXPECT_EQ(WordsOf(lines[2]),
            std::vector<std::string>(cells.begin(), cells.end() - kLaterColumns));
  // The first "effort" in the header is the column of that name, and 6 is the length of the word,
  // so this is the column's right edge. The nine characters before it hold the digits in
  // generation 1 and blanks in generation 0, which shows that an empty cell keeps its width.
  const std::size_t effort_end = lines[0].find("effort") + 6;
  EXPECT_EQ(lines[2].substr(effort_end - 9, 9), "123456789");
  EXPECT_EQ(lines[1].substr(effort_end - 9, 9), std::string(9, ' '));
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), lines[0].size()) << line;
  }
  const std::size_t runs_end = lines[0].find("runs") + 4;
  EXPECT_EQ(lines[1].substr(runs_end - 3, 3), "100");
}

std::vector<SummaryRow> MeasuredRows() {
  std::vector<SummaryRow> rows = TwoRows();
  // The values follow the order of the nine generality columns. Generation 0 has no general
  // program, so its effort and upper bound are absent while the lower bound of 60000 is still
  // given. Generation 1 has 21 of 100 runs, hence 0.21, and an effort of 8400 between 6000 and
  // 12000.
  rows[0].generality = GeneralityRow{0.5, 0.25, 0, 0, 0, 0.03, std::nullopt, 60000, std::nullopt};
  rows[1].generality = GeneralityRow{1, 0.5, 21, 0.21, 0.14, 0.3, 8400, 6000, 12000};
  return rows;
}

// The generality columns follow in a table of their own, after an empty
// line, with the generation again.
TEST(StudyTableTest, GeneralityHasASecondTableUnderTheGeneration) {
  const std::vector<SummaryRow> rows = MeasuredRows();
  const std::vector<std::string> lines = LinesOf(SummaryTable(rows));
  // Three lines of scores, an empty line at index 3, then the header and two rows of the second
  // table at 4 to 6.
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(lines[3], "");
  std::vector<std::string> columns = {"generation"};
  columns.insert(columns.end(), SummaryColumns().end() - kLaterColumns,
                 SummaryColumns().end() - kPopulationColumns);
  EXPECT_EQ(WordsOf(lines[4]), columns);
  EXPECT_EQ(WordsOf(lines[6]),
            (std::vector<std::string>{"1", "1.000000", "0.500000", "21", "0.210000", "0.140000",
                                      "0.300000", "8400", "6000", "12000"}));
  // The effort before this cell and the upper bound after it are both empty, so the lower bound is
  // the last word on the line.
  EXPECT_EQ(WordsOf(lines[5]).back(), "60000") << "a lower bound before any success";
  // The first table must stay as wide as before, with no generality column added to it.
  EXPECT_EQ(WordsOf(lines[0]).size(), SummaryColumns().size() - kLaterColumns);
}

std::vector<SummaryRow> PopulationRows() {
  std::vector<SummaryRow> rows = MeasuredRows();
  for (SummaryRow& row : rows) {
    // The mean size rises and the distinct count falls with the generation, giving 4.5 and 480.5,
    // then 5.5 and 479.5, so swapped rows or columns would show.
    row.mean_size_median = 4.5 + row.generation;
    row.largest_size_median = 15;
    row.distinct_median = 480.5 - row.generation;
  }
  return rows;
}

// The population's columns follow the generality's in a table of their
// own, and stand alone after the scores when generality was not measured.
TEST(StudyTableTest, PopulationFiguresHaveATableOfTheirOwnUnderTheGeneration) {
  std::vector<SummaryRow> rows = PopulationRows();
  const std::vector<std::string> columns = {"generation", "mean_size_median", "largest_size_median",
                                            "distinct_median"};
  const std::vector<std::string> last = {"1", "5.500000", "15.000000", "479.500000"};
  std::vector<std::string> lines = LinesOf(SummaryTable(rows));
  // The seven lines of the first two tables, an empty line at index 7, and three lines for the
  // population at 8 to 10.
  ASSERT_EQ(lines.size(), 11U);
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(WordsOf(lines[8]), columns);
  EXPECT_EQ(WordsOf(lines[10]), last);
  for (SummaryRow& row : rows) {
    row.generality.reset();
  }
  lines = LinesOf(SummaryTable(rows));
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(WordsOf(lines[4]), columns);
  EXPECT_EQ(WordsOf(lines[6]), last);
}

// The cells of `cells` from `first` to `last`, the empty ones left out, as
// the words of an aligned line show them.
std::vector<std::string> Shown(const std::vector<std::string>& cells, std::size_t first,
                               std::size_t last) {
  std::vector<std::string> shown;
  // The range is half open: `last` itself is not included, so adjoining parts of a row can share a
  // boundary without repeating a cell.
  for (std::size_t i = first; i < last; ++i) {
    if (!cells[i].empty()) {
      shown.push_back(cells[i]);
    }
  }
  return shown;
}

// Every line of the summary CSV is a line of each table, split between them.
TEST(StudyTableTest, TheTablesShowTheSummaryCsvsCellsInTheirThreeParts) {
  const std::vector<SummaryRow> rows = PopulationRows();
  const std::vector<std::string> csv = LinesOf(SummaryCsv(rows));
  const std::vector<std::string> lines = LinesOf(SummaryTable(rows));
  ASSERT_EQ(csv.size(), 3U);
  ASSERT_EQ(lines.size(), 11U);
  for (std::size_t r = 0; r < csv.size(); ++r) {
    SCOPED_TRACE(csv[r]);
    const std::vector<std::string> cells = Split(csv[r], ',');
    // This has to stop the test on a mismatch, because the unsigned subtractions below would wrap
    // round for a row shorter than 12 cells.
    ASSERT_EQ(cells.size(), SummaryColumns().size());
    const std::size_t generality_start = cells.size() - kLaterColumns;
    const std::size_t population_start = cells.size() - kPopulationColumns;
    EXPECT_EQ(WordsOf(lines[r]), Shown(cells, 0, generality_start));
    // The second and third tables repeat the generation, the first cell of the CSV row, ahead of
    // their own columns.
    std::vector<std::string> generality = {cells[0]};
    const std::vector<std::string> rest = Shown(cells, generality_start, population_start);
    generality.insert(generality.end(), rest.begin(), rest.end());
    EXPECT_EQ(WordsOf(lines[4 + r]), generality);
    std::vector<std::string> population = {cells[0]};
    const std::vector<std::string> sizes = Shown(cells, population_start, cells.size());
    population.insert(population.end(), sizes.begin(), sizes.end());
    EXPECT_EQ(WordsOf(lines[8 + r]), population);
  }
}

// Compares the full text of EffortLines as efforts are taken away and the tested lengths change.
// Generation 1 is the one row with an effort, so it is also where the minimum is first reached.
TEST(StudyTableTest, ClosingLinesGiveTheMinimumEffortsOrSayThereIsNone) {
  std::vector<SummaryRow> rows = TwoRows();
  const std::string solved =
      "Minimum computational effort E = 123456789 programs (z = 0.99), first reached at "
      "generation 1, with a 95% interval of 98765432 to 234567890 programs conditional on that "
      "generation.\n";
  EXPECT_EQ(EffortLines(rows), solved);
  // The row still says that 33 runs solved the problem; the missing effort alone decides that the
  // other sentence is written.
  rows[1].effort.reset();
  EXPECT_EQ(EffortLines(rows),
            "No run reached a best score of 0, so there is no computational effort to report.\n");

  // Fresh rows bring back the effort removed above and add the generality figures, which call for
  // a second sentence and the one on sampling.
  rows = MeasuredRows();
  // Dereferencing requires that the default settings sample at least one length; otherwise there
  // would be no sentence to read here.
  const std::string bound = *GeneralityBoundSentence(StudySettings()) + "\n";
  EXPECT_EQ(EffortLines(rows), solved +
                                   "For a best program that sorts every test list of lengths 5 "
                                   "to 9, E = 8400 programs, first reached at generation 1, with "
                                   "a 95% interval of 6000 to 12000 programs conditional on that "
                                   "generation.\n" +
                                   bound);
  // The lengths in the sentence must come from the settings passed in, not from the default 5 to
  // 9. A search for the phrase is enough, as the full wording was compared above.
  StudySettings lengths;
  lengths.min_length = 3;
  lengths.max_length = 11;
  EXPECT_NE(EffortLines(rows, lengths).find("every test list of lengths 3 to 11, E = 8400"),
            std::string::npos);
  // The interval's lower bound of 6000 stays in the row, yet no effort may be reported from it.
  // The sentence for a score of 0 is unaffected, and the one on sampling still follows.
  rows[1].generality->effort_general.reset();
  EXPECT_EQ(EffortLines(rows), solved +
                                   "No run's best program sorted every test list of lengths 5 to "
                                   "9, so there is no computational effort to report for that.\n" +
                                   bound);
  EXPECT_NE(EffortLines(rows, lengths).find("sorted every test list of lengths 3 to 11, so"),
            std::string::npos);
}

// 1000 lists of each length hold every list up to length 6 (720) and a
// sample of those of 7 (5040), 8 and 9; 9! = 362880 holds them all.
TEST(StudyTableTest, PGeneralIsAnUpperBoundWhereATrainedLengthIsSampled) {
  // Shared by the cases that expect a sentence, including the one for length 7 alone, where the
  // figure stays 9! although 7! = 5040 lists would be all of them.
  const std::string exact = "--generality 362880 tests every list, for the exact figure.";
  // A length is sampled when its factorial exceeds the generality. So 6000 covers length 7 (5040)
  // and leaves 8 and 9, while 50000 also covers 8 (40320) and leaves 9 alone, which changes the
  // wording to a single length. The last three cases expect nothing: 362880 covers length 9, 1000
  // covers up to length 6, and 0 means generality is off.
  const struct {
    int generality;
    int min_length;
    int max_length;
    std::string said;  // empty: no sentence
  } cases[] = {
      {1000, 5, 9,
       "P(general) is an upper bound: it tests a sample of 1000 of the lists of each length "
       "from 7 to 9, and a program that sorts those may miss another; " +
           exact},
      {6000, 5, 9,
       "P(general) is an upper bound: it tests a sample of 6000 of the lists of each length "
       "from 8 to 9, and a program that sorts those may miss another; " +
           exact},
      {50000, 5, 9,
       "P(general) is an upper bound: it tests a sample of 50000 of the lists of length 9, and a "
       "program that sorts those may miss another; " +
           exact},
      {1000, 7, 7,
       "P(general) is an upper bound: it tests a sample of 1000 of the lists of length 7, and a "
       "program that sorts those may miss another; " +
           exact},
      {362880, 5, 9, ""},
      {1000, 3, 6, ""},
      {0, 5, 9, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.generality << " lists, lengths " << c.min_length << "-" << c.max_length);
    StudySettings settings;
    settings.generality = c.generality;
    settings.min_length = c.min_length;
    settings.max_length = c.max_length;
    // An absent sentence is turned into "" to match the empty entries of the table.
    EXPECT_EQ(GeneralityBoundSentence(settings).value_or(""), c.said);
  }
}

// Covers the singular and plural forms and a generality of 0, which is written as "off". The seeds
// appear as the text given, with the number of runs passed separately: 3, 17 and 40 to 49 make 12.
TEST(StudyTableTest, HeaderSaysWhatWasRunOrMerged) {
  EXPECT_EQ(StudyHeader("3,17,40-49", 12, SettingsOf(60, 5, 100), 4),
            "Study of 12 runs (seeds 3,17,40-49), population 60, generations 5, generality 100, "
            "jobs 4.\n");
  EXPECT_EQ(StudyHeader("9", 1, SettingsOf(600, 20, 0), 1),
            "Study of 1 run (seeds 9), population 600, generations 20, generality off, jobs 1.\n");
  // The number of files comes first in the arguments but second in the sentence, so swapped
  // arguments would show here.
  EXPECT_EQ(MergeHeader(3, 12, SettingsOf(60, 5, 100)),
            "Merge of 12 runs from 3 files, population 60, generations 5, generality 100.\n");
  EXPECT_EQ(MergeHeader(1, 1, SettingsOf(60, 5, 0)),
            "Merge of 1 run from 1 file, population 60, generations 5, generality off.\n");
}

// The page's title is the header's sentence without the workers and its
// full stop; only the terminal's header says how many workers ran and what
// the checkpoint held.
TEST(StudyTableTest, TitlesAreTheHeadersSentenceWithoutTheJobsOrTheCheckpoint) {
  const StudySettings settings = SettingsOf(60, 5, 100);
  EXPECT_EQ(StudyTitle("1-8", 8, settings),
            "Study of 8 runs (seeds 1-8), population 60, generations 5, generality 100");
  // Building the expected header from the title ties the two together, so a change of wording in
  // one must reach the other.
  EXPECT_EQ(StudyHeader("1-8", 8, settings, 2), StudyTitle("1-8", 8, settings) + ", jobs 2.\n");
  // The last two arguments are the workers, 2, and then the runs already held by the checkpoint,
  // 3.
  EXPECT_EQ(ResumedStudyHeader("1-8", 8, settings, 2, 3),
            "Study of 8 runs (seeds 1-8), population 60, generations 5, generality 100, jobs 2, "
            "3 from the checkpoint.\n");
  // One run from two files checks that each noun takes its plural from its own count.
  EXPECT_EQ(MergeTitle(2, 1, settings),
            "Merge of 1 run from 2 files, population 60, generations 5, generality 100");
  EXPECT_EQ(MergeHeader(2, 1, settings), MergeTitle(2, 1, settings) + ".\n");
}

}  // namespace
}  // namespace study
