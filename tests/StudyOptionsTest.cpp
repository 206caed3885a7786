/*
 * Checks the command line reader: what each option sets, which combinations are refused and with
 * which words, and what the usage text says. Parse builds an argument vector and runs
 * ParseStudyOptions, giving back either the options or the message. Some tests spell their cases
 * out by hand, which pins exact values and messages. Others walk OptionRows, using Words to make a
 * valid value for each row and kCommands for the least line of each command, so new options are
 * covered without new cases. The usage tests hold the text against the same table and against
 * literal lines.
 */
#include "app/StudyOptions.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "record/StudySettings.h"

namespace study {
namespace {

// Parses `args` as the words after the program's name into `*options`; a
// refusal, always bad input, leaves its message in `*error`.
bool Parse(std::vector<std::string> args, StudyOptions* options, std::string* error) {
  // The words are a copy, so the program name can be put in front and the parser can be handed
  // writable characters. The insert has to come before the pointers are taken, because it moves
  // the strings they point into.
  args.insert(args.begin(), "QuorvaneStudy");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  // As for main, a null pointer follows the last word, and the count passed on does not include
  // it.
  argv.push_back(nullptr);
  StatusOr<StudyOptions> parsed = ParseStudyOptions(static_cast<int>(args.size()), argv.data());
  if (!parsed.ok()) {
    // This holds for every refused command line in these tests, so a refusal with another exit
    // status fails here whatever the test itself looks at.
    EXPECT_EQ(parsed.status().ExitStatus(), kExitBadInput);
    *error = parsed.status().Message();
    return false;
  }
  *options = *std::move(parsed);
  return true;
}

// The words that give `row` a value it accepts: a setting's default, the
// low end of a number's range, one seed, a file name of its own.
std::vector<std::string> Words(const OptionRow& row) {
  // The option itself is always the first word; callers search for words[0] to see whether a line
  // already has it.
  std::vector<std::string> words = {std::string("--") + row.name};
  // The kind of value held by the row decides the word. Taking defaults and limits from the row
  // keeps the words valid when a range or a default changes.
  if (const auto* setting = std::get_if<SettingRowValue>(&row.value)) {
    words.push_back(setting->row->DefaultText());
  } else if (const auto* pair = std::get_if<SettingPairValue>(&row.value)) {
    // A pair is one option that fills two settings, written as A-B.
    words.push_back(pair->first->DefaultText() + "-" + pair->second->DefaultText());
  } else if (const auto* number = std::get_if<NumberValue>(&row.value)) {
    words.push_back(std::to_string(number->low));
  } else if (std::holds_alternative<ShardValue>(row.value)) {
    words.emplace_back("0/1");
  } else if (std::holds_alternative<TraceListValue>(row.value)) {
    // The shortest list allowed, with both numbers from 0 to L-1 for L = 2.
    words.emplace_back("1,0");
  } else if (std::holds_alternative<SeedValue>(row.value) ||
             std::holds_alternative<SeedListValue>(row.value)) {
    words.emplace_back("1");
  } else if (std::holds_alternative<SizeValue>(row.value)) {
    words.emplace_back("64M");
  } else if (const auto* choice = std::get_if<ChoiceValue>(&row.value)) {
    // The word comes from the row, as a choice accepts no others than its own.
    words.emplace_back(choice->yes);
  } else if (std::holds_alternative<PrintSizeValue>(row.value)) {
    words.emplace_back("3.5x2.5in");
  } else if (row.value_name != nullptr) {
    // This branch has to come last, because the kinds above may have a value name too. What
    // remains with a value is taken as a file, so --merge gets merge.file. An option without a
    // value, such as --simplify, gets no second word.
    words.push_back(std::string(row.name) + ".file");
  }
  return words;
}

// A command with the shortest line that selects it.
struct CommandLine {
  Command command;
  std::vector<std::string> args;  // the least that asks for it
};

// The first word of a line is the option that selects its command, and refusals quote it. The
// plain study has no such option and an empty list, so front() may be used on the other lines
// only. Help has no entry, since it takes over whatever line it is added to.
const CommandLine kCommands[] = {
    {Command::kStudy, {}},
    {Command::kMerge, {"--merge", "m.csv"}},
    {Command::kCompare, {"--compare", "a.csv", "--against", "b.csv"}},
    {Command::kReplay, {"--replay", "1"}},
    {Command::kTrace, {"--trace", "1"}},
};

// Expects each setting of `settings` to hold its value in `changed`, by the
// name of its row, or else its default.
void ExpectSettings(const StudySettings& settings,
                    const std::map<std::string, std::string>& changed) {
  // The loop goes over the rows and not over the map, so a setting the caller did not list is held
  // to its default. The keys are the rows' names, with underscores, as in test_lists for
  // --test-lists.
  for (const SettingRow& row : SettingRows()) {
    const auto value = changed.find(row.Name());
    EXPECT_EQ(row.Text(settings), value != changed.end() ? value->second : row.DefaultText())
        << row.Name();
  }
}

// An empty command line is a full study of seeds 1 to 100. Empty file names and lists stand for
// outputs and inputs that were not asked for.
TEST(StudyOptionsTest, DefaultsAreTheHundredSeedStudyOnEveryProcessor) {
  StudyOptions options;
  std::string error;
  ASSERT_TRUE(Parse({}, &options, &error)) << error;
  EXPECT_EQ(options.seeds.Text(), "1-100");
  EXPECT_EQ(options.seeds.Count(), 100U);
  // The number depends on the machine the test runs on, so just the lower bound can be checked.
  EXPECT_GE(options.jobs, 1);
  EXPECT_EQ(options.action, Command::kStudy);
  // Every setting at the default its row has, which StudySettingsTest pins.
  ExpectSettings(options.settings, {});
  EXPECT_TRUE(options.merge.empty());
  EXPECT_TRUE(options.compare.empty());
  EXPECT_TRUE(options.against.empty());
  EXPECT_TRUE(options.runs_csv.empty());
  EXPECT_TRUE(options.summary_csv.empty());
  EXPECT_TRUE(options.plot.empty());
  EXPECT_TRUE(options.dot.empty());
  EXPECT_FALSE(options.settings.simplify);
  EXPECT_TRUE(options.algorithms_csv.empty());
  EXPECT_EQ(options.trace_list, (std::vector<int>{3, 7, 0, 5, 8, 2, 6, 1, 4}));
  EXPECT_TRUE(options.report.empty());
  EXPECT_TRUE(options.experiment.empty());
  // The command is kept word by word with the program name first, so without arguments it has one
  // element.
  EXPECT_EQ(options.command, std::vector<std::string>{"QuorvaneStudy"});
}

// Values are given both as the next word and after an equals sign, mixed within one line. The same
// options object is used for all the parses, so a value left over from an earlier line would show
// up in a later check.
TEST(StudyOptionsTest, ReadsEveryOptionInEitherSpelling) {
  StudyOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--seeds", "3,17,40-49", "--population=60", "--generations", "5", "--jobs",
                     "3", "--runs-csv", "runs.csv", "--summary-csv=summary.csv", "--generality",
                     "0", "--plot", "study.svg", "--dot=best.dot", "--report", "study.html"},
                    &options, &error))
      << error;
  // 3 and 17 are one seed each and 40-49 is ten, which makes 12.
  EXPECT_EQ(options.seeds.Count(), 12U);
  EXPECT_EQ(options.settings.population, 60);
  EXPECT_EQ(options.settings.generations, 5);
  EXPECT_EQ(options.jobs, 3);
  EXPECT_EQ(options.settings.generality, 0);
  EXPECT_EQ(options.runs_csv, "runs.csv");
  EXPECT_EQ(options.summary_csv, "summary.csv");
  EXPECT_EQ(options.plot, "study.svg");
  EXPECT_EQ(options.dot, "best.dot");
  EXPECT_EQ(options.report, "study.html");
  // The 17 words above and the program name. An option written with an equals sign counts as one
  // word, one written with a space as two.
  EXPECT_EQ(options.command.size(), 18U);
  ASSERT_TRUE(Parse({"--plot", "p.pdf", "--plot-size", "9x6cm", "--font-size=8"}, &options, &error))
      << error;
  ASSERT_TRUE(options.plot_size.has_value());
  // The size is stored in inches, so the 9 cm given become 9 / 2.54, about 3.54.
  EXPECT_DOUBLE_EQ(options.plot_size->width, 9 / 2.54);
  EXPECT_DOUBLE_EQ(options.plot_size->height, 6 / 2.54);
  EXPECT_EQ(options.font_size, 8);
  ASSERT_TRUE(Parse({"--report=a b.html"}, &options, &error)) << error;
  EXPECT_EQ(options.report, "a b.html");
  // The word is kept whole, with its space, and not split or quoted.
  EXPECT_EQ(options.command, (std::vector<std::string>{"QuorvaneStudy", "--report=a b.html"}));

  ASSERT_TRUE(Parse({"--experiment", "e.txt"}, &options, &error)) << error;
  EXPECT_EQ(options.experiment, "e.txt");
  ASSERT_TRUE(Parse({"--experiment=f.txt"}, &options, &error)) << error;
  EXPECT_EQ(options.experiment, "f.txt");

  // The highest value allowed, 9!; the next one, 362881, is among the refusals below.
  ASSERT_TRUE(Parse({"--generality=362880"}, &options, &error)) << error;
  EXPECT_EQ(options.settings.generality, 362880);

  ASSERT_TRUE(Parse({"--simplify", "--algorithms-csv", "a.csv"}, &options, &error)) << error;
  EXPECT_TRUE(options.settings.simplify);
  EXPECT_EQ(options.algorithms_csv, "a.csv");

  // The seed is the largest 32-bit unsigned number, which a signed 32-bit value could not hold.
  // The same bound is tried for --replay further down.
  ASSERT_TRUE(
      Parse({"--trace", "4294967295", "--trace-list=1,0", "--simplify", "--generations", "3"},
            &options, &error))
      << error;
  EXPECT_EQ(options.action, Command::kTrace);
  EXPECT_EQ(options.trace_seed, 4294967295U);
  EXPECT_EQ(options.trace_list, (std::vector<int>{1, 0}));
  EXPECT_TRUE(options.settings.simplify);
  EXPECT_EQ(options.settings.generations, 3);
  // The list comes before --trace here, so whether the two go together can be judged only once the
  // whole line has been read. Twelve numbers is the longest list allowed.
  ASSERT_TRUE(
      Parse({"--trace-list", "11,10,9,8,7,6,5,4,3,2,1,0", "--trace", "0"}, &options, &error))
      << error;
  EXPECT_EQ(options.trace_list.size(), 12U);

  ASSERT_TRUE(Parse({"--replay", "4294967295", "--population", "100000"}, &options, &error))
      << error;
  EXPECT_EQ(options.action, Command::kReplay);
  EXPECT_EQ(options.replay_seed, 4294967295U);
  EXPECT_EQ(options.settings.population, 100000);
  EXPECT_EQ(options.settings.generations, 20) << "each parse starts from the defaults";

  // --merge takes words until the next option, and a second --merge adds to the list instead of
  // replacing it. The form with an equals sign lets a file name start with a dash, and more names
  // may follow it.
  ASSERT_TRUE(
      Parse({"--merge", "a.csv", "b.csv", "--summary-csv", "s.csv", "--merge=-c.csv", "d.csv"},
            &options, &error))
      << error;
  EXPECT_EQ(options.merge, (std::vector<std::string>{"a.csv", "b.csv", "-c.csv", "d.csv"}));
  EXPECT_EQ(options.summary_csv, "s.csv");
  EXPECT_EQ(options.action, Command::kMerge);

  // Both lists follow the rules of --merge: several words, repeated options that add up, and a
  // name with a leading dash after the equals sign. The three files of --compare keep their order
  // although other options stand between them.
  ASSERT_TRUE(Parse({"--compare", "a.csv", "b.csv", "--against=-c.csv", "d.csv", "--plot", "p.svg",
                     "--compare", "e.csv"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.compare, (std::vector<std::string>{"a.csv", "b.csv", "e.csv"}));
  EXPECT_EQ(options.against, (std::vector<std::string>{"-c.csv", "d.csv"}));
  EXPECT_EQ(options.plot, "p.svg");
  EXPECT_TRUE(options.merge.empty());
  EXPECT_EQ(options.action, Command::kCompare);

  for (const char* help : {"--help", "-h"}) {
    ASSERT_TRUE(Parse({help}, &options, &error)) << error;
    EXPECT_EQ(options.action, Command::kHelp);
  }
}

TEST(StudyOptionsTest, ReadsTheSearchSettingsInEitherSpellingWithEveryRunCommand) {
  // Values chosen to be unlike the defaults, since a setting that was silently ignored would
  // otherwise look right. Half of the options use the equals sign.
  const std::vector<std::string> settings = {
      "--tournament", "7",       "--mutation=0",   "--test-lists", "3",  "--passes=2000",
      "--lengths",    "3-11",    "--tree-depth=5", "--max-size",   "60", "--init=ramped",
      "--pick",       "uniform", "--function-set", "SR+IAE+MR"};
  // The empty list is the plain study. With --replay and --trace these are the commands that run a
  // search, so each must accept all of its settings.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{}, {"--replay", "1"}, {"--trace", "1"}}) {
    std::vector<std::string> args = command;
    args.insert(args.end(), settings.begin(), settings.end());
    SCOPED_TRACE(testing::PrintToString(args));
    StudyOptions options;
    std::string error;
    ASSERT_TRUE(Parse(args, &options, &error)) << error;
    // --lengths 3-11 fills two settings, the shortest and the longest list. The function set is
    // given as SR+IAE+MR and read back as IAE+MR+SR, so its text has an order of its own and does
    // not repeat the words given.
    ExpectSettings(options.settings, {{"tournament", "7"},
                                      {"mutation", "0"},
                                      {"test_lists", "3"},
                                      {"passes", "2000"},
                                      {"min_length", "3"},
                                      {"max_length", "11"},
                                      {"tree_depth", "5"},
                                      {"max_size", "60"},
                                      {"init", "ramped"},
                                      {"pick", "uniform"},
                                      {"function_set", "IAE+MR+SR"}});
  }
  StudyOptions options;
  std::string error;
  // A random search refuses the options that steer breeding but still takes --init and --lengths.
  // Equal ends are allowed in 7-7, which makes every list one length.
  ASSERT_TRUE(Parse({"--search=random", "--init", "ramped", "--lengths=7-7"}, &options, &error))
      << error;
  EXPECT_EQ(options.settings.search, SearchMethod::kRandom);
  EXPECT_EQ(options.settings.init, InitMethod::kRamped);
  EXPECT_EQ(options.settings.min_length, 7);
  EXPECT_EQ(options.settings.max_length, 7);
}

// A command line that must be refused and words its message must contain.
struct BadArguments {
  std::vector<std::string> args;
  std::string error;  // a part of the message
};

TEST(StudyOptionsTest, RefusesBadInputSayingWhatIsWrong) {
  // Ranges are tried just outside their ends, such as 0 and 100001 for --population, and numbers
  // must be digits alone: a leading space, a trailing letter or too many digits are refused.
  // Settings that clash with --search random or --selection lexicase appear with two values,
  // because giving the option is what counts, not what it says. Elitism must stay below the
  // population, so 600 fails against the default of 600. Asking for help does not excuse a line
  // that is wrong elsewhere.
  const BadArguments cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--seeds"}, "option '--seeds' needs a value"},
      {{"--help=yes"}, "unknown option '--help=yes'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--jobs", "2", "more"}, "unexpected argument 'more'"},
      {{"--seeds", ""}, "the seed list is empty"},
      {{"--seeds", "5-1"}, "ends below its start"},
      {{"--seeds", "4294967296"}, "outside 0 to 4294967295"},
      {{"--seeds", "0-4294967295"}, "more than 1000000 runs"},
      {{"--seeds", "1,2,1"}, "seed 1 is listed twice"},
      {{"--plot-size", "3.5x2.5", "--plot", "p.svg"},
       "--plot-size wants WxH in in, cm or mm (3.5x2.5in), each side from 0.5 to 40 in, not "
       "'3.5x2.5'"},
      {{"--plot-size", "3x90in", "--plot", "p.svg"}, "--plot-size wants WxH"},
      {{"--font-size", "3", "--plot", "p.svg"},
       "--font-size wants a whole number from 4 to 48, not '3'"},
      {{"--population", "0"}, "--population wants a whole number from 1 to 100000, not '0'"},
      {{"--population", "100001"}, "--population wants a whole number from 1 to 100000"},
      {{"--population", "-5"}, "--population wants"},
      {{"--population", "60x"}, "--population wants"},
      {{"--population", " 60"}, "--population wants"},
      {{"--population", "99999999999999999999"}, "--population wants"},
      {{"--generations", "0"}, "--generations wants a whole number from 1 to 100000"},
      {{"--generations", "100001"}, "--generations wants"},
      {{"--jobs", "0"}, "--jobs wants a whole number from 1"},
      {{"--jobs", ""}, "--jobs wants"},
      {{"--replay", "4294967296"}, "--replay wants a whole number from 0 to 4294967295"},
      {{"--replay", "1", "--seeds", "2"}, "--seeds does not go with --replay"},
      {{"--replay", "1", "--runs-csv", "a.csv"}, "--runs-csv does not go with --replay"},
      {{"--jobs", "2", "--replay", "1"}, "--jobs does not go with --replay"},
      {{"--generality", "362881"}, "--generality wants a whole number from 0 to 362880"},
      {{"--tournament", "0"}, "--tournament wants a whole number from 1 to 100000, not '0'"},
      {{"--tournament", "100001"}, "--tournament wants a whole number from 1 to 100000"},
      {{"--mutation", "101"}, "--mutation wants a whole number from 0 to 100, not '101'"},
      {{"--mutation", "-1"}, "--mutation wants"},
      {{"--test-lists", "0"}, "--test-lists wants a whole number from 1 to 1000, not '0'"},
      {{"--test-lists", "1001"}, "--test-lists wants a whole number from 1 to 1000"},
      {{"--passes", "0"}, "--passes wants a whole number from 1 to 100000, not '0'"},
      {{"--passes", "100001"}, "--passes wants a whole number from 1 to 100000"},
      {{"--tree-depth", "0"}, "--tree-depth wants a whole number from 1 to 8, not '0'"},
      {{"--tree-depth", "9"}, "--tree-depth wants a whole number from 1 to 8"},
      {{"--max-size", "0"}, "--max-size wants a whole number from 1 to 1000000 or none, not '0'"},
      {{"--max-size", "1000001"}, "--max-size wants a whole number from 1 to 1000000 or none"},
      {{"--max-size", "None"}, "--max-size wants"},
      {{"--init", "full"}, "--init wants grow or ramped, not 'full'"},
      {{"--init", "0"}, "--init wants grow or ramped, not '0'"},
      {{"--pick", "random"}, "--pick wants walk or uniform, not 'random'"},
      {{"--search", "ga"}, "--search wants gp or random, not 'ga'"},
      {{"--lengths", "1-9"}, "--lengths wants A-B, two whole numbers from 2 to 12, not '1-9'"},
      {{"--lengths", "5-13"}, "--lengths wants A-B, two whole numbers from 2 to 12, not '5-13'"},
      {{"--lengths", "5"}, "--lengths wants A-B"},
      {{"--lengths", "5-"}, "--lengths wants A-B"},
      {{"--lengths", "5-9-10"}, "--lengths wants A-B"},
      {{"--lengths", "9-5"}, "shortest list 9 is longer than longest list 5"},
      {{"--search", "random", "--tournament", "7"},
       "--tournament does not go with --search random"},
      {{"--search", "random", "--tournament", "50"},
       "--tournament does not go with --search random"},
      {{"--mutation", "0", "--search", "random"}, "--mutation does not go with --search random"},
      {{"--mutation", "10", "--search", "random"}, "--mutation does not go with --search random"},
      {{"--search", "random", "--max-size", "60"}, "--max-size does not go with --search random"},
      {{"--search", "random", "--max-size", "none"}, "--max-size does not go with --search random"},
      {{"--search", "random", "--pick", "uniform"}, "--pick does not go with --search random"},
      {{"--search", "random", "--pick", "walk"}, "--pick does not go with --search random"},
      {{"--replay", "1", "--search", "random", "--pick", "uniform"},
       "--pick does not go with --search random"},
      {{"--crossover", "101"}, "--crossover wants a whole number from 0 to 100, not '101'"},
      {{"--crossover", "-1"}, "--crossover wants a whole number from 0 to 100, not '-1'"},
      {{"--elitism", "600"}, "elitism 600 is not below population 600"},
      {{"--population", "60", "--elitism", "60"}, "elitism 60 is not below population 60"},
      {{"--elitism", "100000"}, "--elitism wants a whole number from 0 to 99999, not '100000'"},
      {{"--selection", "roulette"}, "--selection wants tournament or lexicase, not 'roulette'"},
      {{"--parsimony", "size"}, "--parsimony wants none or lexicographic, not 'size'"},
      {{"--selection", "lexicase", "--tournament", "7"},
       "--tournament does not go with --selection lexicase"},
      {{"--tournament", "50", "--selection", "lexicase"},
       "--tournament does not go with --selection lexicase"},
      {{"--selection", "lexicase", "--parsimony", "none"},
       "--parsimony does not go with --selection lexicase"},
      {{"--trace", "1", "--selection", "lexicase", "--parsimony", "lexicographic"},
       "--parsimony does not go with --selection lexicase"},
      {{"--search", "random", "--crossover", "100"},
       "--crossover does not go with --search random"},
      {{"--search", "random", "--crossover", "90"}, "--crossover does not go with --search random"},
      {{"--search", "random", "--elitism", "0"}, "--elitism does not go with --search random"},
      {{"--search", "random", "--elitism", "1"}, "--elitism does not go with --search random"},
      {{"--search", "random", "--selection", "tournament"},
       "--selection does not go with --search random"},
      {{"--search", "random", "--selection", "lexicase"},
       "--selection does not go with --search random"},
      {{"--search", "random", "--parsimony", "none"},
       "--parsimony does not go with --search random"},
      {{"--replay", "1", "--search", "random", "--parsimony", "lexicographic"},
       "--parsimony does not go with --search random"},
      {{"--merge", "a.csv", "--elitism", "1"}, "--elitism does not go with --merge"},
      {{"--merge", "a.csv", "--tournament", "7"}, "--tournament does not go with --merge"},
      {{"--compare", "a.csv", "--against", "b.csv", "--init", "ramped"},
       "--init does not go with --compare"},
      {{"--generality", "-1"}, "--generality wants"},
      {{"--plot"}, "option '--plot' needs a value"},
      {{"--replay", "1", "--generality", "10"}, "--generality does not go with --replay"},
      {{"--replay", "1", "--dot", "a.dot"}, "--dot does not go with --replay"},
      {{"--replay", "1", "--report", "a.html"}, "--report does not go with --replay"},
      {{"--trace", "1", "--report", "a.html"}, "--report does not go with --trace"},
      {{"--merge", "a.csv", "--replay", "1"}, "--replay does not go with --merge"},
      {{"--merge", "a.csv", "--seeds", "1"}, "--seeds does not go with --merge"},
      {{"--population", "60", "--merge", "a.csv"}, "--population does not go with --merge"},
      {{"--merge", "a.csv", "--generality", "0"}, "--generality does not go with --merge"},
      {{"--merge", "a.csv", "--jobs", "2"}, "--jobs does not go with --merge"},
      {{"--merge", "a.csv", "--runs-csv", "r.csv"}, "--runs-csv does not go with --merge"},
      {{"--merge"}, "option '--merge' needs a value"},
      {{"--merge", "a.csv", "--plot", "p.svg", "c.csv"}, "unexpected argument 'c.csv'"},
      {{"--compare", "a.csv"}, "--against wants the per-run files of a study, and has none"},
      {{"--against", "b.csv"}, "--compare wants the per-run files of a study, and has none"},
      {{"--compare", "--against", "b.csv"},
       "--compare wants the per-run files of a study, and has none"},
      {{"--compare", "a.csv", "--against"}, "--against wants the per-run files"},
      {{"--compare", "a.csv", "--against", "b.csv", "--seeds", "1"},
       "--seeds does not go with --compare"},
      {{"--generality", "0", "--compare", "a.csv", "--against", "b.csv"},
       "--generality does not go with --compare"},
      {{"--compare", "a.csv", "--against", "b.csv", "--merge", "c.csv"},
       "--merge does not go with --compare"},
      {{"--compare", "a.csv", "--against", "b.csv", "--dot", "best.dot"},
       "--dot does not go with --compare"},
      {{"--compare", "a.csv", "--against", "b.csv", "--runs-csv", "r.csv"},
       "--runs-csv does not go with --compare"},
      {{"--compare", "a.csv", "--against", "b.csv", "--shard", "0/2"},
       "--shard does not go with --compare"},
      {{"--compare", "a.csv", "--against", "b.csv", "--checkpoint", "c.csv"},
       "--checkpoint does not go with --compare"},
      {{"--against", "b.csv", "--seeds", "1"}, "--seeds does not go with --against"},
      {{"--replay", "1", "--compare", "a.csv"}, "--compare does not go with --replay"},
      {{"--algorithms-csv", "a.csv"}, "--algorithms-csv needs --simplify"},
      {{"--merge", "a.csv", "--simplify"}, "--simplify does not go with --merge"},
      {{"--replay", "1", "--simplify"}, "--simplify does not go with --replay"},
      {{"--replay", "1", "--trace", "1"}, "--trace does not go with --replay"},
      {{"--trace", "x"}, "--trace wants a whole number from 0 to 4294967295, not 'x'"},
      {{"--trace", "1", "--seeds", "2"}, "--seeds does not go with --trace"},
      {{"--trace", "1", "--runs-csv", "r.csv"}, "--runs-csv does not go with --trace"},
      {{"--trace", "1", "--jobs", "2"}, "--jobs does not go with --trace"},
      {{"--merge", "a.csv", "--trace", "1"}, "--trace does not go with --merge"},
      {{"--trace-list", "1,0"}, "--trace-list goes with --trace"},
      {{"--compare", "a.csv", "--against", "b.csv", "--simplify"},
       "--simplify does not go with --compare"},
      {{"--compare", "a.csv", "--against", "b.csv", "--trace", "1"},
       "--trace does not go with --compare"},
      {{"--help", "--replay", "1", "--seeds", "2"}, "--seeds does not go with --replay"},
      {{"--help", "--algorithms-csv", "a.csv"}, "--algorithms-csv needs --simplify"},
      {{"-h", "--compare", "a.csv"}, "--against wants the per-run files"},
      {{"--summary-csv", ""}, "--summary-csv was given an empty file name"},
      {{"--runs-csv="}, "--runs-csv was given an empty file name"},
      {{"--plot", ""}, "--plot was given an empty file name"},
      {{"--dot", ""}, "--dot was given an empty file name"},
      {{"--experiment", ""}, "--experiment was given an empty file name"},
      {{"--merge", "a.csv", "--experiment", "e.txt"}, "--experiment does not go with --merge"},
      {{"--merge", "a.csv", ""}, "--merge was given an empty file name"},
      {{"--compare", "", "--against", "b.csv"}, "--compare was given an empty file name"},
      {{"--simplify", "--algorithms-csv", ""}, "--algorithms-csv was given an empty file name"},
  };
  for (const BadArguments& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    StudyOptions options;
    // A mark that is neither the default population of 600 nor a value used in the cases, so a
    // refused line that wrote to the options would be seen.
    options.settings.population = 7;
    std::string error;
    EXPECT_FALSE(Parse(bad.args, &options, &error));
    // The table may hold just the telling part of a message, so this looks for it anywhere in the
    // text.
    EXPECT_NE(error.find(bad.error), std::string::npos) << error;
    EXPECT_EQ(options.settings.population, 7)
        << "a refused command line must leave the options unchanged";
  }
}

// Each is refused with the same one line.
TEST(StudyOptionsTest, ATraceListMustBeAPermutationOfZeroToLMinusOneOfLengthTwoToTwelve) {
  // The lists fail in different ways: too short or too long, no 0, a number twice, a gap, a comma
  // at either end, a sign, a letter, a space, or a separator that is not a comma. "0,2" has two
  // numbers but lacks the 1 that L = 2 calls for.
  for (const char* list :
       {"", "0", "1,2", "0,0", "0,2", "1,0,", ",1,0", "0,1,2,3,4,5,6,7,8,9,10,11,12", "0, 1", "0;1",
        "-1,0", "0,x", "+0,1", "1 0"}) {
    SCOPED_TRACE(list);
    StudyOptions options;
    std::string error;
    EXPECT_FALSE(Parse({"--trace", "1", "--trace-list", list}, &options, &error));
    EXPECT_EQ(error, std::string("--trace-list wants the numbers 0 to L-1 in some order, L from 2 "
                                 "to 12, with commas between them, not '") +
                         list + "'");
  }
}

// Each option added to the least command line of each command: refused,
// naming itself and the option that asked for the command, unless its row
// says it goes with that command; then accepted, with the command kept.
TEST(StudyOptionsTest, EveryOptionIsRefusedByTheCommandsItDoesNotGoWithByName) {
  // Each pair of an option and a command is tried, and the row's own command bits say what to
  // expect. A new row is therefore tested against all five commands without a new case.
  for (const OptionRow& row : OptionRows()) {
    for (const CommandLine& line : kCommands) {
      // Added to the empty line of the plain study, such an option would turn it into the other
      // command, and there would be no refusal to look for.
      if (line.command == Command::kStudy && row.selects != Command::kStudy) {
        continue;  // the option asks for a command of its own
      }
      std::vector<std::string> args = line.args;
      const std::vector<std::string> words = Words(row);
      // The line may hold the option already, as with --merge on the merge line or --against on
      // the comparison line. It is not added a second time, so the line stays the least one for
      // its command.
      if (std::find(args.begin(), args.end(), words[0]) == args.end()) {
        args.insert(args.end(), words.begin(), words.end());
      }
      // The row keeps its commands as a set of bits, one for each command.
      const bool goes = (row.commands & CommandBit(line.command)) != 0;
      // Some options are accepted by a study only together with another, as --algorithms-csv is
      // with --simplify. The partner is added just for the study: a merge takes --algorithms-csv
      // alone and refuses --simplify.
      if (goes && line.command == Command::kStudy && row.needs != nullptr) {
        // One side is made a std::string so that the characters are compared; two char pointers
        // would compare by address.
        const auto needed = std::find_if(
            OptionRows().begin(), OptionRows().end(),
            [&row](const OptionRow& other) { return std::string(other.name) == row.needs; });
        ASSERT_NE(needed, OptionRows().end()) << row.needs;
        const std::vector<std::string> also = Words(*needed);
        args.insert(args.end(), also.begin(), also.end());
      }
      SCOPED_TRACE(testing::PrintToString(args));
      StudyOptions options;
      std::string error;
      // The outcome must agree with the row's bits in both directions: an option that is wrongly
      // accepted fails here just like one that is wrongly refused.
      ASSERT_EQ(Parse(args, &options, &error), goes) << error;
      const std::string option = std::string("--") + row.name;
      if (!goes && line.command == Command::kStudy) {
        // A plain study has no option of its own to name, so the message says what the option goes
        // with instead, as in "--trace-list goes with --trace". Only the beginning is compared,
        // since the rest depends on the row.
        EXPECT_EQ(error.rfind(option + " goes with --", 0), 0U) << error;
      } else if (!goes) {
        EXPECT_EQ(error, option + " does not go with " + line.args.front());
      } else {
        // Adding --help to any command changes the action to help; any other accepted option
        // leaves the command as it was.
        EXPECT_EQ(options.action, row.selects == Command::kHelp ? Command::kHelp : line.command);
      }
    }
  }
}

// Options that belong to a command may stand before the one that selects it, as in --summary-csv
// before --merge. Help wins from either end of the line.
TEST(StudyOptionsTest, TheFirstCommandOptionDecidesTheCommandAndHelpTakesOver) {
  const struct {
    std::vector<std::string> args;
    Command command;
  } cases[] = {
      {{"--seeds", "3", "--simplify"}, Command::kStudy},
      {{"--summary-csv", "s.csv", "--merge", "a.csv"}, Command::kMerge},
      {{"--against", "b.csv", "--compare", "a.csv"}, Command::kCompare},
      {{"--generations", "3", "--replay", "1"}, Command::kReplay},
      {{"--trace-list", "1,0", "--trace", "1"}, Command::kTrace},
      {{"--help"}, Command::kHelp},
      {{"--replay", "1", "-h"}, Command::kHelp},
      {{"--help", "--merge", "a.csv", "--plot", "p.svg"}, Command::kHelp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    StudyOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.args, &options, &error)) << error;
    EXPECT_EQ(options.action, c.command);
  }
  // With two command options the first one given decides, and the message blames the second.
  // Swapping --merge and --replay therefore swaps their names in the message.
  for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--merge", "a.csv", "--replay", "1"}, "--replay does not go with --merge"},
           {{"--replay", "1", "--merge", "a.csv"}, "--merge does not go with --replay"},
           {{"--trace", "1", "--against", "b.csv"}, "--against does not go with --trace"},
       }) {
    StudyOptions options;
    std::string refusal;
    EXPECT_FALSE(Parse(args, &options, &refusal));
    EXPECT_EQ(refusal, error);
  }
}

// An option's line: "  --name VALUE", or "  -h, --name", and then a space or nothing.
bool IsOptionLine(const std::string& line, const OptionRow& row) {
  std::string head = "  ";
  // A letter of 0 means that the option has no short form.
  if (row.letter != 0) {
    head += std::string("-") + row.letter + ", ";
  }
  head += std::string("--") + row.name;
  // The character after the name has to be checked as well, or the line of --plot-size would also
  // pass for --plot, whose name it begins with.
  return line.rfind(head, 0) == 0 && (line.size() == head.size() || line[head.size()] == ' ');
}

TEST(StudyOptionsTest, UsageListsEveryOptionOnceInTheOrderOfTheTable) {
  std::istringstream usage(StudyUsage());
  std::vector<std::string> lines;
  for (std::string line; std::getline(usage, line);) {
    lines.push_back(line);
  }
  std::size_t last = 0;
  for (const OptionRow& row : OptionRows()) {
    SCOPED_TRACE(row.name);
    // All matching lines are collected instead of stopping at the first, so an option listed twice
    // is noticed too. The assertion on the count also guards the use of front().
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (IsOptionLine(lines[i], row)) {
        at.push_back(i);
      }
    }
    ASSERT_EQ(at.size(), 1U);
    // Each option has to stand further down than the row before it, which makes the order of the
    // table the order of the text.
    EXPECT_GT(at.front(), last);
    last = at.front();
  }
}

// The lines as the constants make them: the settings rows' ranges (1 to
// kMaxRunSize, 0 to kMaxGeneralityLists) and defaults, the trace's lengths
// (kMinTraceLength to kMaxTraceLength) and default list, and each output's needs.
TEST(StudyOptionsTest, UsageLinesTakeTheirNumbersFromTheRowsRanges) {
  const std::string& usage = StudyUsage();
  // The numbers are written out here on purpose: a changed limit or default alters the usage text,
  // and the test then shows what users will read. The newlines at both ends pin whole lines,
  // including the indentation where a description runs on.
  for (const char* line : {
           "\n  --population P       programs per generation, 1 to 100000 (default 600)\n",
           "\n  --generations G      generations bred after the first, 1 to 100000\n"
           "                       (default 20)\n",
           "\n                       from a fixed sample; 0 to 362880 (9!), 0 for none\n"
           "                       (default 1000)\n",
           "\n  --trace-list LIST    the list to trace: 0 to L-1 in some order, L from 2 to 12\n"
           "                       (default 3,7,0,5,8,2,6,1,4)\n",
           "\n  --algorithms-csv FILE  write the algorithms' rows (needs --simplify)\n",
           "\n  --plot FILE          draw the summary as an SVG, PNG or PDF picture, by\n"
           "                       the name's extension: .svg, .png or .pdf (needs gnuplot)\n",
           "\n  -h, --help           show this text and exit\n",
       }) {
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  }
}

TEST(StudyOptionsTest, UsageNamesEveryOption) {
  const std::string& usage = StudyUsage();
  // These names are typed by hand and do not come from the table. An option that vanished from
  // OptionRows would go unnoticed in the test that walks the rows, but would be missed here.
  for (const char* option :
       {"--seeds",          "--population",  "--generations", "--generality", "--jobs",
        "--runs-csv",       "--summary-csv", "--plot",        "--dot",        "--report",
        "--merge",          "--compare",     "--against",     "--replay",     "--simplify",
        "--algorithms-csv", "--trace",       "--trace-list",  "--help",       "--tournament",
        "--mutation",       "--test-lists",  "--passes",      "--lengths",    "--tree-depth",
        "--max-size",       "--init",        "--pick",        "--search",     "--experiment",
        "--crossover",      "--elitism",     "--selection",   "--parsimony"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace study
