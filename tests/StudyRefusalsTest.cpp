// End-to-end tests of the built QuorvaneStudy refusing what it was given
// wrongly, naming it as given, and of the memory each worker may hold.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"

namespace {

// Each refused with status 2 and one line, before anything is made.
TEST(StudyRefusalsTest, OptionsGivenWronglyAreRefusedAsGiven) {
  // One directory serves the whole table: a and b are only paths inside it, so it starts out
  // empty, and a file left by any case would also fail the cases after it.
  ScratchDirectory dir;
  const std::string a = dir.File("a.csv");
  const std::string b = dir.File("b.csv");
  // Each row pairs the arguments with the middle of the expected line; the loop adds the program's
  // name in front and the pointer to --help behind. The rows repeat the value as it was typed, so
  // '2,7-' is reported as '7-', the one bad item of the list, and not as the whole list.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--seeds", "-1"}, "malformed seed '-1' in the seed list"},
      {{"--seeds", "2,7-"}, "malformed seed '7-' in the seed list"},
      {{"--merge", "--summary-csv", a}, "--merge wants the per-run files of a study, and has none"},
      {{"--checkpoint", a, "--checkpoint", b}, "--checkpoint was given twice"},
      {{"--runs-csv", a, "--runs-csv", b}, "--runs-csv was given twice"},
      {{"--seeds", "1-4", "--shard", "0/2", "--shard", "1/2"}, "--shard was given twice"},
      {{"--worker-memory", "64X"},
       "--worker-memory wants a number of bytes, with an optional K, M or G, not '64X'"},
      {{"--worker-memory", "0"},
       "--worker-memory wants a number of bytes, with an optional K, M or G, not '0'"},
      {{"--worker-memory", "99999999999G"},
       "--worker-memory wants a number of bytes, with an optional K, M or G, not "
       "'99999999999G'"},
      {{"--crossover", "101"}, "--crossover wants a whole number from 0 to 100, not '101'"},
      {{"--elitism", "600"}, "elitism 600 is not below population 600"},
      {{"--selection", "roulette"}, "--selection wants tournament or lexicase, not 'roulette'"},
      {{"--selection", "lexicase", "--tournament", "7"},
       "--tournament does not go with --selection lexicase"},
      {{"--replay", "3", "--search", "random", "--crossover", "90"},
       "--crossover does not go with --search random"},
      {{"--trace", "3", "--search", "random", "--elitism", "0"},
       "--elitism does not go with --search random"},
      {{"--search", "random", "--selection", "lexicase"},
       "--selection does not go with --search random"},
      {{"--search", "random", "--parsimony", "lexicographic"},
       "--parsimony does not go with --search random"},
      {{"--elitism", "1", "--elitism", "2"}, "--elitism was given twice"},
      {{"--seeds", "1", "--seeds", "2"}, "--seeds was given twice"},
      {{"--replay", "1", "--lengths", "5-6", "--lengths=5-6"}, "--lengths was given twice"},
      {{"--trace", "1", "--trace-list", "1,0", "--trace-list", "0,1"},
       "--trace-list was given twice"},
      {{"--jobs", "2", "--jobs=3"}, "--jobs was given twice"},
      {{"-h", "--help"}, "--help was given twice"},
      {{"--function-set", "MR+ML+SR"}, "function set MR+ML+SR has no inner kind"},
      {{"--replay", "1", "--function-set", "IBR+IBL+PROC2+IAE"},
       "function set IBR+IBL+PROC2+IAE has no leaf kind"},
      {{"--trace", "1", "--function-set", "IAE+MR+SX"},
       "--function-set wants all or kind names joined by +, each once, of IBR, IBL, PROC2, IAE, "
       "MR, ML, SR, not 'IAE+MR+SX'"},
      {{"--function-set", "SR+SR+IAE"},
       "--function-set wants all or kind names joined by +, each once, of IBR, IBL, PROC2, IAE, "
       "MR, ML, SR, not 'SR+SR+IAE'"},
  };
  for (const auto& c : cases) {
    // All rows share the same checks below, so without this a failure would not say which
    // arguments caused it.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult study = Study(c.args);
    EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
    // The whole of stderr is compared, so a second line, a warning or a message worded otherwise
    // fails as well.
    EXPECT_EQ(study.err, "QuorvaneStudy: " + c.message + " (see --help)\n");
    EXPECT_EQ(study.out, "");
    // This matters most in the rows that name a.csv or b.csv: a refusal that came after opening an
    // output would leave the file here.
    EXPECT_TRUE(dir.Entries().empty());
  }
}

// A study whose best programs bloat grows each worker by gigabytes; under
// its limit each worker fails by itself, quickly, and the study says which
// run and which limit.
TEST(StudyRefusalsTest, AWorkerThatOutgrowsItsMemoryFailsTheStudyNamingTheLimit) {
#ifdef QUORVANE_SANITIZED
  // GTEST_SKIP returns from the test, so in a sanitized build nothing below it runs.
  GTEST_SKIP() << "the sanitizers' shadow memory counts as data, so their builds set no limit";
#endif
  ScratchDirectory dir;
  // Both spellings are one limit, since 65536K is 65536 x 1024 bytes, which is 64 x 1024 x 1024 or
  // 64M, and the message has to show it as 64M either way. The first pair spells out its type
  // because the element type of the list is deduced from it.
  for (const auto& [size, shown] :
       {std::pair<const char*, const char*>{"64M", "64M"}, {"65536K", "64M"}}) {
    SCOPED_TRACE(size);
    const ProcessResult study =
        Study({"--seeds", "1-4", "--population", "30", "--generations", "300", "--jobs", "2",
               "--worker-memory", size, "--summary-csv", dir.File("s.csv")});
    // A worker that kept on growing, or a parent that kept on waiting for it, would show up here
    // as a timeout.
    EXPECT_FALSE(study.timed_out);
    EXPECT_TRUE(ExitedWith(study, 1)) << study.status;
    // Two jobs work on four seeds, so any one of the seeds may be the one reported. regex_match
    // has to cover all of stderr, which makes this a check for exactly one line too; the brackets
    // around the limit are escaped to stand for themselves.
    EXPECT_TRUE(std::regex_match(
        study.err, std::regex(std::string("QuorvaneStudy: the run of seed [1-4] ran out of memory "
                                          "\\(limit ") +
                              shown + "\\)\n")))
        << study.err;
    // A failed study must not leave a summary behind, not even a partial one. The directory is
    // shared by both rounds, so the second also depends on the first having left nothing.
    EXPECT_TRUE(dir.Entries().empty());
  }
}

// The same study with room enough is not limited by its own cap: the
// default share leaves a small study alone.
TEST(StudyRefusalsTest, AStudyWithinItsMemoryRunsAsWithoutALimit) {
  // Both runs take these arguments, so the limit is the only difference between them.
  const std::vector<std::string> study = {"--seeds",       "1-3", "--population", "60",
                                          "--generations", "5",   "--generality", "100"};
  const ProcessResult limited = Study(With(study, {"--worker-memory", "512M"}));
  const ProcessResult unlimited = Study(study);
  EXPECT_TRUE(ExitedWith(limited, 0)) << limited.status << limited.err;
  // The output without the option is the reference, and the limited run has to print the same text
  // byte for byte.
  EXPECT_EQ(limited.out, unlimited.out);
}

}  // namespace
