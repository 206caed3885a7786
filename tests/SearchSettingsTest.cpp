/*
 * Holds CheckSettings to sound settings at their upper limits and to a table of settings that each
 * break a rule. Every row edits a fresh default S, so rows cannot affect each other. The fault
 * found is compared by rule and fields, then turned into words by FaultText. The same settings
 * then go to Evolution, whose exception must carry those words, and scripted_rand's count shows
 * that no random number was drawn.
 */
#include "SearchSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>

#include "Evolution.h"
#include "ScriptedRand.h"

namespace {

using S = SearchSettings;
using Rule = SettingsFault::Rule;

TEST(CheckSettingsTest, TheDefaultsAndTheLargestFiguresThatFitAreSound) {
  EXPECT_FALSE(CheckSettings(S()).has_value());
  S largest;
  // One more than this population still fits in an int; INT_MAX itself is refused in the table
  // below.
  largest.population = INT_MAX - 1;
  // Elitism has to stay strictly below the population, so this is the highest value that INT_MAX -
  // 1 programs allow.
  largest.elitism = INT_MAX - 2;
  largest.mutation = 100;
  largest.crossover = 100;
  // 1515 lists of length 12 (66 pairs): 99,990 at most, below the ceiling.
  largest.test_lists = 1515;
  // Equal bounds are sound, as only a shortest list longer than the longest breaks kLongerThan.
  largest.min_length = 12;
  largest.max_length = 12;
  EXPECT_FALSE(CheckSettings(largest).has_value());
}

// Each case breaks one rule; the check names it, the settings it concerns
// and the engine refuses to start, before any draw, in the same words.
TEST(CheckSettingsTest, EachBrokenRuleIsNamedWithItsSettingsAndTheEngineRefusesIt) {
  // Some rows depend on more than the value they set. The elitism row expects "600 and 600" after
  // setting only elitism, so it relies on a default population of 600. A population of 0 also
  // leaves no room for an elitism of 0 or more, yet kTooSmall is the fault expected, so the order
  // of the checks matters. With INT_MAX lists of length INT_MAX, the pairs come to about 2^61 and
  // the score to about 2^92, which a plain 64-bit product cannot hold.
  const struct {
    std::function<void(S&)> change;
    Rule rule;
    // Pointers to members of S, naming settings rather than values. A rule about one setting has
    // the same field in both; a rule about two, such as 9 and 5 for the list lengths, has them in
    // the order the text gives their values.
    SearchField first;
    SearchField second;
    const char* text;
  } cases[] = {
      {[](S& s) { s.population = 0; }, Rule::kTooSmall, &S::population, &S::population,
       "Evolution needs a population of at least 1 program, not 0"},
      {[](S& s) { s.population = INT_MAX; }, Rule::kTooLarge, &S::population, &S::population,
       "Evolution needs a population that one more program still counts, not 2147483647"},
      {[](S& s) { s.generations = -1; }, Rule::kTooSmall, &S::generations, &S::generations,
       "Evolution needs at least 0 generations, not -1"},
      {[](S& s) { s.tournament = 0; }, Rule::kTooSmall, &S::tournament, &S::tournament,
       "Evolution needs a tournament of at least 1 draw, not 0"},
      {[](S& s) { s.mutation = 101; }, Rule::kTooLarge, &S::mutation, &S::mutation,
       "Evolution needs a mutation chance of at most 100, not 101"},
      {[](S& s) { s.tree_depth = 0; }, Rule::kTooSmall, &S::tree_depth, &S::tree_depth,
       "Evolution needs a tree depth of at least 1, not 0"},
      {[](S& s) { s.test_lists = 0; }, Rule::kTooSmall, &S::test_lists, &S::test_lists,
       "Evolution needs at least 1 test list, not 0"},
      {[](S& s) { s.passes = 0; }, Rule::kTooSmall, &S::passes, &S::passes,
       "Evolution needs at least 1 pass, not 0"},
      {[](S& s) { s.min_length = 0; }, Rule::kTooSmall, &S::min_length, &S::min_length,
       "Evolution needs test lists at least 1 long, not 0"},
      {[](S& s) { s.min_length = 9, s.max_length = 5; }, Rule::kLongerThan, &S::min_length,
       &S::max_length, "Evolution needs a shortest list no longer than the longest, not 9 and 5"},
      // 1516 lists of 66 pairs could score 100,056, which a tournament ignores.
      {[](S& s) { s.test_lists = 1516, s.min_length = 12, s.max_length = 12; },
       Rule::kScoreTooLarge, &S::test_lists, &S::max_length,
       "Evolution needs scores below the tournament's ceiling, not 1516 and 12"},
      {[](S& s) { s.test_lists = INT_MAX, s.max_length = INT_MAX; }, Rule::kScoreTooLarge,
       &S::test_lists, &S::max_length,
       "Evolution needs scores below the tournament's ceiling, not 2147483647 and 2147483647"},
      {[](S& s) { s.max_size = -1; }, Rule::kTooSmall, &S::max_size, &S::max_size,
       "Evolution needs a size limit of at least 0, not -1"},
      {[](S& s) { s.crossover = -1; }, Rule::kTooSmall, &S::crossover, &S::crossover,
       "Evolution needs a crossover chance of at least 0, not -1"},
      {[](S& s) { s.elitism = 600; }, Rule::kNotBelow, &S::elitism, &S::population,
       "Evolution needs an elitism below the population, not 600 and 600"},
      {[](S& s) { s.function_set = KindSet().With(MR).With(SR); }, Rule::kNoInnerKind,
       &S::function_set, &S::function_set,
       "Evolution needs a function set with an inner kind, not MR+SR"},
      {[](S& s) { s.function_set = KindSet().With(IAE); }, Rule::kNoLeafKind, &S::function_set,
       &S::function_set, "Evolution needs a function set with a leaf kind, not IAE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    S settings;
    c.change(settings);
    const std::optional<SettingsFault> fault = CheckSettings(settings);
    // Must be an ASSERT, because the fault is dereferenced below; a failure here ends the test and
    // leaves the later rows unrun.
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->rule, c.rule);
    EXPECT_TRUE(fault->first == c.first);
    EXPECT_TRUE(fault->second == c.second);
    EXPECT_EQ(FaultText(settings, *fault), c.text);
    // Set before the engine is built, so that the count read after the exception covers a draw
    // made by the constructor.
    scripted_rand::Script({});
    try {
      const Evolution evolution(settings);
      // Reached only if the constructor returns. ADD_FAILURE records that and lets the loop go on
      // to the next row.
      ADD_FAILURE() << "the engine took the settings";
    } catch (const std::invalid_argument& error) {
      // The std::string makes this a comparison of characters; two const char pointers would be
      // compared by address.
      EXPECT_EQ(error.what(), std::string(c.text));
    }
    EXPECT_EQ(scripted_rand::Draws(), 0);
  }
}

}  // namespace
