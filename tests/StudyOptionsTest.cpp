#include "app/StudyOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace study {
namespace {

// Parses `args` as the words after the program's name.
bool Parse(std::vector<std::string> args, StudyOptions* options, std::string* error) {
  args.insert(args.begin(), "QuorvaneStudy");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  return ParseStudyOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(StudyOptionsTest, DefaultsAreTheHundredSeedStudyOnEveryProcessor) {
  StudyOptions options;
  std::string error;
  ASSERT_TRUE(Parse({}, &options, &error)) << error;
  EXPECT_EQ(options.seeds.Text(), "1-100");
  EXPECT_EQ(options.seeds.Count(), 100U);
  EXPECT_EQ(options.settings.population, 600);
  EXPECT_EQ(options.settings.generations, 20);
  EXPECT_GE(options.jobs, 1);
  EXPECT_FALSE(options.replay);
  EXPECT_FALSE(options.help);
  EXPECT_EQ(options.settings.generality, 1000);
  EXPECT_TRUE(options.merge.empty());
  EXPECT_TRUE(options.compare.empty());
  EXPECT_TRUE(options.against.empty());
  EXPECT_TRUE(options.runs_csv.empty());
  EXPECT_TRUE(options.summary_csv.empty());
  EXPECT_TRUE(options.plot.empty());
  EXPECT_TRUE(options.dot.empty());
  EXPECT_FALSE(options.settings.simplify);
  EXPECT_TRUE(options.algorithms_csv.empty());
  EXPECT_FALSE(options.trace);
  EXPECT_EQ(options.trace_list, (std::vector<int>{3, 7, 0, 5, 8, 2, 6, 1, 4}));
  EXPECT_TRUE(options.report.empty());
  EXPECT_EQ(options.command, std::vector<std::string>{"QuorvaneStudy"});
}

TEST(StudyOptionsTest, ReadsEveryOptionInEitherSpelling) {
  StudyOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--seeds", "3,17,40-49", "--population=60", "--generations", "5", "--jobs",
                     "3", "--runs-csv", "runs.csv", "--summary-csv=summary.csv", "--generality",
                     "0", "--plot", "study.svg", "--dot=best.dot", "--report", "study.html"},
                    &options, &error))
      << error;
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
  EXPECT_EQ(options.command.size(), 18U);
  ASSERT_TRUE(Parse({"--report=a b.html"}, &options, &error)) << error;
  EXPECT_EQ(options.report, "a b.html");
  EXPECT_EQ(options.command, (std::vector<std::string>{"QuorvaneStudy", "--report=a b.html"}));

  ASSERT_TRUE(Parse({"--generality=362880"}, &options, &error)) << error;
  EXPECT_EQ(options.settings.generality, 362880);

  ASSERT_TRUE(Parse({"--simplify", "--algorithms-csv", "a.csv"}, &options, &error)) << error;
  EXPECT_TRUE(options.settings.simplify);
  EXPECT_EQ(options.algorithms_csv, "a.csv");

  ASSERT_TRUE(
      Parse({"--trace", "4294967295", "--trace-list=1,0", "--simplify", "--generations", "3"},
            &options, &error))
      << error;
  EXPECT_TRUE(options.trace);
  EXPECT_EQ(options.trace_seed, 4294967295U);
  EXPECT_EQ(options.trace_list, (std::vector<int>{1, 0}));
  EXPECT_TRUE(options.settings.simplify);
  EXPECT_EQ(options.settings.generations, 3);
  ASSERT_TRUE(
      Parse({"--trace-list", "11,10,9,8,7,6,5,4,3,2,1,0", "--trace", "0"}, &options, &error))
      << error;
  EXPECT_EQ(options.trace_list.size(), 12U);

  ASSERT_TRUE(Parse({"--replay", "4294967295", "--population", "100000"}, &options, &error))
      << error;
  EXPECT_TRUE(options.replay);
  EXPECT_EQ(options.replay_seed, 4294967295U);
  EXPECT_EQ(options.settings.population, 100000);
  EXPECT_EQ(options.settings.generations, 20) << "each parse starts from the defaults";

  ASSERT_TRUE(
      Parse({"--merge", "a.csv", "b.csv", "--summary-csv", "s.csv", "--merge=-c.csv", "d.csv"},
            &options, &error))
      << error;
  EXPECT_EQ(options.merge, (std::vector<std::string>{"a.csv", "b.csv", "-c.csv", "d.csv"}));
  EXPECT_EQ(options.summary_csv, "s.csv");

  ASSERT_TRUE(Parse({"--compare", "a.csv", "b.csv", "--against=-c.csv", "d.csv", "--plot", "p.svg",
                     "--compare", "e.csv"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.compare, (std::vector<std::string>{"a.csv", "b.csv", "e.csv"}));
  EXPECT_EQ(options.against, (std::vector<std::string>{"-c.csv", "d.csv"}));
  EXPECT_EQ(options.plot, "p.svg");
  EXPECT_TRUE(options.merge.empty());

  for (const char* help : {"--help", "-h"}) {
    ASSERT_TRUE(Parse({help}, &options, &error)) << error;
    EXPECT_TRUE(options.help);
  }
}

struct BadArguments {
  std::vector<std::string> args;
  std::string error;  // a part of the message
};

TEST(StudyOptionsTest, RefusesBadInputSayingWhatIsWrong) {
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
      {{"--replay", "1", "--seeds", "2"},
       "--replay takes no other options than --population and --generations"},
      {{"--replay", "1", "--runs-csv", "a.csv"}, "--replay takes no"},
      {{"--jobs", "2", "--replay", "1"}, "--replay takes no"},
      {{"--generality", "362881"}, "--generality wants a whole number from 0 to 362880"},
      {{"--generality", "-1"}, "--generality wants"},
      {{"--plot"}, "option '--plot' needs a value"},
      {{"--replay", "1", "--generality", "10"}, "--replay takes no other options"},
      {{"--replay", "1", "--dot", "a.dot"}, "--replay takes no other options"},
      {{"--replay", "1", "--report", "a.html"}, "--replay takes no other options"},
      {{"--trace", "1", "--report", "a.html"}, "--trace takes no other options"},
      {{"--merge", "a.csv", "--replay", "1"}, "--replay takes no other options"},
      {{"--merge", "a.csv", "--seeds", "1"}, "--merge takes its settings from its files"},
      {{"--population", "60", "--merge", "a.csv"}, "--merge takes its settings"},
      {{"--merge", "a.csv", "--generality", "0"}, "--merge takes its settings"},
      {{"--merge", "a.csv", "--jobs", "2"}, "--merge takes its settings"},
      {{"--merge", "a.csv", "--runs-csv", "r.csv"}, "--merge takes its settings"},
      {{"--merge"}, "option '--merge' needs a value"},
      {{"--merge", "a.csv", "--plot", "p.svg", "c.csv"}, "unexpected argument 'c.csv'"},
      {{"--compare", "a.csv"}, "--against wants the per-run files of a study, and has none"},
      {{"--against", "b.csv"}, "--compare wants the per-run files of a study, and has none"},
      {{"--compare", "--against", "b.csv"},
       "--compare wants the per-run files of a study, and has none"},
      {{"--compare", "a.csv", "--against"}, "--against wants the per-run files"},
      {{"--compare", "a.csv", "--against", "b.csv", "--seeds", "1"},
       "--compare and --against take their settings from their files"},
      {{"--generality", "0", "--compare", "a.csv", "--against", "b.csv"},
       "--compare and --against take their settings"},
      {{"--compare", "a.csv", "--against", "b.csv", "--merge", "c.csv"},
       "--compare and --against take their settings"},
      {{"--compare", "a.csv", "--against", "b.csv", "--dot", "best.dot"},
       "--compare and --against take their settings"},
      {{"--compare", "a.csv", "--against", "b.csv", "--runs-csv", "r.csv"},
       "--compare and --against take their settings"},
      {{"--replay", "1", "--compare", "a.csv"}, "--replay takes no other options"},
      {{"--algorithms-csv", "a.csv"}, "--algorithms-csv needs --simplify"},
      {{"--merge", "a.csv", "--simplify"}, "--merge takes its settings"},
      {{"--replay", "1", "--simplify"}, "--replay takes no other options"},
      {{"--replay", "1", "--trace", "1"}, "--replay takes no other options"},
      {{"--trace", "x"}, "--trace wants a whole number from 0 to 4294967295, not 'x'"},
      {{"--trace", "1", "--seeds", "2"},
       "--trace takes no other options than --population, --generations, --simplify and "
       "--trace-list"},
      {{"--trace", "1", "--runs-csv", "r.csv"}, "--trace takes no other options"},
      {{"--trace", "1", "--jobs", "2"}, "--trace takes no other options"},
      {{"--merge", "a.csv", "--trace", "1"}, "--trace takes no other options"},
      {{"--trace-list", "1,0"}, "--trace-list goes with --trace"},
      {{"--compare", "a.csv", "--against", "b.csv", "--simplify"},
       "--compare and --against take no --simplify or --algorithms-csv"},
      {{"--compare", "a.csv", "--against", "b.csv", "--trace", "1"}, "--trace takes no other"},
      {{"--summary-csv", ""}, "--summary-csv was given an empty file name"},
      {{"--runs-csv="}, "--runs-csv was given an empty file name"},
      {{"--plot", ""}, "--plot was given an empty file name"},
      {{"--dot", ""}, "--dot was given an empty file name"},
      {{"--merge", "a.csv", ""}, "--merge was given an empty file name"},
      {{"--compare", "", "--against", "b.csv"}, "--compare was given an empty file name"},
      {{"--simplify", "--algorithms-csv", ""}, "--algorithms-csv was given an empty file name"},
  };
  for (const BadArguments& bad : cases) {
    SCOPED_TRACE(testing::PrintToString(bad.args));
    StudyOptions options;
    options.settings.population = 7;
    std::string error;
    EXPECT_FALSE(Parse(bad.args, &options, &error));
    EXPECT_NE(error.find(bad.error), std::string::npos) << error;
    EXPECT_EQ(options.settings.population, 7)
        << "a refused command line must leave the options unchanged";
  }
}

// Each is refused with the same one line.
TEST(StudyOptionsTest, ATraceListMustBeAPermutationOfZeroToLMinusOneOfLengthTwoToTwelve) {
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

TEST(StudyOptionsTest, UsageNamesEveryOption) {
  const std::string& usage = StudyUsage();
  for (const char* option :
       {"--seeds", "--population", "--generations", "--generality", "--jobs", "--runs-csv",
        "--summary-csv", "--plot", "--dot", "--report", "--merge", "--compare", "--against",
        "--replay", "--simplify", "--algorithms-csv", "--trace", "--trace-list", "--help"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace study
