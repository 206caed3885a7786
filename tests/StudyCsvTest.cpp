/*
 * Holds the per-run CSV to its exact bytes and its reader to exact refusals. Small records are
 * written with RunsCsv or RunsCsvRows, then compared with rows spelled out here, read back, or
 * damaged in one place and passed to ExpectRefused, which wants the line and the fault named. Most
 * tests start from TwoRuns() under kThreeLists, whose file has five lines: the header, two rows of
 * seed 17 and two of seed 3. The constants are built from each other in the order they stand in,
 * so kThreeLists must precede kCells, and kCells the expected rows.
 */
#include "StudySupport.h"
#include "TestSupport.h"
#include "record/TextFields.h"
#include "record/TreeText.h"
#include "report/Crc32c.h"
#include "report/StudyCsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace study {
namespace {

// One damaged file and the refusal it must meet.
struct BadRuns {
  std::string text;
  std::size_t line;
  // The message after the line number and its colon.
  std::string what;
};

// Expects the reader to refuse `bad.text` at `bad.line` with `bad.what`.
void ExpectRefused(const BadRuns& bad) {
  // The expected fault labels each failure, which tells the cases of a table apart.
  SCOPED_TRACE(bad.what);
  std::vector<RunRecord> runs;
  StudySettings settings;
  const Status read = ReadRunsCsv(bad.text, &runs, &settings);
  EXPECT_EQ(read.ExitStatus(), kExitBadInput) << bad.text;
  // The whole message is compared, so a change in the reader's wording has to be made in the
  // tables too.
  EXPECT_EQ(read.Message(), std::to_string(bad.line) + ": " + bad.what);
}

// The first line of a file, its end of line included. The five figures come first, then a share
// for each list length from 2 to 12, the settings, and the columns from tree to seed_list. The
// settings' names come from SettingColumns(), so a new setting changes this text by itself, while
// any other new column has to be added by hand.
const std::string kRunsHeader =
    "seed,generation,average,best,size,general_2,general_3,general_4,general_5,general_6,"
    "general_7,general_8,general_9,general_10,general_11,general_12," +
    SettingColumns() +
    ",tree,simplified,simplified_size,simplified_general_9,simplified_general_10,"
    "simplified_general_11,simplified_general_12,mean_size,largest_size,distinct_trees,checksum,"
    "program,format,oldest_reader,runs,seed_list\n";

// The cells a row without a simplified program ends in, up to its
// population's figures.
const std::string kNoSimplified = ",,,,,,";
// The cells of a row without the population's figures, up to its checksum.
const std::string kNoPopulation = ",,,";

// Three lists of each length: 2 of length 2, 3 of every other.
const StudySettings kThreeLists = SettingsOf(60, 1, 3);
// Their settings' cells, "60,1,3,50,...".
const std::string kCells = SettingCells(kThreeLists);

// Two runs of one bred generation; the later seed first, as given.
std::vector<RunRecord> TwoRuns() {
  // A generation is given as average, best, size, sorted counts, population figures and program.
  // Entry i of the sorted counts belongs to length i + 2, so the eleven entries cover lengths 2 to
  // 12.
  RunRecord later;
  later.seed = 17;
  later.generations = {{60, 20, 1, {}, std::nullopt, ""},
                       {55, 0, 3, {2, 3, 3, 3, 3, 3, 3, 3, 2, 1, 0}, std::nullopt, ""}};
  // Three nodes, as the size 3 of the last generation says. The reader refuses a tree whose node
  // count differs from that size, so the two must be changed together.
  later.final_tree = "PROC2 SR MR";
  RunRecord earlier;
  earlier.seed = 3;
  // The counts stand on generation 0 here and on the last generation in the other run, so shares
  // are tested on both kinds of row.
  earlier.generations = {{70, 30, 1, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt, ""},
                         {64, 12, 1, {}, std::nullopt, ""}};
  earlier.final_tree = "SR";
  return {later, earlier};
}

// The rows of TwoRuns() under kThreeLists, the later seed's first, without
// their checksum cells.
const std::vector<std::string> kLaterRows = {
    "17,0,60,20,1,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
    "0.000000,0.000000,0.000000," +
        kCells + ",,,,,,,,,,",
    "17,1,55,0,3,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,"
    "0.666667,0.333333,0.000000," +
        kCells + ",PROC2 SR MR,,,,,,,,,"};
// Of the 2 lists of length 2 one is sorted, 0.500000, and of the 3 of length 3 one, 0.333333. The
// ten commas that end a row without a tree stand for the tree, six simplified cells and three
// population cells; a row with a tree fills the first of them and keeps nine.
const std::vector<std::string> kEarlierRows = {
    "3,0,70,30,1,0.500000,0.333333,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
    "0.000000,0.000000,0.000000," +
        kCells + ",,,,,,,,,,",
    "3,1,64,12,1,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
    "0.000000,0.000000,0.000000," +
        kCells + ",SR,,,,,,,,,"};

// The settings' cells come from their rows, and each run's checksum from
// the CRC-32C, whose own test holds it to published check values.
TEST(StudyCsvTest, RunsFileHasOneRowPerRunAndGenerationWithSharesSettingsAndTheFinalTree) {
  // Seed 17 stands before seed 3 in the expected text as in the records: the writer keeps the
  // order it is given and does not sort by seed.
  EXPECT_EQ(RunsCsv(TwoRuns(), kThreeLists),
            kRunsHeader + RunRows(kLaterRows) + RunRows(kEarlierRows));
}

// The checksum covers the rows with their setup cells.
TEST(StudyCsvTest, AnExperimentsRowsNameTheirSetupBeforeTheChecksumWhichCoversIt) {
  // The expected header is the ordinary one cut just before its checksum column, with setup put in
  // at the cut.
  const std::string header = RunsCsvHeader(ExperimentRunsLayout());
  EXPECT_EQ(
      header,
      kRunsHeader.substr(
          0, kRunsHeader.size() -
                 std::string("checksum,program,format,oldest_reader,runs,seed_list\n").size()) +
          "setup,checksum,program,format,oldest_reader,runs,seed_list\n");
  // The run of seed 3, whose rows are the two of kEarlierRows.
  RunRecord run = TwoRuns()[1];
  run.setup = "t7";
  EXPECT_EQ(RunsCsvRows(run, kThreeLists, ExperimentRunsLayout()),
            RunRows({kEarlierRows[0] + ",t7", kEarlierRows[1] + ",t7"}))
      << "the population's cells empty, as the run has no figures";
}

// Replaces each occurrence of `from`, going from left to right.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  // An edit that no longer matches the file would leave it undamaged, and the case would test
  // nothing; this reports it.
  EXPECT_NE(text.find(from), std::string::npos) << from;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // The search goes on after the inserted text. Without this step a replacement that contains
    // `from`, such as "\n" to "\r\n", would be found again and again without end.
    at += to.size();
  }
  return text;
}

// An experiment's file: the runs of setup a, of b (of another population)
// and of a again.
std::string ExperimentFile(const StudySettings& third) {
  // The file has seven lines: the header, seed 17 of setup a on 2 and 3, seed 3 of b on 4 and 5,
  // and seed 4 of a on 6 and 7. The parameter `third` sets the last run only, so a caller can make
  // setup a contradict itself.
  std::vector<RunRecord> runs = TwoRuns();
  runs[0].setup = "a";
  runs[1].setup = "b";
  RunRecord again = runs[1];
  again.seed = 4;
  again.setup = "a";
  StudySettings other = kThreeLists;
  other.population = 61;
  return RunsCsvHeader(ExperimentRunsLayout()) +
         RunsCsvRows(runs[0], kThreeLists, ExperimentRunsLayout()) +
         RunsCsvRows(runs[1], other, ExperimentRunsLayout()) +
         RunsCsvRows(again, third, ExperimentRunsLayout());
}

// Settings need to agree within a setup and may differ between setups. The runs come in the order
// a, b, a, so the reader has to remember a's settings while it reads b's.
TEST(StudyCsvTest, AnExperimentsFileKeepsTheSettingsOfEachSetupAndNoOther) {
  std::vector<std::pair<std::string, int>> read;
  // The settings are asked for inside the callback, since they change with the setup of the run
  // just read: 60, then 61, then 60 again.
  RunsCsvReader reader([&](const RunRecord& run, std::size_t) {
    read.emplace_back(run.setup, reader.Settings().population);
    return Status::Ok();
  });
  for (const std::string& line : Split(ExperimentFile(kThreeLists), '\n')) {
    // The text ends in an end of line, so splitting leaves an empty last piece, which is no line
    // of the file.
    if (!line.empty()) {
      const Status status = reader.Line(line);
      ASSERT_TRUE(status.ok()) << reader.Lines() << ": " << status.Message();
    }
  }
  // End() is a step of its own: with the lines fed one by one, only the caller knows that no more
  // will come.
  ASSERT_TRUE(reader.End().ok());
  EXPECT_EQ(read, (std::vector<std::pair<std::string, int>>{{"a", 60}, {"b", 61}, {"a", 60}}));

  StudySettings changed = kThreeLists;
  changed.population = 62;
  // The cases below change either the third run's settings or the setup cells of this accepted
  // file.
  const std::string good = ExperimentFile(kThreeLists);
  const BadRuns cases[] = {
      {ExperimentFile(changed), 6, "population 62 differs from the 60 of line 2"},
      {Replaced(good, ",,,,,,,a,,,2,2,,\n", ",,,,,,,b,,,2,2,,\n"), 3,
       "setup 'a' on a row of seed 17 of setup b"},
      {Replaced(good, ",,,,,,,a,,,2,2,,\n", ",,,,,,,,,,2,2,,\n"), 2, "malformed setup ''"},
      {ReplacedAll(good, ",b,", ",7b,"), 4, "malformed setup '7b'"},
  };
  for (const BadRuns& bad : cases) {
    ExpectRefused(bad);
  }
}

// One limit holds for the rows a study writes and the lines its readers
// take: a row of the limit's length is written and read, one a byte longer
// is neither.
TEST(StudyCsvTest, TheWriterAndTheReaderShareOneLineLimit) {
  // Digits without a comma: one field of exactly the longest length allowed.
  const std::string longest(kRunsLineLimit, '1');
  EXPECT_TRUE(RowsWithinLimit("17,0\n" + longest + "\n").ok());
  // The third row is the one too long. It holds no generation number, so the 2 in the message
  // comes from its place, counted from 0.
  const Status refused = RowsWithinLimit("17,0\n17,1\n" + longest + "1\n17,3\n");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.Message(), "its row of generation 2 is " + std::to_string(kRunsLineLimit + 1) +
                                   " bytes, longer than the " + std::to_string(kRunsLineLimit) +
                                   " a per-run file's line may be");

  const std::string good = RunsCsv(TwoRuns(), kThreeLists);
  ExpectRefused({good + longest + "1\n", 6,
                 "a line longer than " + std::to_string(kRunsLineLimit) + " bytes"});
  // The header has a limit of its own, kRunsHeaderLimit, and a first line one byte beyond it is
  // refused by that number.
  ExpectRefused({std::string(kRunsHeaderLimit + 1, 's') + "\n", 1,
                 "a line longer than " + std::to_string(kRunsHeaderLimit) + " bytes"});
  // The limit's own length is a row like any other, refused for what it holds.
  const std::size_t columns = Split(good.substr(0, good.find('\n')), ',').size();
  // The expected refusal is for the number of fields and not for length, which shows that the line
  // got past the limit.
  ExpectRefused({good + longest + "\n", 6, "1 fields, not " + std::to_string(columns)});
}

// Every figure a row holds is checked against what its settings allow, so a
// file changed and its checksums made anew is still refused. With 10 test
// lists of lengths 5 to 9 a score is at most 10 x 36 = 360; a tree is odd,
// since each inner node has two children; at tree depth 3 a grown tree has
// at most 1 + 2 + 4 + 8 = 15 nodes, and a bred one that many, or max_size.
TEST(StudyCsvTest, FiguresBeyondWhatTheSettingsAllowAreRefused) {
  // The limit of 21 is above the 15 nodes a grown tree can have, so the cases can tell which of
  // the two bounds a row is held to.
  StudySettings bounded = kThreeLists;
  bounded.max_size = 21;
  // Random search breeds nothing, so its generation 1 is held to the bound of grown trees, where a
  // bred generation is not.
  StudySettings random = kThreeLists;
  random.search = SearchMethod::kRandom;
  const auto with = [](int g, int average, int best, int size) {
    std::vector<RunRecord> runs = TwoRuns();
    runs[0].generations[static_cast<std::size_t>(g)].average = average;
    runs[0].generations[static_cast<std::size_t>(g)].best = best;
    runs[0].generations[static_cast<std::size_t>(g)].size = size;
    return runs;
  };
  // Both generations get figures, because a run with figures on only some of its rows is refused
  // for that; then the largest size of one is changed.
  const auto with_largest = [](int g, int largest) {
    std::vector<RunRecord> runs = TwoRuns();
    for (GenerationRecord& generation : runs[0].generations) {
      generation.population = PopulationFigures{1, 15, 10};
    }
    runs[0].generations[static_cast<std::size_t>(g)].population->largest_size = largest;
    return runs;
  };
  // An empty `what` marks a file that must read; its line is then unused. Accepted and refused
  // values stand next to each other: 360 and 361 for a score, 15 and 17 for a size in generation
  // 0. There the bound stays 15 even with a max_size of 21, while generation 1 may go up to 21 and
  // is refused at 23.
  const struct {
    std::vector<RunRecord> runs;
    StudySettings settings;
    std::size_t line;
    std::string what;
  } cases[] = {
      {with(0, 360, 360, 1), kThreeLists, 0, ""},
      {with(0, 360, 361, 1), kThreeLists, 2, "best 361 is outside 0 to 360"},
      {with(0, 2147483647, 2147483647, 1), kThreeLists, 2,
       "average 2147483647 is outside 0 to 360"},
      {with(0, 361, 20, 1), kThreeLists, 2, "average 361 is outside 0 to 360"},
      {with(0, 60, 20, 15), kThreeLists, 0, ""},
      {with(0, 60, 20, 17), kThreeLists, 2, "size 17 is outside 1 to 15"},
      {with(0, 60, 20, 17), bounded, 2, "size 17 is outside 1 to 15"},
      {with(0, 60, 20, 4), kThreeLists, 2,
       "size 4 is even, and a tree, whose inner nodes have two children each, has an odd number "
       "of nodes"},
      {with(1, 60, 20, 4), kThreeLists, 3,
       "size 4 is even, and a tree, whose inner nodes have two children each, has an odd number "
       "of nodes"},
      {with(1, 60, 20, 23), bounded, 3, "size 23 is outside 1 to 21"},
      {with(1, 60, 20, 17), random, 3, "size 17 is outside 1 to 15"},
      {with_largest(1, 15), kThreeLists, 0, ""},
      {with_largest(0, 17), kThreeLists, 2, "largest_size 17 is outside 1 to 15"},
      {with_largest(1, 16), kThreeLists, 3,
       "largest_size 16 is even, and a tree, whose inner nodes have two children each, has an "
       "odd number of nodes"},
  };
  for (const auto& c : cases) {
    // The writer puts the impossible figures down as they are and computes the checksum over them,
    // so only the check of the figures can refuse the file.
    const std::string text = RunsCsv(c.runs, c.settings);
    if (c.what.empty()) {
      std::vector<RunRecord> read;
      StudySettings settings;
      EXPECT_TRUE(ReadRunsCsv(text, &read, &settings).ok()) << text;
      continue;
    }
    ExpectRefused({text, c.line, c.what});
  }
}

// Each row's best program reads back; one that is no whole tree of the
// row's size, a last row's that is not the run's tree, or programs on some
// rows of a run only are refused. The column comes after the checksum, so
// these rows keep their checksums.
TEST(StudyCsvTest, EachRowsProgramIsAWholeTreeOfItsSizeAndTheLastIsTheTree) {
  // Sets the program of each generation of seed 17. The other run keeps none, which is allowed,
  // since programs are all or nothing within a run and not within a file.
  const auto with = [](const std::string& first, const std::string& last) {
    std::vector<RunRecord> runs = TwoRuns();
    runs[0].generations[0].program = first;
    runs[0].generations[1].program = last;
    return RunsCsv(runs, kThreeLists);
  };
  std::vector<RunRecord> read;
  StudySettings settings;
  ASSERT_TRUE(ReadRunsCsv(with("MR", "PROC2 SR MR"), &read, &settings).ok());
  EXPECT_EQ(read[0].generations[0].program, "MR");
  EXPECT_EQ(read[0].generations[1].program, "PROC2 SR MR");
  EXPECT_EQ(read[1].generations[0].program, "") << "a run without programs has none";
  const BadRuns cases[] = {
      {with("PROC2 SR", "PROC2 SR MR"), 2, "the program 'PROC2 SR' is not one whole tree"},
      {with("PROC2 SR MR", "PROC2 SR MR"), 2, "the program has 3 nodes, not its size 1"},
      {with("MR", "PROC2 MR SR"), 3,
       "the program 'PROC2 MR SR' of the run's last row is not its tree"},
      {with("MR", ""), 3, "the program '' of the run's last row is not its tree"},
      {with("", "PROC2 SR MR"), 3, "a program, where generation 0 of its run has none"},
  };
  for (const BadRuns& bad : cases) {
    ExpectRefused(bad);
  }
}

// The longest name a setups file takes is the longest a per-run file does.
TEST(StudyCsvTest, ASetupNameOfTheLongestLengthReadsAndOneLongerIsRefused) {
  RunRecord run = TwoRuns()[1];
  run.setup = std::string(kMaxSetupName, 'a');
  // Captures the run by reference, so the call after the name has grown writes the longer name,
  // with a checksum to match.
  const auto file = [&run] {
    return RunsCsvHeader(ExperimentRunsLayout()) +
           RunsCsvRows(run, kThreeLists, ExperimentRunsLayout());
  };
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(file(), &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0].setup, run.setup);
  run.setup += 'a';
  ExpectRefused({file(), 2, "malformed setup '" + run.setup + "'"});
}
TEST(StudyCsvTest, WithoutGeneralityTheSharesAreEmpty) {
  // The record itself holds sorted counts, 1 and 1 in generation 0, yet with generality 0 the
  // eleven cells stay empty: the settings and not the record decide whether shares are written.
  EXPECT_EQ(RunsCsv({TwoRuns()[1]}, SettingsOf(60, 1, 0)),
            kRunsHeader + RunRows({"3,0,70,30,1,,,,,,,,,,,," + SettingCells(SettingsOf(60, 1, 0)) +
                                       "," + kNoSimplified + kNoPopulation,
                                   "3,1,64,12,1,,,,,,,,,,,," + SettingCells(SettingsOf(60, 1, 0)) +
                                       ",SR" + kNoSimplified + kNoPopulation}));
}

// Compares seeds, trees, figures, sorted counts and population figures. It does not look at the
// setup, the simplified program or the programs of the generations, so a test about those has to
// compare them itself.
void ExpectSameRuns(const std::vector<RunRecord>& read, const std::vector<RunRecord>& written) {
  // Fatal, since the loop indexes both vectors by the size of the first.
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t r = 0; r < read.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(read[r].seed, written[r].seed);
    EXPECT_EQ(read[r].final_tree, written[r].final_tree);
    ASSERT_EQ(read[r].generations.size(), written[r].generations.size());
    for (std::size_t g = 0; g < read[r].generations.size(); ++g) {
      EXPECT_EQ(read[r].generations[g].average, written[r].generations[g].average);
      EXPECT_EQ(read[r].generations[g].best, written[r].generations[g].best);
      EXPECT_EQ(read[r].generations[g].size, written[r].generations[g].size);
      EXPECT_EQ(read[r].generations[g].sorted, written[r].generations[g].sorted) << g;
      const std::optional<PopulationFigures>& population = read[r].generations[g].population;
      const std::optional<PopulationFigures>& expected = written[r].generations[g].population;
      // Past this point both have figures or neither has, so testing `population` is enough to
      // read `expected` as well.
      ASSERT_EQ(population.has_value(), expected.has_value()) << g;
      if (population) {
        EXPECT_EQ(population->mean_size, expected->mean_size) << g;
        EXPECT_EQ(population->largest_size, expected->largest_size) << g;
        EXPECT_EQ(population->distinct_trees, expected->distinct_trees) << g;
      }
    }
  }
}

// The two runs with simplified programs; below length 9 they sort what
// their trees sort.
std::vector<RunRecord> TwoSimplifiedRuns() {
  std::vector<RunRecord> runs = TwoRuns();
  runs[0].simplified_tree = "SR";
  // The first seven counts, for lengths 2 to 8, repeat those of the run's tree. The file has no
  // simplified columns below length 9, so other values here could not come back from it. The rest,
  // 1, 2, 3 and 0 of 3 lists, print as 0.333333, 0.666667, 1.000000 and 0.000000.
  runs[0].simplified_sorted = {2, 3, 3, 3, 3, 3, 3, 1, 2, 3, 0};
  runs[1].simplified_tree = "SR";
  runs[1].simplified_sorted = {};
  return runs;
}

// The settings of kThreeLists with simplification on.
const StudySettings kThreeListsSimplified = SettingsOf(60, 1, 3, true);

TEST(StudyCsvTest, SimplifiedProgramsStandOnTheirRunsLastRowWithTheirSharesFromLengthNine) {
  const std::string cells = SettingCells(kThreeListsSimplified);
  const std::string later = RunRows({
      "17,0,60,20,1,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
      "0.000000,0.000000,0.000000," +
          cells + "," + kNoSimplified + kNoPopulation,
      "17,1,55,0,3,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,"
      "0.666667,0.333333,0.000000," +
          cells + ",PROC2 SR MR,SR,1,0.333333,0.666667,1.000000,0.000000" + kNoPopulation,
  });
  const std::string earlier = RunRows({
      "3,0,70,30,1,0.500000,0.333333,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
      "0.000000,0.000000,0.000000," +
          cells + "," + kNoSimplified + kNoPopulation,
      "3,1,64,12,1,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
      "0.000000,0.000000,0.000000," +
          cells + ",SR,SR,1,0.000000,0.000000,0.000000,0.000000" + kNoPopulation,
  });
  // The simplified cells are filled on each run's last row only; on generation 0 they are empty
  // even though the run has a simplified program.
  const std::string csv = RunsCsv(TwoSimplifiedRuns(), kThreeListsSimplified);
  EXPECT_EQ(csv, kRunsHeader + later + earlier);

  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(csv, &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  EXPECT_TRUE(settings.simplify);
  ASSERT_EQ(read.size(), 2U);
  // Each count is compared, including those below length 9, which the reader has to fill in
  // without a column for them.
  for (std::size_t r = 0; r < read.size(); ++r) {
    EXPECT_EQ(read[r].simplified_tree, TwoSimplifiedRuns()[r].simplified_tree);
    EXPECT_EQ(read[r].simplified_sorted, TwoSimplifiedRuns()[r].simplified_sorted) << r;
  }
  // The same variables are read into again, so the flag left true by the first file must be
  // cleared by one without simplified programs.
  ASSERT_TRUE(ReadRunsCsv(RunsCsv(TwoRuns(), kThreeLists), &read, &settings).ok());
  EXPECT_FALSE(settings.simplify);
}

// Six digits tell apart the shares of up to a million lists, so every
// count comes back. The test spans the counts of the largest suite that does
// not divide a million, in steps that meet every last digit.
TEST(StudyCsvTest, ReadingTheRunsFileGivesBackTheRecordsAndTheSettings) {
  // One below 9! = 362880, the most lists of one length a study may test.
  const int largest = kMaxGeneralityLists - 1;
  RunRecord run;
  // 2^32 - 1, the largest seed a 32-bit unsigned number holds.
  run.seed = 4294967295U;
  // The conditional governs the step: 1 for the first ten counts and 97 after them. As 97 has no
  // factor in common with 10, the last digits go round all ten: 10, 107, 204, 301 and so on. Each
  // count becomes one generation of a single long run.
  for (int count = 0; count <= largest; count += count < 10 || count > largest - 10 ? 1 : 97) {
    // The average is the best plus something not negative, since the reader refuses an average
    // below the best. At count 310 this gives best 2 and average 12.
    GenerationRecord figures{count % 7 + count % 300, count % 7, 1, {}, std::nullopt, ""};
    // The last entry, length 12, carries the count under test.
    figures.sorted.back() = count;
    // Length 7 has only 7! = 5040 different lists, so the remainder by 5041 keeps the count
    // between 0 and 5040.
    figures.sorted[5] = count % 5041;  // length 7: 5040 lists
    run.generations.push_back(figures);
  }
  // The other rows have size 1, but the last must match the three nodes of the tree set next.
  run.generations.back().size = 3;
  run.final_tree = "IAE MR SR";
  // The generations setting counts those bred after generation 0, hence one less than the rows.
  const StudySettings settings =
      SettingsOf(100000, static_cast<int>(run.generations.size()) - 1, largest);
  for (const auto& [runs, written] : {std::make_pair(std::vector<RunRecord>{run}, settings),
                                      std::make_pair(TwoRuns(), kThreeLists)}) {
    std::vector<RunRecord> read;
    // Starts from values that differ from both files, so the checks below cannot pass on what was
    // there before.
    StudySettings read_settings = SettingsOf(1, 1, 1);
    const Status status = ReadRunsCsv(RunsCsv(runs, written), &read, &read_settings);
    ASSERT_TRUE(status.ok()) << status.Message();
    EXPECT_EQ(read_settings.population, written.population);
    EXPECT_EQ(read_settings.generations, written.generations);
    EXPECT_EQ(read_settings.generality, written.generality);
    ExpectSameRuns(read, runs);
  }
}

// The pointer is to a member of SearchSettings, the base that StudySettings gets the field from,
// so this serves any int field declared there. The settings are taken by value and the caller's
// stay as they were.
StudySettings Changed(StudySettings settings, int SearchSettings::*field, int value) {
  settings.*field = value;
  return settings;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(StudyCsvTest, ReadingRefusesAnythingButARunsFileNamingTheLineAndTheFault) {
  const std::string good = RunsCsv(TwoRuns(), kThreeLists);
  // The checksum of seed 17's unchanged rows, needed both to find the cell in the file and to
  // expect it in messages.
  const std::string kLaterSum = RunChecksum(kLaterRows);
  // Counted from the header, so the case with one field too many follows when a column is added.
  const std::size_t kColumns = Split(kRunsHeader, ',').size();
  const BadRuns cases[] = {
      {"", 1, "not a per-run file: its first line is not the header a study writes"},
      {"generation,runs,average_median\n0,3,40.000000\n", 1,
       "not a per-run file: its first line is not the header a study writes"},
      {good.substr(0, good.size() - 1), 5, "the line is cut short: it has no end of line"},
      {good.substr(0, good.find("17,1,")), 2, "seed 17 stops at generation 0 of 1"},
      {Replaced(good, "60,20,1,", "60,20,1,,"), 2,
       std::to_string(kColumns + 1) + " fields, not " + std::to_string(kColumns)},
      {Replaced(good, "17,0,60,20", "17,0,6O,20"), 2, "malformed average '6O'"},
      {Replaced(good, "17,0,60,20", "17,0,19,20"), 2, "average 19 is below the best 20"},
      {Replaced(good, "17,0,60,20", "17,0,-60,20"), 2, "malformed average '-60'"},
      {Replaced(good, "17,1,55,0,3", "17,1,55,0,0"), 3, "size 0 is outside 1 to 2147483647"},
      {Replaced(good, "17,0,60", "1x,0,60"), 2, "malformed seed '1x'"},
      {Replaced(good, "17,0,60", "017,0,60"), 2, "malformed seed '017'"},
      {Replaced(good, "17,0,60,20", "17,0,060,20"), 2, "malformed average '060'"},
      {Replaced(good, "17,1,", "17,2,"), 3, "generation '2' where seed 17 has generation 1 next"},
      {Replaced(good, "3,1,64", "4,1,64"), 5,
       "seed 4 starts before seed 3 has all its generations"},
      {Replaced(good, "0.666667", "0.666666"), 3,
       "malformed general_10 '0.666666': not a share of 3 test lists"},
      {Replaced(good, "0.333333,0.000000,60", "0.3,0.000000,60"), 3,
       "malformed general_11 '0.3': not a share of 3 test lists"},
      {Replaced(good, "0.500000", "1.500000"), 4,
       "malformed general_2 '1.500000': not a share of 2 test lists"},
      {Replaced(good, kCells + ",SR", SettingCells(SettingsOf(61, 1, 3)) + ",SR"), 5,
       "population 61 differs from the 60 of line 2"},
      {Replaced(good, kCells + ",SR",
                SettingCells(SettingsWith("init", "ramped", kThreeLists)) + ",SR"),
       5, "init ramped differs from the grow of line 2"},
      {Replaced(good, "none,grow,walk,gp", "none,full,walk,gp"), 2,
       "malformed init 'full': not grow or ramped"},
      {Replaced(good, kCells + ",SR",
                SettingCells(SettingsWith("selection", "lexicase", kThreeLists)) + ",SR"),
       5, "selection lexicase differs from the tournament of line 2"},
      {ReplacedAll(good, kCells,
                   SettingCells(Changed(kThreeLists, &StudySettings::crossover, 101))),
       2, "malformed crossover '101': not a whole number from 0 to 100"},
      {ReplacedAll(good, kCells, SettingCells(SettingsWith("elitism", "60", kThreeLists))), 2,
       "elitism 60 is not below population 60"},
      {ReplacedAll(good, kCells,
                   SettingCells(SettingsWith("tournament", "7",
                                             SettingsWith("selection", "lexicase", kThreeLists)))),
       2, "selection lexicase does not go with tournament 7"},
      {ReplacedAll(good, kCells,
                   SettingCells(SettingsWith("elitism", "1",
                                             SettingsWith("search", "random", kThreeLists)))),
       2, "search random does not go with elitism 1"},
      {Replaced(good, "100,5,9,none,", "100,5,9,0,"), 2,
       "malformed max_size '0': not a whole number from 1 to 1000000 or none"},
      {Replaced(good, "100,5,9,none,", "100,5,9,nil,"), 2,
       "malformed max_size 'nil': not a whole number from 1 to 1000000 or none"},
      {Replaced(good, "100,5,9,none,", "100,9,5,none,"), 2,
       "shortest list 9 is longer than longest list 5"},
      {Replaced(good, "none,grow,walk,gp,", "none,grow,uniform,random,"), 2,
       "search random does not go with pick uniform"},
      {Replaced(good, kCells + ",,,,,,,,,,,,,2,2,,\n3",
                SettingCells(SettingsOf(60, 1, 0)) + ",,,,,,,,,,,,,2,2,,\n3"),
       4, "generality 0 differs from the 3 of line 2"},
      {Replaced(good, kCells + ",,,,,,,,,,,,,2,2,,\n3",
                SettingCells(SettingsOf(60, 1, 362881)) + ",,,,,,,,,,,,,2,2,,\n3"),
       4, "malformed generality '362881': not a whole number from 0 to 362880"},
      {Replaced(good, kCells + ",PROC2 SR MR,", kCells + ",PROC2 SR,"), 3,
       "the tree 'PROC2 SR' is not one whole tree"},
      {Replaced(good, kCells + ",PROC2 SR MR,", kCells + ",,"), 3, "no tree on its run's last row"},
      {Replaced(good, kCells + ",PROC2 SR MR,", kCells + ",SR,"), 3,
       "the tree has 1 nodes, not its size 3"},
      {Replaced(good, kCells + ",,,,,,,,,,,,,2,2,,\n3", kCells + ",SR,,,,,,,,,,,,2,2,,\n3"), 4,
       "a tree on a row that is not its run's last"},
      {Replaced(good, "17,0,60,20", "17,0,60,0"), 3,
       "the checksum '" + kLaterSum + "' is not the " +
           RunChecksum({Replaced(kLaterRows[0], "17,0,60,20", "17,0,60,0"), kLaterRows[1]}) +
           " of seed 17's rows: the run was changed after it was written"},
      {Replaced(good, "," + kLaterSum + ",,2,2,,\n", "," + Upper(kLaterSum) + ",,2,2,,\n"), 3,
       "the checksum '" + Upper(kLaterSum) + "' is not the " + kLaterSum +
           " of seed 17's rows: the run was changed after it was written"},
      {Replaced(good, "," + kLaterSum + ",,2,2,,\n", ",,,2,2,,\n"), 3,
       "no checksum on its run's last row"},
      {Replaced(good, ",,,,,,,,,,,,,2,2,,\n17,1", ",,,,,,,,,,," + kLaterSum + ",,2,2,,\n17,1"), 2,
       "a checksum on a row that is not its run's last"},
      {Replaced(good, "17,0,60",
                "1\x1b]0;owned\a\x9b"
                "2J,0,60"),
       2, R"(malformed seed '1\x1b]0;owned\x07\x9b2J')"},
      {Replaced(good, "17,0,60",
                std::string(50, '7') + R"(x\')" + std::string(1 << 20, '9') + ",0,60"),
       2, "malformed seed '" + std::string(40, '7') + "...' (1048629 bytes)"},
      {Replaced(good, "17,0,60", R"(7\'x,0,60)"), 2, R"(malformed seed '7\\\'x')"},
  };
  // The same two runs with simplified programs, for the faults that need those cells.
  const std::string simplified = RunsCsv(TwoSimplifiedRuns(), kThreeListsSimplified);
  const std::string first_last = "PROC2 SR MR,SR,1,0.333333,";
  const BadRuns simplified_cases[] = {
      {Replaced(simplified, first_last, "PROC2 SR MR,PROC2 SR,1,0.333333,"), 3,
       "the simplified program 'PROC2 SR' is not one whole tree"},
      {Replaced(simplified, first_last, "PROC2 SR MR,SR,3,0.333333,"), 3,
       "the simplified program has 1 nodes, not its simplified_size 3"},
      {Replaced(simplified, first_last, "PROC2 SR MR,PROC2 SR PROC2 MR SR,5,0.333333,"), 3,
       "simplified_size 5 is outside 1 to 3"},
      {Replaced(simplified, first_last, "PROC2 SR MR,SR,1,0.3,"), 3,
       "malformed simplified_general_9 '0.3': not a share of 3 test lists"},
      {Replaced(simplified, kCells + ",SR,SR,1,0.000000,0.000000,0.000000,0.000000,",
                kCells + ",SR,,,,,,,"),
       5, "no simplified program, where the first run has one"},
      {Replaced(good, kCells + ",SR,,,,,,", kCells + ",SR,SR,1,,,,"), 5,
       "a simplified program, where the first run has none"},
      {Replaced(simplified,
                "0.000000," + SettingCells(kThreeListsSimplified) + ",,,,,,,,,,,,,2,2,,\n",
                "0.000000," + SettingCells(kThreeListsSimplified) + ",,SR,1,,,,,,,,,,2,2,,\n"),
       2, "a simplified program on a row that is not its run's last"},
      {Replaced(good, "PROC2 SR MR,,,,,,", "PROC2 SR MR,,1,,,,"), 3,
       "simplified figures without a simplified program"},
  };
  // The longest seed here has 50 sevens, 3 more characters and 2^20 nines, 1048629 bytes in all;
  // the message shows the first 40 and gives the length, so damaged input cannot flood the
  // terminal. Control bytes, backslashes and quotes are shown escaped.
  for (const BadRuns& bad : cases) {
    ExpectRefused(bad);
  }
  for (const BadRuns& bad : simplified_cases) {
    ExpectRefused(bad);
  }
  // With generality 0 a share must be empty. Even 0.000000 is refused, as it would claim that
  // lists were tested and none sorted.
  const std::string unmeasured = RunsCsv({TwoRuns()[1]}, SettingsOf(60, 1, 0));
  ExpectRefused({Replaced(unmeasured, "1,,,", "1,0.000000,,"), 2,
                 "general_2 '0.000000' where generality was not measured"});
}

// The header names the columns, so they are read by name: in any order, and
// a file written before a setting had its column reads that setting as its
// default.
TEST(StudyCsvTest, ColumnsAreReadByTheirNamesInAnyOrder) {
  const std::string good = RunsCsv(TwoSimplifiedRuns(), kThreeListsSimplified);
  std::vector<std::vector<std::string>> rows;
  // The last end of line is cut off before splitting, which would otherwise yield an empty row at
  // the end.
  for (const std::string& line : Split(good.substr(0, good.size() - 1), '\n')) {
    rows.push_back(Split(line, ','));
  }
  std::string reversed;
  for (const std::vector<std::string>& row : rows) {
    // The header is reversed together with the rows, so each cell still stands under its name. The
    // checksum cells are carried over as they were, and the file must read with them.
    reversed += CsvLine(std::vector<std::string>(row.rbegin(), row.rend()));
  }
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(reversed, &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  // CompareSettings converts to false when it finds no difference.
  EXPECT_FALSE(CompareSettings(settings, kThreeListsSimplified));
  ExpectSameRuns(read, TwoSimplifiedRuns());
  // ExpectSameRuns leaves the simplified programs out, so they are compared here.
  for (std::size_t r = 0; r < read.size(); ++r) {
    EXPECT_EQ(read[r].simplified_tree, TwoSimplifiedRuns()[r].simplified_tree);
    EXPECT_EQ(read[r].simplified_sorted, TwoSimplifiedRuns()[r].simplified_sorted) << r;
  }
}

// The file of `runs` as a study wrote it before the setting `name` had its
// column, its checksums covering the columns it has.
std::string WrittenBefore(const std::vector<RunRecord>& runs, const StudySettings& settings,
                          const std::string& name) {
  // The column is taken out of today's header and the layout is then read from what is left, as it
  // would be from a real file. ReadRunsHeader wants the line without its end of line.
  const std::string header = WithoutColumn(RunsCsvHeader(), name);
  const StatusOr<RunsLayout> read_layout = ReadRunsHeader(header.substr(0, header.size() - 1));
  EXPECT_TRUE(read_layout.ok()) << read_layout.status().Message();
  // A failed EXPECT does not stop this function, which returns a value, so a default layout stands
  // in where there is none to dereference.
  const RunsLayout layout = read_layout.ok() ? *read_layout : RunsLayout();
  std::string text = header;
  for (const RunRecord& run : runs) {
    // Written by the layout and not cut from today's rows: cutting would leave checksums made over
    // the column that is gone.
    text += RunsCsvRows(run, settings, layout);
  }
  return text;
}

// The runs' generations and shares depend on two of the settings, so a file
// lacking those columns holds runs of the defaults; every other setting is
// dropped here from a file where the others are not at their defaults.
TEST(StudyCsvTest, ASettingsColumnMissingReadsAsItsDefault) {
  StudySettings other = kThreeLists;
  // Neither value is the default. A dropped tournament column therefore has to turn 7 back into
  // the default, while dropping any other column has to leave the 7 in place.
  other.tournament = 7;
  other.passes = 30;
  // Goes through the table of settings, so a setting added there is tested without a change here.
  for (const SettingRow& row : SettingRows()) {
    const std::string name = row.Name();
    if (name == "generations" || name == "generality") {
      continue;
    }
    SCOPED_TRACE(name);
    std::vector<RunRecord> read;
    StudySettings settings;
    const Status status = ReadRunsCsv(WrittenBefore(TwoRuns(), other, name), &read, &settings);
    ASSERT_TRUE(status.ok()) << status.Message();
    StudySettings expected = other;
    // The expected settings are those written, with just the dropped one set to its default by way
    // of the default's own text.
    ASSERT_TRUE(row.Read(row.DefaultText(), &expected));
    EXPECT_FALSE(CompareSettings(settings, expected)) << SettingsText(settings);
    ExpectSameRuns(read, TwoRuns());
  }
}

// The rows added to an older file follow its columns, and read back as the
// rows of today's file do.
TEST(StudyCsvTest, RowsFollowTheColumnsOfTheFileTheyAreAddedTo) {
  // A file without runs, so this is an older header alone, its end of line included.
  const std::string older = BeforeTheChecksum(RunsCsv({}, kThreeLists));
  const StatusOr<RunsLayout> read_layout = ReadRunsHeader(older.substr(0, older.size() - 1));
  ASSERT_TRUE(read_layout.ok()) << read_layout.status().Message();
  const RunsLayout layout = read_layout.ok() ? *read_layout : RunsLayout();
  // Reading a header into a layout and writing it out again must give the same text.
  EXPECT_EQ(RunsCsvHeader(layout), older);
  const std::string rows = RunsCsvRows(TwoRuns()[0], kThreeLists, layout);
  // What is appended must equal what the older file would have held: the older whole file with its
  // header cut off.
  EXPECT_EQ(rows, BeforeTheChecksum(RunsCsv({TwoRuns()[0]}, kThreeLists)).substr(older.size()));
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(older + rows, &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  ExpectSameRuns(read, {TwoRuns()[0]});
}

// A run's tree or simplified program of `levels` levels, as a chain of
// sequences down the first child.
std::string ChainOfLevels(std::size_t levels) {
  // Trees are written with each node before its children. Three levels give "PROC2 PROC2 SR SR
  // SR": one sequence less than the levels, then as many leaves as levels, 2 x levels - 1 nodes in
  // all. One level gives a lone "SR".
  std::string kinds;
  for (std::size_t i = 1; i < levels; ++i) {
    kinds += "PROC2 ";
  }
  for (std::size_t i = 1; i < levels; ++i) {
    kinds += "SR ";
  }
  return kinds + "SR";
}

// Compiling and drawing a tree recurse once per level, so the reader takes
// trees up to the limit and refuses deeper ones, as tree and as simplified
// program, in a file without checksums that would catch a changed tree.
TEST(StudyCsvTest, ATreeDeeperThanTheLimitIsRefused) {
  const std::string runs = BeforeTheChecksum(RunsCsv(TwoSimplifiedRuns(), kThreeListsSimplified));
  const std::string last = ",60,1,3,PROC2 SR MR,SR,1,";
  // The kinds are separated by single spaces, so the number of pieces is the number of nodes.
  const auto nodes = [](const std::string& kinds) {
    return std::to_string(Split(kinds, ' ').size());
  };
  // The size cells are rewritten along with the programs. Otherwise a node count that does not
  // match would be refused, and the depth would not be what is tested.
  const auto with = [&](const std::string& tree, const std::string& simplified) {
    return Replaced(Replaced(runs, "17,1,55,0,3,", "17,1,55,0," + nodes(tree) + ","), last,
                    ",60,1,3," + tree + "," + simplified + "," + nodes(simplified) + ",");
  };
  // Both programs as chains, given by their levels.
  const auto deep = [&](std::size_t tree, std::size_t simplified) {
    return with(ChainOfLevels(tree), ChainOfLevels(simplified));
  };
  // As deep as the limit allows but with two long branches. At 1000 levels a chain has 1999 nodes,
  // fewer than the 2001 of a simplified chain of 1001 levels, which would then be refused for its
  // size. This tree has 1 + 2 x 1997 = 3995 nodes, so the depth is the only fault left.
  const std::string wide =
      "PROC2 " + ChainOfLevels(kMaxTreeLevels - 1) + " " + ChainOfLevels(kMaxTreeLevels - 1);
  const std::string limit = std::to_string(kMaxTreeLevels);
  const struct {
    std::string text;
    std::string what;  // empty: read
  } kCases[] = {
      {deep(kMaxTreeLevels, kMaxTreeLevels), ""},
      {deep(kMaxTreeLevels + 1, 1),
       "the tree is 1001 levels deep, deeper than the " + limit + " a tree may be"},
      {deep(120001, 1),
       "the tree is 120001 levels deep, deeper than the " + limit + " a tree may be"},
      {with(wide, ChainOfLevels(kMaxTreeLevels + 1)),
       "the simplified program is 1001 levels deep, deeper than the " + limit + " a tree may be"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<RunRecord> read;
    StudySettings settings;
    const Status status = ReadRunsCsv(c.text, &read, &settings);
    EXPECT_EQ(status.ok(), c.what.empty());
    // The message of a good status is empty, so this one comparison serves both the files read and
    // those refused.
    EXPECT_EQ(status.Message(), c.what.empty() ? "" : "3: " + c.what);
  }
}

// A file written before the checksum had its column is read as it was
// then, with nothing to tell a changed run by.
TEST(StudyCsvTest, AFileWithoutTheChecksumColumnIsReadUnchecked) {
  // The same edit, best 20 to 0, that is refused by its checksum in a file that has the column.
  const std::string older =
      Replaced(BeforeTheChecksum(RunsCsv(TwoRuns(), kThreeLists)), "17,0,60,20", "17,0,60,0");
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(older, &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  ASSERT_EQ(read.size(), 2U);
  // The changed value is what comes back, not the 20 that was written.
  EXPECT_EQ(read[0].generations[0].best, 0);
}

TEST(StudyCsvTest, AHeaderWithColumnsUnknownTwiceOrMissingIsRefusedNamingThem) {
  const std::string good = RunsCsv(TwoRuns(), kThreeLists);
  // The header without its end of line, used as a case of its own: a file cut there has no
  // complete first line.
  const std::string header = good.substr(0, good.find('\n'));
  // Today's header without the checksum and the other columns that older files lack.
  const std::string older = BeforeTheChecksum(RunsCsvHeader());
  // Without the format's columns, an unknown column is no later format's.
  const std::string unversioned = WithoutColumn(WithoutColumn(good, "format"), "oldest_reader");
  // A header without the checksum is taken for an older file only if it also lacks the columns
  // that came with or after it. With tournament, distinct_trees or setup present, the checksum
  // must have been lost, and reading on would leave changed runs unnoticed. Columns at fault are
  // named together, in the singular or the plural. Without a seed column the line is not taken for
  // a header at all.
  const BadRuns cases[] = {
      {"foo," + unversioned, 1, "unknown column 'foo'"},
      {Replaced(unversioned, "tree,", "foo,"), 1, "unknown column 'foo'"},
      {"foo," + Replaced(unversioned, ",tree,", ",bar,"), 1, "unknown columns 'foo', 'bar'"},
      {Replaced(good, ",best,", ",average,"), 1, "twice the column 'average'"},
      {WithoutColumn(good, "tree"), 1, "no column 'tree'"},
      {WithoutColumn(WithoutColumn(good, "general_2"), "simplified"), 1,
       "no columns 'general_2', 'simplified'"},
      {WithoutColumn(good, "seed"), 1,
       "not a per-run file: its first line is not the header a study writes"},
      {header, 1, "the line is cut short: it has no end of line"},
      {WithoutColumn(good, "checksum"), 1,
       "no column 'checksum', which every file with the column 'tournament' has: the header is "
       "damaged"},
      {Replaced(older, "\n", ",distinct_trees\n"), 1,
       "no column 'checksum', which every file with the column 'distinct_trees' has: the header "
       "is damaged"},
      {Replaced(older, "\n", ",setup\n"), 1,
       "no column 'checksum', which every file with the column 'setup' has: the header is "
       "damaged"},
      {"foo", 1, "not a per-run file: its first line is not the header a study writes"},
  };
  for (const BadRuns& bad : cases) {
    ExpectRefused(bad);
  }
}

// A population of 10, 2 generations bred, 1000 lists of each length.
const StudySettings kSampleSettings = SettingsOf(10, 2, 1000);

// One whole run under kSampleSettings.
RunRecord SampleRecord() {
  RunRecord record;
  record.seed = 4294967295U;
  // Generation 0 and the two bred ones.
  record.generations.resize(3);
  record.generations[0] = {60, 20, 15, {}, std::nullopt, ""};
  record.generations[1] = {54, 4, 9, {}, std::nullopt, ""};
  record.generations[2] = {41, 0, 3, {}, std::nullopt, ""};
  // Entry 10 is length 12: all 1000 of its lists sorted, a share of 1.000000. The other lengths
  // stay at 0.
  record.generations[2].sorted[10] = 1000;
  record.final_tree = "PROC2 SR MR";
  return record;
}

// A worker sends its run as the rows of the per-run file.
TEST(StudyCsvTest, AWorkersRowsReadBackAsItsRecord) {
  const RunRecord sent = SampleRecord();
  const std::string text = RunsCsvRows(sent, kSampleSettings);
  RunRecord received;
  // The rows come without a header, so the reader is told the seed and the settings to expect.
  ASSERT_TRUE(ReadRunRows(text, sent.seed, kSampleSettings, &received)) << text;
  ExpectSameRuns({received}, {sent});
}

// Each text differs from an accepted one in a single respect, or is set against another seed or
// other settings. Only the refusal is tested, since ReadRunRows gives no message here.
TEST(StudyCsvTest, AWorkersRowsAreRefusedUnlessTheyAreOneWholeRunOfTheStudy) {
  const std::string good = RunsCsvRows(SampleRecord(), kSampleSettings);
  // The row of generation 1 with its end of line. It starts after the first end of line, and the
  // length, the distance between the two ends of line, takes in the second one; removing it leaves
  // generations 0 and 2 on whole rows.
  const std::string second =
      good.substr(good.find('\n') + 1, good.find("\n4294967295,2,") - good.find('\n'));
  // For rows that are whole in themselves but were written under another tournament setting.
  StudySettings tournament = kSampleSettings;
  tournament.tournament = 7;
  const struct {
    const char* what;
    std::string text;
    unsigned seed;
    StudySettings settings;
  } cases[] = {
      {"empty", "", 4294967295U, kSampleSettings},
      {"truncated", good.substr(0, good.size() / 2), 4294967295U, kSampleSettings},
      {"without its last end of line", good.substr(0, good.size() - 1), 4294967295U,
       kSampleSettings},
      {"something after the end", good + "x", 4294967295U, kSampleSettings},
      {"another seed", good, 1, kSampleSettings},
      {"another generation count", ReplacedAll(good, ",10,2,1000,", ",10,3,1000,"), 4294967295U,
       kSampleSettings},
      {"a generation missing", Replaced(good, second, ""), 4294967295U, kSampleSettings},
      {"a negative score", Replaced(good, ",54,4,9,", ",54,-4,9,"), 4294967295U, kSampleSettings},
      {"a number with a sign", Replaced(good, ",54,4,9,", ",54,+4,9,"), 4294967295U,
       kSampleSettings},
      {"a number too large", Replaced(good, ",54,4,9,", ",54,4294967296,9,"), 4294967295U,
       kSampleSettings},
      {"a letter", Replaced(good, ",54,4,9,", ",54,4x,9,"), 4294967295U, kSampleSettings},
      {"a leading zero", Replaced(good, ",54,4,9,", ",54,04,9,"), 4294967295U, kSampleSettings},
      {"a field missing", Replaced(good, ",54,4,9,", ",54,4,"), 4294967295U, kSampleSettings},
      {"a field too many", Replaced(good, ",54,4,9,", ",54,4,9,0,"), 4294967295U, kSampleSettings},
      {"more lists of length 2 sorted than there are",
       Replaced(good, ",41,0,3,0.000000,", ",41,0,3,1.500000,"), 4294967295U, kSampleSettings},
      {"a broken tree", Replaced(good, ",PROC2 SR MR,", ",PROC2 SR,"), 4294967295U,
       kSampleSettings},
      {"a tree of another size", Replaced(good, ",PROC2 SR MR,", ",SR,"), 4294967295U,
       kSampleSettings},
      {"no tree", Replaced(good, ",PROC2 SR MR,", ",,"), 4294967295U, kSampleSettings},
      {"a second run", good + ReplacedAll(good, "4294967295,", "7,"), 4294967295U, kSampleSettings},
      {"another study's setting", good, 4294967295U, tournament},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecord record;
    EXPECT_FALSE(ReadRunRows(c.text, c.seed, c.settings, &record)) << c.text;
  }
}

const StudySettings kSimplifiedSettings = SettingsOf(10, 2, 1000, true);

RunRecord SimplifiedSample() {
  RunRecord record = SampleRecord();
  record.simplified_tree = "SR";
  // Starts from the counts of the run's own tree, so the lengths below 9, which have no simplified
  // column, come back as they were sent.
  record.simplified_sorted = record.generations.back().sorted;
  record.simplified_sorted[8] = 7;  // length 10, beyond the equivalence
  return record;
}

TEST(StudyCsvTest, ASimplifiedProgramTravelsWithItsRunsRows) {
  const RunRecord sent = SimplifiedSample();
  const std::string text = RunsCsvRows(sent, kSimplifiedSettings);
  // Lengths 9 to 12: 7 of 1000 at length 10 gives 0.007000, and 1000 of 1000 at length 12 gives
  // 1.000000.
  const std::string cells = ",PROC2 SR MR,SR,1,0.000000,0.007000,0.000000,1.000000,";
  EXPECT_NE(text.find(cells), std::string::npos) << text;
  RunRecord received;
  ASSERT_TRUE(ReadRunRows(text, sent.seed, kSimplifiedSettings, &received)) << text;
  EXPECT_EQ(received.simplified_tree, "SR");
  EXPECT_EQ(received.simplified_sorted, sent.simplified_sorted);
  // The settings given and not the rows decide whether a simplified program belongs there, and a
  // mismatch is refused in both directions.
  EXPECT_FALSE(ReadRunRows(text, sent.seed, kSampleSettings, &received))
      << "a simplified program where the study simplifies none";
  EXPECT_FALSE(ReadRunRows(RunsCsvRows(SampleRecord(), kSampleSettings), sent.seed,
                           kSimplifiedSettings, &received))
      << "no simplified program where the study simplifies";
  // In turn: a broken program, one of 5 nodes for a tree of 3, a share above 1, a program without
  // its shares, and one without its size and shares.
  for (const std::string& bad :
       {std::string(",PROC2 SR MR,PROC2 SR,2,0.000000,0.007000,0.000000,1.000000,"),
        std::string(",PROC2 SR MR,PROC2 SR PROC2 SR MR,5,0.000000,0.007000,0.000000,1.000000,"),
        std::string(",PROC2 SR MR,SR,1,0.000000,1.001000,0.000000,1.000000,"),
        std::string(",PROC2 SR MR,SR,1,,,,,"), std::string(",PROC2 SR MR,SR,,,,,,")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(
        ReadRunRows(Replaced(text, cells, bad), sent.seed, kSimplifiedSettings, &received));
  }
}

// At the largest suite every list of length 9 is a test list, and lengths 9
// to 12 each have 9! of them: every count of those must come back from its
// share.
TEST(StudyCsvTest, EveryCountOfTheLargestSuiteComesBackFromItsShare) {
  for (int count = 0; count <= kMaxGeneralityLists; ++count) {
    // No count is -1, so a read that reported success without setting its result would be noticed.
    int read = -1;
    ASSERT_TRUE(ReadShare(FormatShare(count, kMaxGeneralityLists), kMaxGeneralityLists, &read))
        << count;
    ASSERT_EQ(read, count);
  }
  int read = -1;
  // One list of 362880 is about 0.0000028 and prints as 0.000003, so 0.000001 lies between the
  // shares of no list and of one.
  EXPECT_FALSE(ReadShare("0.000001", kMaxGeneralityLists, &read)) << "no count prints so";
}

// The two runs with their populations' figures.
std::vector<RunRecord> TwoMeasuredRuns() {
  // Figures are the mean size, the largest size and the number of distinct trees. A mean must lie
  // between 1 and the largest size, the largest may not be below the size of the row's best
  // program, and at most 60 trees can be distinct. The three ones of seed 3 are the least allowed.
  std::vector<RunRecord> runs = TwoRuns();
  runs[0].generations[0].population = PopulationFigures{4.5, 9, 57};
  runs[0].generations[1].population = PopulationFigures{5.25, 11, 40};
  runs[1].generations[0].population = PopulationFigures{1, 1, 1};
  runs[1].generations[1].population = PopulationFigures{2.75, 5, 33};
  return runs;
}

TEST(StudyCsvTest, ThePopulationsFiguresEndEachRowAndReadBack) {
  const std::string csv = RunsCsv(TwoMeasuredRuns(), kThreeLists);
  // Seven cells stay empty from the tree to the last simplified share on generation 0; then come
  // the figures, with the mean printed to hundredths, 4.5 as 4.50.
  const std::vector<std::string> later = {
      Replaced(kLaterRows[0], ",,,,,,,,,,", ",,,,,,,,4.50,9,57"),
      Replaced(kLaterRows[1], ",,,,,,,,,", ",,,,,,,5.25,11,40")};
  // RunRows makes the checksum from the rows with the figures filled in, so this also shows that
  // the checksum covers them.
  EXPECT_NE(csv.find(RunRows(later)), std::string::npos) << csv;
  EXPECT_NE(csv.find(kCells + ",SR,,,,,,,2.75,5,33,"), std::string::npos) << csv;
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(csv, &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  ExpectSameRuns(read, TwoMeasuredRuns());
}

// A file saved on Windows ends its lines in CR LF; a CR elsewhere is a
// cell's own, and so damage.
TEST(StudyCsvTest, LinesEndingInCarriageReturnAndLineFeedReadAsTheirLines) {
  const std::string good = RunsCsv(TwoMeasuredRuns(), kThreeLists);
  std::vector<RunRecord> read;
  StudySettings settings;
  // A replacement that contains the text it replaces; ReplacedAll steps over what it has inserted.
  const Status status = ReadRunsCsv(ReplacedAll(good, "\n", "\r\n"), &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  ExpectSameRuns(read, TwoMeasuredRuns());
  EXPECT_EQ(settings.population, kThreeLists.population);
  // The oldest reader's format ends seed 17's last row.
  const std::size_t last_row = good.find("\n17,1,") + 1;
  const std::string row = good.substr(last_row, good.find('\n', last_row) - last_row);
  // Of the two carriage returns one goes with the end of line. The other stays in the last cell,
  // so the row no longer ends in two empty cells and its empty runs cell is refused.
  ExpectRefused({Replaced(good, row + "\n", row + "\r\r\n"), 3, "malformed runs ''"});
}

TEST(StudyCsvTest, ReadingRefusesPopulationFiguresNoStudyWrites) {
  // Each fault is named before the checksum is checked.
  const std::string good = RunsCsv(TwoMeasuredRuns(), kThreeLists);
  const BadRuns cases[] = {
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",4.5,9,57,,,2,2,,\n"), 2,
       "malformed mean_size '4.5': not a size to hundredths"},
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",-4.50,9,57,,,2,2,,\n"), 2,
       "malformed mean_size '-4.50': not a size to hundredths"},
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",9.50,9,57,,,2,2,,\n"), 2,
       "mean_size 9.50 is outside 1 to the largest_size 9"},
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",0.50,9,57,,,2,2,,\n"), 2,
       "mean_size 0.50 is outside 1 to the largest_size 9"},
      {Replaced(good, ",5.25,11,40,", ",5.25,2,40,"), 3,
       "largest_size 2 is outside 3 to 2147483647"},
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",4.50,9,0,,,2,2,,\n"), 2,
       "distinct_trees 0 is outside 1 to 60"},
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",4.50,9,61,,,2,2,,\n"), 2,
       "distinct_trees 61 is outside 1 to 60"},
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",4.50,,57,,,2,2,,\n"), 2,
       "malformed largest_size ''"},
      {Replaced(good, ",5.25,11,40,", ",,,,"), 3,
       "no population figures, where generation 0 of its run has them"},
      {Replaced(good, ",4.50,9,57,,,2,2,,\n", ",,,,,,2,2,,\n"), 3,
       "population figures, where generation 0 of its run has none"},
  };
  for (const BadRuns& bad : cases) {
    ExpectRefused(bad);
  }
}

// A bred generation holds one child more than the population when the
// children it wants, after its elites, are odd in number, as children come
// in pairs; it may hold as many distinct trees, and one more is refused.
// Random search breeds nothing: its generations hold the population.
TEST(StudyCsvTest, ABredGenerationOfAnOddNumberOfChildrenHoldsOneDistinctTreeMore) {
  // The children wanted are the population less the elites, made even. 41 without elites gives 42
  // children; 60 with one elite wants 59, gets 60 and holds 61 with the elite; 41 with one elite
  // wants 40 and stays at 41.
  const struct {
    int population;
    int elitism;
    SearchMethod search;
    int programs;
  } cases[] = {
      {41, 0, SearchMethod::kGp, 42},     {60, 1, SearchMethod::kGp, 61},
      {41, 1, SearchMethod::kGp, 41},     {60, 0, SearchMethod::kGp, 60},
      {41, 0, SearchMethod::kRandom, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.population) + " with " + std::to_string(c.elitism) +
                 " elites, search " + std::to_string(static_cast<int>(c.search)));
    StudySettings settings_of_run = kThreeLists;
    settings_of_run.population = c.population;
    settings_of_run.elitism = c.elitism;
    settings_of_run.search = c.search;
    std::vector<RunRecord> runs = TwoMeasuredRuns();
    // Generation 0 is not bred, so the population itself is the most it may hold, whatever the
    // last generation may.
    runs[0].generations[0].population->distinct_trees = c.population;
    runs[0].generations[1].population->distinct_trees = c.programs;
    std::vector<RunRecord> read;
    StudySettings settings;
    const Status status = ReadRunsCsv(RunsCsv(runs, settings_of_run), &read, &settings);
    ASSERT_TRUE(status.ok()) << status.Message();
    ExpectSameRuns(read, runs);
    runs[0].generations[1].population->distinct_trees = c.programs + 1;
    ExpectRefused({RunsCsv(runs, settings_of_run), 3,
                   "distinct_trees " + std::to_string(c.programs + 1) + " is outside 1 to " +
                       std::to_string(c.programs)});
  }
}

// A file written before the population's columns, and so before the
// checksum's, reads with no population figures; rows added to it keep its
// columns and so drop theirs.
TEST(StudyCsvTest, AFileWithoutThePopulationsColumnsReadsWithoutItsFigures) {
  // The records have figures, but the older columns leave no place for them.
  const std::string older = BeforeTheChecksum(RunsCsv(TwoMeasuredRuns(), kThreeLists));
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(older, &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  // Compared with the runs without figures, since that is how the older file must read.
  ExpectSameRuns(read, TwoRuns());
  const std::size_t header_end = older.find('\n');
  const StatusOr<RunsLayout> read_layout = ReadRunsHeader(older.substr(0, header_end));
  ASSERT_TRUE(read_layout.ok()) << read_layout.status().Message();
  const RunsLayout layout = read_layout.ok() ? *read_layout : RunsLayout();
  const std::string rows = RunsCsvRows(TwoMeasuredRuns()[0], kThreeLists, layout);
  // Rows made from a record with figures must equal the older file's own first rows, which follow
  // its header.
  EXPECT_EQ(older.substr(header_end + 1, rows.size()), rows);
}

TEST(StudyCsvTest, SummaryFileHasTheColumnsInOrderAndOneRowPerGeneration) {
  // What is not set here keeps its default: generation 0, nothing solved, and no effort,
  // generality or population figures.
  SummaryRow first;
  first.runs = 2;
  first.average_median = 61.5;
  first.best_min = 3;
  first.best_q1 = 3.25;
  first.best_median = 3.5;
  first.best_q3 = 3.75;
  first.best_max = 4;
  first.p_high = 0.5;
  first.size_median = 2;
  // A copy, so both rows share the runs, the scores and the median size, and only what is set
  // below differs.
  SummaryRow second = first;
  second.generation = 1;
  second.solved = 2;
  second.p_solved = 1;
  second.p_low = 0.25;
  second.p_high = 1;
  second.effort = 1200;
  second.effort_low = 1200;
  second.effort_high = 3600;
  // The nine values stand in the order of the columns from general_median to effort_general_high.
  second.generality = GeneralityRow{0.75, 0.5, 1, 0.5, 0.1, 0.9, 2400, 1200, 24000};
  second.mean_size_median = 4.25;
  second.largest_size_median = 9;
  second.distinct_median = 17.5;
  // In the first row the efforts are empty, as nothing is solved, and so are the nine generality
  // and three population cells. Smallest and largest scores print as whole numbers, medians and
  // quartiles with six decimals.
  EXPECT_EQ(SummaryCsv({first, second}),
            "generation,runs,average_median,best_min,best_q1,best_median,best_q3,best_max,"
            "solved,p_solved,p_low,p_high,effort,effort_low,effort_high,size_median,"
            "general_median,beyond_median,general_runs,p_general,pg_low,pg_high,effort_general,"
            "effort_general_low,effort_general_high,mean_size_median,largest_size_median,"
            "distinct_median\n"
            "0,2,61.500000,3,3.250000,3.500000,3.750000,4,0,0.000000,0.000000,0.500000,,,,"
            "2.000000,,,,,,,,,,,,\n"
            "1,2,61.500000,3,3.250000,3.500000,3.750000,4,2,1.000000,0.250000,1.000000,1200,"
            "1200,3600,2.000000,0.750000,0.500000,1,0.500000,0.100000,0.900000,2400,1200,"
            "24000,4.250000,9.000000,17.500000\n");
}

// Each row names its format and the oldest format whose reader may read
// it. A file of a later format reads when its rows say a reader of this one
// may, its columns that this one does not know read past (they come after
// the checksum, which still holds); otherwise it is refused, naming the
// format it needs. A file of this format names no column it does not know.
TEST(StudyCsvTest, AFileOfALaterFormatReadsWhenItsRowsSayThisReaderMay) {
  const std::string good = RunsCsv(TwoRuns(), kThreeLists);
  // Makes a file of a later format: the header gets the unknown column "hint", and each row has
  // its last four cells, ",2,2,,", replaced by the given format and oldest reader, two empty cells
  // and an x under "hint".
  const auto later = [&good](const std::string& format_cells) {
    std::string text;
    for (const std::string& line : LinesOf(good)) {
      text += line.rfind("seed,", 0) == 0
                  ? line + ",hint\n"
                  : line.substr(0, line.size() - std::string(",2,2,,").size()) + "," +
                        format_cells + ",,,x\n";
    }
    return text;
  };
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status status = ReadRunsCsv(later("3,2"), &read, &settings);
  ASSERT_TRUE(status.ok()) << status.Message();
  ExpectSameRuns(read, TwoRuns());
  const BadRuns cases[] = {
      {later("3,3"), 2,
       "written in format 3, which a reader of format 3 or later reads; this one reads format 2"},
      {later("2,2"), 2, "unknown column 'hint' in format 2"},
      {later("2,3"), 2, "oldest_reader 3 is outside 1 to 2"},
      {later("x,2"), 2, "malformed format 'x'"},
  };
  for (const BadRuns& bad : cases) {
    ExpectRefused(bad);
  }
  // A row's last four cells are format, oldest_reader, runs and seed_list; the first two of them
  // are compared with the constants the writer uses.
  const std::vector<std::string> rows = Split(LinesOf(good)[1], ',');
  EXPECT_EQ(
      std::vector<std::string>(rows.end() - 4, rows.end() - 2),
      (std::vector<std::string>{std::to_string(kRunsFormat), std::to_string(kRunsOldestReader)}));
}

// 8 lowercase hexadecimal digits, as the file gives a checksum.
std::string Hex(std::uint32_t crc) {
  // Eight digits and the terminating null.
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, crc);
  return text;
}

// A file written whole names, on each run's last row, its runs and the
// checksum of its seed list, so a file cut after a whole run, or with a run
// taken out or put in another's place, is refused, though every run in it
// is whole and keeps its checksum. Rows without the mark (a checkpoint's)
// are read unchecked.
TEST(StudyCsvTest, AFileWithoutEveryRunItWasWrittenWithIsRefused) {
  // Seeds 17, 3 and 5, in the order in which the file will hold them.
  std::vector<RunRecord> runs = TwoRuns();
  RunRecord third = runs[1];
  third.seed = 5;
  runs.push_back(third);
  // The mark has to be complete before the first row is written, because each run's last row
  // carries the count and the checksum of the whole file.
  RunsFileMark mark;
  for (const RunRecord& run : runs) {
    AddToMark(run.seed, run.setup, &mark);
  }
  // Writes the runs given but always with the mark of all three, which is how a file looks after
  // runs were taken out, exchanged or added.
  const auto file = [&mark](const std::vector<RunRecord>& held) {
    std::string text = RunsCsvHeader();
    for (const RunRecord& run : held) {
      text += RunsCsvRows(run, kThreeLists, CurrentRunsLayout(), &mark);
    }
    return text;
  };
  std::vector<RunRecord> read;
  StudySettings settings;
  const Status whole = ReadRunsCsv(file(runs), &read, &settings);
  ASSERT_TRUE(whole.ok()) << whole.Message();
  EXPECT_EQ(read.size(), 3U);
  // The third line is the last row of seed 17, the first run, and it already names all three runs.
  const std::vector<std::string> last = Split(LinesOf(file(runs))[2], ',');
  EXPECT_EQ(last[last.size() - 2], "3");
  // The seed list has one line for each run: the seed, a comma and the setup, which is empty here.
  // Order counts, so exchanged runs give another checksum.
  EXPECT_EQ(last.back(), Hex(Crc32c("17,\n3,\n5,\n")));
  RunRecord other = runs[1];
  other.seed = 6;
  const BadRuns cases[] = {
      {file({runs[0], runs[1]}), 5,
       "the file holds 2 of the 3 runs it was written with: it was cut short, or runs were taken "
       "out"},
      {file({runs[0], runs[2]}), 5,
       "the file holds 2 of the 3 runs it was written with: it was cut short, or runs were taken "
       "out"},
      {file({runs[0], other, runs[2]}), 7,
       "the checksum of the file's seed list is " + Hex(Crc32c("17,\n6,\n5,\n")) + ", not the " +
           last.back() + " it was written with: its runs are not the ones it had"},
      {file({runs[0], runs[1], runs[2], runs[1]}), 9,
       "a run beyond the 3 the file was written with"},
      {file({runs[0]}) + RunsCsvRows(runs[1], kThreeLists), 5,
       "no count of the file's runs, where its first run has one"},
  };
  for (const BadRuns& bad : cases) {
    ExpectRefused(bad);
  }
  // The same gap as in a refused case, seed 3 missing, but written without a mark: nothing says
  // how many runs there should be, so the file reads.
  std::string unmarked = RunsCsvHeader();
  for (const RunRecord& run : {runs[0], runs[2]}) {
    unmarked += RunsCsvRows(run, kThreeLists);
  }
  EXPECT_TRUE(ReadRunsCsv(unmarked, &read, &settings).ok());
}

}  // namespace
}  // namespace study
