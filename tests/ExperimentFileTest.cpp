/*
 * Checks how the text of an experiment is turned into named setups, each a copy of shared base
 * settings with its own options laid on top. Most cases hand a string to ParseExperiment with the
 * file name e.txt, which then shows up in the errors; only the size limit goes through
 * ReadExperiment and real files. Accepted input is judged by the names and settings that come
 * back, refused input by its exit status and exact message.
 */
#include "app/ExperimentFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "record/RunRecord.h"
#include "record/StudySettings.h"

namespace study {
namespace {

// Population 60 is also a bound the refusals rely on: elitism 60 fails there because it must stay
// below the population. Tournament is left at its default, which the tests expect to be 50.
StudySettings SmallBase() {
  StudySettings base;
  base.population = 60;
  base.generations = 5;
  base.generality = 100;
  return base;
}

// The text mixes the accepted spellings: blank and comment lines, an indented name, a space before
// the colon, a comment after options, values joined by '=' or a space, and a last line with no
// newline.
TEST(ExperimentFileTest, ReadsOneSetupALineTheFirstTheControlOnTopOfTheBase) {
  const std::string text =
      "# a control and two changes\n"
      "control:\n"
      "\n"
      "  random :  --search random   # no breeding\n"
      "t7: --tournament=7 --mutation 30\n"
      "wide: --lengths 4-9 --population 90\n"
      "lex: --selection lexicase --elitism 2 --crossover 90";
  const StatusOr<std::vector<ExperimentSetup>> parsed = ParseExperiment(text, "e.txt", SmallBase());
  ASSERT_TRUE(parsed.ok()) << parsed.status().Message();
  const std::vector<ExperimentSetup>& setups = *parsed;
  // Stops the test on a wrong count, since the lines below index up to setups[4].
  ASSERT_EQ(setups.size(), 5U);
  EXPECT_EQ(setups[0].name, "control");
  // A name with no options after it leaves the base unchanged.
  EXPECT_FALSE(FirstDifference(setups[0].settings, SmallBase()));
  EXPECT_EQ(setups[0].settings.generality, 100) << "the study's own settings come from the base";
  EXPECT_EQ(setups[1].name, "random");
  EXPECT_EQ(setups[1].settings.search, SearchMethod::kRandom);
  EXPECT_EQ(setups[1].settings.population, 60);
  EXPECT_EQ(setups[2].name, "t7");
  EXPECT_EQ(setups[2].settings.tournament, 7);
  EXPECT_EQ(setups[2].settings.mutation, 30);
  // One option sets two fields: --lengths 4-9 gives the minimum 4 and the maximum 9.
  EXPECT_EQ(setups[3].settings.min_length, 4);
  EXPECT_EQ(setups[3].settings.max_length, 9);
  EXPECT_EQ(setups[3].settings.population, 90);
  EXPECT_EQ(setups[3].settings.tournament, 50) << "each setup starts from the base, not the last";
  EXPECT_EQ(setups[4].settings.selection, Selection::kLexicase);
  EXPECT_EQ(setups[4].settings.elitism, 2);
  EXPECT_EQ(setups[4].settings.crossover, 90);
}

// A file saved on Windows ends its lines in CR LF, which split no word; the
// longest name a setup may have is taken.
TEST(ExperimentFileTest, ReadsLinesEndingInCarriageReturnAndNamesOfTheLongestLength) {
  const std::string longest(kMaxSetupName, 'n');
  const std::string text = "control:\r\n" + longest + ": --tournament 7 --mutation 30\r\n";
  const StatusOr<std::vector<ExperimentSetup>> parsed = ParseExperiment(text, "e.txt", SmallBase());
  ASSERT_TRUE(parsed.ok()) << parsed.status().Message();
  const std::vector<ExperimentSetup>& setups = *parsed;
  ASSERT_EQ(setups.size(), 2U);
  EXPECT_EQ(setups[0].name, "control");
  EXPECT_EQ(setups[1].name, longest);
  EXPECT_EQ(setups[1].settings.tournament, 7);
  EXPECT_EQ(setups[1].settings.mutation, 30);
}

// The file of `bytes` bytes: two setups, the second on its last line,
// after a comment that fills the rest.
std::string SetupsOfSize(std::size_t bytes) {
  // Together the fixed parts take 10 + 22 = 32 bytes, so 65536 leaves 65504 dashes. A size below
  // 32 would wrap the unsigned subtraction round to a huge count.
  const std::string first = "control:\n#";
  const std::string last = "\nlast: --tournament 7\n";
  return first + std::string(bytes - first.size() - last.size(), '-') + last;
}

// A file longer than its limit is refused whole, never read up to the limit.
TEST(ExperimentFileTest, AFileOfItsLimitIsReadWholeAndALongerOneIsRefused) {
  ScratchDirectory dir;
  const std::string whole = dir.Write("whole.txt", SetupsOfSize(65536));
  const StatusOr<std::vector<ExperimentSetup>> read = ReadExperiment(whole, SmallBase());
  ASSERT_TRUE(read.ok()) << read.status().Message();
  ASSERT_EQ(read->size(), 2U);
  // The last setup sits at the very end of the file, so finding it shows that nothing was cut off.
  EXPECT_EQ((*read)[1].name, "last");
  // One byte over the limit, with content otherwise well formed, so that only the size can cause
  // the refusal.
  const std::string longer = dir.Write("longer.txt", SetupsOfSize(65537));
  const Status refused = ReadExperiment(longer, SmallBase()).status();
  EXPECT_EQ(refused.ExitStatus(), 2);
  EXPECT_EQ(refused.Message(),
            longer + ": longer than the 65536 bytes an experiment file may hold");
}

struct BadExperiment {
  std::string text;
  std::string error;  // the whole line
};

// Several cases sit just past a bound: a name of 17 characters, tournament 0, crossover 101. An
// option that clashes with --search random is refused on either side of it, even when its value
// equals the default 50. Input without any setup gets an error with no line number.
TEST(ExperimentFileTest, RefusesABadLineNamingTheFileAndTheLine) {
  // The case with a NUL byte passes its length, 35, because a string built from the bare literal
  // would end at the NUL and lose the rest of the line.
  const BadExperiment cases[] = {
      {"", "e.txt: no setup"},
      {"# nothing but comments\n\n   \n", "e.txt: no setup"},
      {"control\n", "e.txt:1: no ':' after the setup's name"},
      {"a:\n: --tournament 7\n", "e.txt:2: no setup name before the ':'"},
      {"a:\nb:\na: --mutation 5\n", "e.txt:3: the setup name a is given twice"},
      {"two words: --mutation 5\n", "e.txt:1: the setup name 'two words' is more than one word"},
      {"7up:\n",
       "e.txt:1: the setup name '7up' is not a word of letters, digits, '-' and '_' "
       "that starts with a letter"},
      {"a,b:\n",
       "e.txt:1: the setup name 'a,b' is not a word of letters, digits, '-' and '_' "
       "that starts with a letter"},
      {"abcdefghijklmnopq:\n",
       "e.txt:1: the setup name 'abcdefghijklmnopq' is longer than 16 characters"},
      {"a:\nb: --jobs 4\n", "e.txt:2: --jobs is not a setting of the search"},
      {"a: --generality 10\n", "e.txt:1: --generality is not a setting of the search"},
      {"a: --simplify\n", "e.txt:1: --simplify is not a setting of the search"},
      {"a: --seeds 1-3\n", "e.txt:1: --seeds is not a setting of the search"},
      {"a: --tournament 0\n",
       "e.txt:1: --tournament wants a whole number from 1 to 100000, not '0'"},
      {"a: --init tall\n", "e.txt:1: --init wants grow or ramped, not 'tall'"},
      {"a: --bogus 3\n", "e.txt:1: unknown option '--bogus'"},
      {"a: --tournament\n", "e.txt:1: option '--tournament' needs a value"},
      {"a: 7\n", "e.txt:1: unexpected argument '7'"},
      {"a: --search random --tournament 7\n",
       "e.txt:1: --tournament does not go with --search random"},
      {"r: --tournament 50 --search random\n",
       "e.txt:1: --tournament does not go with --search random"},
      {"a: --selection lexicase --parsimony lexicographic\n",
       "e.txt:1: --parsimony does not go with --selection lexicase"},
      {"a: --elitism 60\n", "e.txt:1: elitism 60 is not below population 60"},
      {"a: --crossover 101\n",
       "e.txt:1: --crossover wants a whole number from 0 to 100, not '101'"},
      {std::string("a:\nb: --tournament 7\0 --mutation 5\n", 35),
       "e.txt:2: a NUL byte, which no option holds"},
      {"größe:\n",
       "e.txt:1: the setup name 'größe' is not a word of letters, digits, '-' and '_' that "
       "starts with a letter"},
  };
  for (const BadExperiment& bad : cases) {
    // Prints the input with any failure, as the loop runs on through the remaining cases after one
    // fails.
    SCOPED_TRACE(bad.text);
    const Status refused = ParseExperiment(bad.text, "e.txt", SmallBase()).status();
    EXPECT_EQ(refused.ExitStatus(), kExitBadInput);
    EXPECT_EQ(refused.Message(), bad.error);
  }
}

}  // namespace
}  // namespace study
