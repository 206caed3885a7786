#include "record/StudySettings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace study {
namespace {

TEST(StudySettingsTest, EachRowHoldsItsDefaultWithinItsRangeAndSetsOnlyItsOwnField) {
  std::set<std::string> names;
  for (const SettingRow& row : SettingRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "every name once";
    EXPECT_LE(row.low, DefaultSetting(row));
    EXPECT_LE(DefaultSetting(row), row.high);
    StudySettings settings;
    SetSetting(row, row.high, &settings);
    EXPECT_EQ(SettingValue(row, settings), row.high);
    const auto difference = FirstDifference(settings, StudySettings());
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(std::string(difference->name), row.name);
    EXPECT_EQ(difference->value, row.high);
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
  } cases[] = {
      {StudySettings(), "population 600, generations 20, generality 1000",
       "population 600, generations 20, generality 1000 test lists per length"},
      {off, "population 600, generations 20, generality off",
       "population 600, generations 20, generality not measured"},
      {changed,
       "population 600, generations 20, generality 1000, tournament 7, mutation 0, tree depth 4",
       "population 600, generations 20, generality 1000 test lists per length, tournament 7 "
       "draws, mutation 0 in 100, tree depth 4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsText(c.settings), c.text);
    EXPECT_EQ(SettingsFact(c.settings), c.fact);
  }
}

}  // namespace
}  // namespace study
