#include "record/StudySettings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace study {
namespace {

TEST(StudySettingsTest, EachRowHoldsItsDefaultWithinItsRangeAndSetsOnlyItsOwnField) {
  std::set<std::string> names;
  for (const SettingRow& row : SettingRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "every name once";
    EXPECT_LE(row.low, DefaultSetting(row));
    EXPECT_LE(DefaultSetting(row), row.high);
    const int changed = DefaultSetting(row) != row.high ? row.high : row.low;
    StudySettings settings;
    SetSetting(row, changed, &settings);
    EXPECT_EQ(SettingValue(row, settings), changed);
    const auto difference = FirstDifference(settings, StudySettings());
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(std::string(difference->name), row.name);
    EXPECT_EQ(difference->value, changed);
    EXPECT_EQ(difference->expected, DefaultSetting(row));
  }
}

TEST(StudySettingsTest, TheEngineDefaultsAreTheRunQuorvaneMakes) {
  const StudySettings settings;
  EXPECT_EQ(settings.population, 600);
  EXPECT_EQ(settings.generations, 20);
  EXPECT_EQ(settings.tournament, 50);
  EXPECT_EQ(settings.mutation, 10);
  EXPECT_EQ(settings.tree_depth, 3);
  EXPECT_EQ(settings.test_lists, 10);
  EXPECT_EQ(settings.passes, 100);
  EXPECT_EQ(settings.min_length, 5);
  EXPECT_EQ(settings.max_length, 9);
  EXPECT_EQ(settings.generality, 1000);
  EXPECT_EQ(settings.max_size, 0);
  EXPECT_EQ(settings.init, InitMethod::kGrow);
  EXPECT_EQ(settings.pick, PickMethod::kWalk);
  EXPECT_EQ(settings.search, SearchMethod::kGp);
  EXPECT_EQ(settings.crossover, 100);
  EXPECT_EQ(settings.elitism, 0);
  EXPECT_EQ(settings.selection, Selection::kTournament);
  EXPECT_EQ(settings.parsimony, Parsimony::kNone);
}

TEST(StudySettingsTest, FirstDifferenceFollowsTheRowsOrder) {
  StudySettings these;
  these.passes = 2000;
  these.generations = 5;
  const auto difference = FirstDifference(these, StudySettings());
  ASSERT_TRUE(difference.has_value());
  EXPECT_EQ(std::string(difference->name), "generations");
  EXPECT_FALSE(FirstDifference(StudySettings(), StudySettings()).has_value());
}

// The settings every study names, then the others only where they are not
// at their defaults, so a study at the defaults reads as it always has.
TEST(StudySettingsTest, PhrasesNameTheSettingsThatDifferFromTheDefaults) {
  StudySettings off;
  off.generality = 0;
  StudySettings changed;
  changed.tournament = 7;
  changed.mutation = 0;
  changed.tree_depth = 4;
  const struct {
    const StudySettings& settings;
    const char* text;
    const char* fact;
    const char* search;  // the engine's settings alone, as the trace's header names them
  } cases[] = {
      {StudySettings(), "population 600, generations 20, generality 1000",
       "population 600, generations 20, generality 1000 test lists per length",
       "population 600, generations 20"},
      {off, "population 600, generations 20, generality off",
       "population 600, generations 20, generality not measured", "population 600, generations 20"},
      {changed,
       "population 600, generations 20, generality 1000, tournament 7, mutation 0, tree depth 4",
       "population 600, generations 20, generality 1000 test lists per length, tournament 7 "
       "draws, mutation 0 in 100, tree depth 4",
       "population 600, generations 20, tournament 7, mutation 0, tree depth 4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsText(c.settings), c.text);
    EXPECT_EQ(SettingsFact(c.settings), c.fact);
    EXPECT_EQ(SearchText(c.settings.Search()), c.search);
  }
}

const SettingRow& Row(const std::string& name) {
  for (const SettingRow& row : SettingRows()) {
    if (row.name == name) {
      return row;
    }
  }
  ADD_FAILURE() << "no row " << name;
  return SettingRows().front();
}

// Each value reads back from the text it is written as; the texts outside a
// row are refused.
TEST(StudySettingsTest, ValuesAreWrittenAsTheirWordsAndReadBack) {
  const struct {
    const char* row;
    int value;
    const char* text;
  } written[] = {
      {"tournament", 7, "7"},
      {"max_size", 0, "none"},
      {"max_size", 1, "1"},
      {"max_size", 1000000, "1000000"},
      {"init", static_cast<int>(InitMethod::kGrow), "grow"},
      {"init", static_cast<int>(InitMethod::kRamped), "ramped"},
      {"pick", static_cast<int>(PickMethod::kWalk), "walk"},
      {"pick", static_cast<int>(PickMethod::kUniform), "uniform"},
      {"search", static_cast<int>(SearchMethod::kGp), "gp"},
      {"search", static_cast<int>(SearchMethod::kRandom), "random"},
      {"crossover", 0, "0"},
      {"elitism", 99999, "99999"},
      {"selection", static_cast<int>(Selection::kTournament), "tournament"},
      {"selection", static_cast<int>(Selection::kLexicase), "lexicase"},
      {"parsimony", static_cast<int>(Parsimony::kNone), "none"},
      {"parsimony", static_cast<int>(Parsimony::kLexicographic), "lexicographic"},
  };
  for (const auto& c : written) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SettingText(Row(c.row), c.value), c.text);
    int value = -1;
    EXPECT_TRUE(ReadSetting(Row(c.row), c.text, &value));
    EXPECT_EQ(value, c.value);
  }
  const struct {
    const char* row;
    const char* text;
  } refused[] = {
      {"max_size", "0"},    {"max_size", "1000001"}, {"max_size", "None"},
      {"init", "0"},        {"init", "full"},        {"pick", ""},
      {"search", "gp "},    {"tournament", "none"},  {"tree_depth", "9"},
      {"crossover", "101"}, {"elitism", "100000"},   {"selection", "roulette"},
      {"parsimony", "0"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    int value = -1;
    EXPECT_FALSE(ReadSetting(Row(c.row), c.text, &value));
  }
  EXPECT_EQ(SettingValues(Row("tree_depth")), "a whole number from 1 to 8");
  EXPECT_EQ(SettingValues(Row("max_size")), "a whole number from 1 to 1000000 or none");
  EXPECT_EQ(SettingValues(Row("init")), "grow or ramped");
}

TEST(StudySettingsTest, NamedValuesArePhrasedByTheirWords) {
  StudySettings settings;
  settings.max_size = 60;
  settings.init = InitMethod::kRamped;
  settings.pick = PickMethod::kUniform;
  EXPECT_EQ(SettingsText(settings),
            "population 600, generations 20, generality 1000, max size 60, init ramped, "
            "pick uniform");
  EXPECT_EQ(SettingsFact(settings),
            "population 600, generations 20, generality 1000 test lists per length, max size 60 "
            "nodes, init ramped, pick uniform");
  settings = StudySettings();
  settings.search = SearchMethod::kRandom;
  EXPECT_EQ(SettingsText(settings),
            "population 600, generations 20, generality 1000, search random");
}

// Random search breeds nothing and lexicase selection holds no tournament,
// so each leaves the settings it does not use at their defaults; the lengths
// must be in order and the elites fewer than the population. Anything else
// goes together.
TEST(StudySettingsTest, ConflictsNameBothSettings) {
  const struct {
    const char* first;
    const char* first_value;
    const char* second;
    const char* second_value;
    const char* conflict;
  } changes[] = {
      {"min_length", "9", "max_length", "5", "shortest list 9 is longer than longest list 5"},
      {"search", "random", "tournament", "7", "search random does not go with tournament 7"},
      {"search", "random", "mutation", "0", "search random does not go with mutation 0"},
      {"search", "random", "max_size", "60", "search random does not go with max size 60"},
      {"search", "random", "pick", "uniform", "search random does not go with pick uniform"},
      {"search", "random", "crossover", "90", "search random does not go with crossover 90"},
      {"search", "random", "elitism", "1", "search random does not go with elitism 1"},
      {"search", "random", "selection", "lexicase",
       "search random does not go with selection lexicase"},
      {"search", "random", "parsimony", "lexicographic",
       "search random does not go with parsimony lexicographic"},
      {"selection", "lexicase", "tournament", "7",
       "selection lexicase does not go with tournament 7"},
      {"selection", "lexicase", "parsimony", "lexicographic",
       "selection lexicase does not go with parsimony lexicographic"},
      {"population", "60", "elitism", "60", "elitism 60 is not below population 60"},
      {"population", "60", "elitism", "59", nullptr},
      {"selection", "lexicase", "mutation", "0", nullptr},
      {"selection", "lexicase", "elitism", "5", nullptr},
      {"parsimony", "lexicographic", "tournament", "7", nullptr},
      {"search", "random", "min_length", "6", nullptr},
      {"search", "random", "init", "ramped", nullptr},
      {"min_length", "7", "max_length", "7", nullptr},
      {"tournament", "7", "max_size", "60", nullptr},
  };
  for (const auto& c : changes) {
    StudySettings settings;
    for (const auto& [name, text] :
         {std::pair(c.first, c.first_value), std::pair(c.second, c.second_value)}) {
      int value = 0;
      ASSERT_TRUE(ReadSetting(Row(name), text, &value)) << name << " " << text;
      SetSetting(Row(name), value, &settings);
    }
    SCOPED_TRACE(SettingsText(settings));
    const std::optional<std::string> conflict = SettingsConflict(settings);
    if (c.conflict == nullptr) {
      EXPECT_FALSE(conflict.has_value()) << *conflict;
    } else {
      EXPECT_EQ(conflict.value_or(""), c.conflict);
    }
  }
}

}  // namespace
}  // namespace study
