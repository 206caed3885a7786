/*
 * Checks the table of setting rows against the settings it reads and writes, and the phrases and
 * conflict rules that build on it. Text goes into a StudySettings through a row's Read and comes
 * back through its Text, while FirstDifference shows which field has moved away from the defaults.
 * Most tests start from a default-constructed StudySettings, so the default values are the common
 * ground for what is read, phrased or refused. Rows are looked up by name, and the row objects are
 * shared, which lets tests compare their addresses.
 */
#include "record/StudySettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "record/TextFields.h"
#include "report/SettingsFact.h"

namespace study {
namespace {

// A value of `row` other than its default, among the words of what it
// accepts ("a whole number from 1 to 8", "grow or ramped", the kinds' names).
std::string OtherText(const SettingRow& row) {
  // The words are tried in turn and the first that the row accepts and that is not its default is
  // returned. For tree_depth, "a whole number from 1 to 8", the leading words are refused and 1 is
  // taken, the default being 3. For init, grow is the default, so ramped is taken.
  for (std::string word : Split(row.Accepts(), ' ')) {
    // In a list of kinds the words carry commas, as in "IBR,", and would be refused with them.
    word.erase(std::remove(word.begin(), word.end(), ','), word.end());
    StudySettings settings;
    if (row.Read(word, &settings) && word != row.DefaultText()) {
      return word;
    }
  }
  ADD_FAILURE() << "no other value of " << row.Name();
  return "";
}

// Each row reads back the text of its default and of another value, sets
// its own field alone, and is found by its name and by its field.
TEST(StudySettingsTest, EachRowReadsItsOwnTextsAndSetsOnlyItsOwnField) {
  std::set<std::string> names;
  for (const SettingRow& row : SettingRows()) {
    SCOPED_TRACE(row.Name());
    // insert reports false for a name already present, so a repeated row name fails here.
    EXPECT_TRUE(names.insert(row.Name()).second) << "every name once";
    // The addresses are compared, so the lookup has to return the very row of the table and not an
    // equal copy.
    EXPECT_EQ(SettingNamed(row.Name()), &row);
    StudySettings settings;
    ASSERT_TRUE(row.Read(row.DefaultText(), &settings));
    EXPECT_FALSE(FirstDifference(settings, StudySettings()).has_value());
    const std::string changed = OtherText(row);
    ASSERT_TRUE(row.Read(changed, &settings));
    EXPECT_EQ(row.Text(settings), changed);
    // The settings now differ from the defaults by one row's value. FirstDifference goes through
    // the rows in order, so a change to an earlier row's field would be reported in place of this
    // one.
    const auto difference = FirstDifference(settings, StudySettings());
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->row, &row);
    EXPECT_EQ(difference->value, changed);
    EXPECT_EQ(difference->expected, row.DefaultText());
    // An x in front makes an accepted text unacceptable, such as x1 or xramped, and Read has to
    // refuse it without touching the field.
    EXPECT_FALSE(row.Read("x" + changed, &settings));
    EXPECT_EQ(row.Text(settings), changed) << "a refused text leaves the value";
  }
  // The form with a space is what phrases use; the lookup knows the name with an underscore,
  // tree_depth.
  EXPECT_EQ(SettingNamed("tree depth"), nullptr);
  // RowOf takes a pointer to a member, of the engine's SearchSettings as well as of StudySettings.
  EXPECT_EQ(&RowOf(&SearchSettings::function_set), SettingNamed("function_set"));
  EXPECT_EQ(&RowOf(&StudySettings::generality), SettingNamed("generality"));
}

// The values are written out so that a changed default fails here. A study given no settings is
// expected to reproduce Quorvane's own run, which depends on these numbers.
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
  // Zero stands for no limit on the size and is written as "none".
  EXPECT_EQ(settings.max_size, 0);
  EXPECT_EQ(settings.init, InitMethod::kGrow);
  EXPECT_EQ(settings.pick, PickMethod::kWalk);
  EXPECT_EQ(settings.search, SearchMethod::kGp);
  EXPECT_EQ(settings.crossover, 100);
  EXPECT_EQ(settings.elitism, 0);
  EXPECT_EQ(settings.selection, Selection::kTournament);
  EXPECT_EQ(settings.parsimony, Parsimony::kNone);
  EXPECT_EQ(settings.function_set, KindSet::All());
}

TEST(StudySettingsTest, FirstDifferenceFollowsTheRowsOrder) {
  StudySettings these;
  // passes is set before generations, yet generations must be reported: the order is that of the
  // table and not of the assignments.
  these.passes = 2000;
  these.generations = 5;
  const auto difference = FirstDifference(these, StudySettings());
  ASSERT_TRUE(difference.has_value());
  EXPECT_EQ(std::string(difference->row->Name()), "generations");
  EXPECT_FALSE(FirstDifference(StudySettings(), StudySettings()).has_value());
}

// The settings every study names, then the others only where they are not
// at their defaults, so a study at the defaults reads as it always has.
TEST(StudySettingsTest, PhrasesNameTheSettingsThatDifferFromTheDefaults) {
  StudySettings off;
  off.generality = 0;
  StudySettings changed;
  changed.tournament = 7;
  // Zero is named in the phrases like any other value, because what matters is the difference from
  // the default of 10.
  changed.mutation = 0;
  changed.tree_depth = 4;
  // The kinds are added as SR, IAE, MR but phrased as IAE+MR+SR, so the text follows a fixed order
  // of kinds.
  changed.function_set = KindSet().With(SR).With(IAE).With(MR);
  const struct {
    // A reference member: the temporary in the first case lives as long as the array, because
    // brace initialization of an aggregate extends its life, and the other two cases refer to the
    // locals above.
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
       "population 600, generations 20, generality 1000, tournament 7, mutation 0, tree depth 4, "
       "function set IAE+MR+SR",
       "population 600, generations 20, generality 1000 test lists per length, tournament 7 "
       "draws, mutation 0 in 100, tree depth 4, function set IAE+MR+SR",
       "population 600, generations 20, tournament 7, mutation 0, tree depth 4, function set "
       "IAE+MR+SR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsText(c.settings), c.text);
    EXPECT_EQ(SettingsFact(c.settings), c.fact);
    EXPECT_EQ(SearchText(c.settings.Search()), c.search);
  }
}

// An unknown name is recorded as a failure and the first row is returned in its place, so that the
// caller has a valid reference and the test can go on to its next case.
const SettingRow& Row(const std::string& name) {
  const SettingRow* row = SettingNamed(name);
  EXPECT_NE(row, nullptr) << "no row " << name;
  return row != nullptr ? *row : SettingRows().front();
}

// Each value reads back from the text it is written as, into its field;
// the texts outside a row are refused.
TEST(StudySettingsTest, ValuesAreWrittenAsTheirWordsAndReadBack) {
  using S = StudySettings;
  const KindSet iae_mr_sr = KindSet().With(IAE).With(MR).With(SR);
  const struct {
    const char* row;
    const char* text;
    // std::function gives the lambdas one type, since some of them capture the kind set declared
    // above.
    std::function<bool(const S&)> holds;
    // Set only where the text written differs from the text read: SR+IAE+MR comes back as
    // IAE+MR+SR, and a list of all seven kinds, in whatever order, comes back as "all".
    const char* written;  // null: `text`
  } read[] = {
      {"tournament", "7", [](const S& s) { return s.tournament == 7; }, nullptr},
      {"max_size", "none", [](const S& s) { return s.max_size == 0; }, nullptr},
      {"max_size", "1", [](const S& s) { return s.max_size == 1; }, nullptr},
      {"max_size", "1000000", [](const S& s) { return s.max_size == 1000000; }, nullptr},
      {"init", "grow", [](const S& s) { return s.init == InitMethod::kGrow; }, nullptr},
      {"init", "ramped", [](const S& s) { return s.init == InitMethod::kRamped; }, nullptr},
      {"pick", "walk", [](const S& s) { return s.pick == PickMethod::kWalk; }, nullptr},
      {"pick", "uniform", [](const S& s) { return s.pick == PickMethod::kUniform; }, nullptr},
      {"search", "gp", [](const S& s) { return s.search == SearchMethod::kGp; }, nullptr},
      {"search", "random", [](const S& s) { return s.search == SearchMethod::kRandom; }, nullptr},
      {"crossover", "0", [](const S& s) { return s.crossover == 0; }, nullptr},
      {"elitism", "99999", [](const S& s) { return s.elitism == 99999; }, nullptr},
      {"selection", "tournament", [](const S& s) { return s.selection == Selection::kTournament; },
       nullptr},
      {"selection", "lexicase", [](const S& s) { return s.selection == Selection::kLexicase; },
       nullptr},
      {"parsimony", "none", [](const S& s) { return s.parsimony == Parsimony::kNone; }, nullptr},
      {"parsimony", "lexicographic",
       [](const S& s) { return s.parsimony == Parsimony::kLexicographic; }, nullptr},
      {"function_set", "all", [](const S& s) { return s.function_set == KindSet::All(); }, nullptr},
      {"function_set", "IAE+MR+SR", [&](const S& s) { return s.function_set == iae_mr_sr; },
       nullptr},
      {"function_set", "SR+IAE+MR", [&](const S& s) { return s.function_set == iae_mr_sr; },
       "IAE+MR+SR"},
      {"function_set", "ML+SR+MR+IBR+IAE+IBL+PROC2",
       [](const S& s) { return s.function_set == KindSet::All(); }, "all"},
      {"function_set", "MR", [](const S& s) { return s.function_set == KindSet().With(MR); },
       nullptr},
  };
  for (const auto& c : read) {
    SCOPED_TRACE(c.text);
    StudySettings settings;
    EXPECT_TRUE(Row(c.row).Read(c.text, &settings));
    EXPECT_TRUE(c.holds(settings));
    EXPECT_EQ(Row(c.row).Text(settings), c.written != nullptr ? c.written : c.text);
  }
  // The numbers lie just outside their ranges, such as 9 for a tree depth of 1 to 8. A max_size of
  // 0 is refused although 0 is how "none" is stored. Words must match exactly, in case and without
  // a trailing space. A function set may not repeat a kind, have an empty part or mix "all" with a
  // kind.
  const struct {
    const char* row;
    const char* text;
  } refused[] = {
      {"max_size", "0"},          {"max_size", "1000001"},
      {"max_size", "None"},       {"init", "0"},
      {"init", "full"},           {"pick", ""},
      {"search", "gp "},          {"tournament", "none"},
      {"tree_depth", "9"},        {"crossover", "101"},
      {"elitism", "100000"},      {"selection", "roulette"},
      {"parsimony", "0"},         {"function_set", ""},
      {"function_set", "All"},    {"function_set", "mr"},
      {"function_set", "MR+MR"},  {"function_set", "IAE+FOO"},
      {"function_set", "+SR"},    {"function_set", "SR+"},
      {"function_set", "all+SR"}, {"function_set", "IAE MR"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    StudySettings settings;
    EXPECT_FALSE(Row(c.row).Read(c.text, &settings));
    // A refused text must leave the settings as they were, here still equal to the defaults.
    EXPECT_FALSE(FirstDifference(settings, StudySettings()).has_value());
  }
  // These texts are shown to users in refusals, and OtherText above also picks its values from
  // their words.
  EXPECT_EQ(Row("tree_depth").Accepts(), "a whole number from 1 to 8");
  EXPECT_EQ(Row("max_size").Accepts(), "a whole number from 1 to 1000000 or none");
  EXPECT_EQ(Row("init").Accepts(), "grow or ramped");
  EXPECT_EQ(Row("function_set").Accepts(),
            "all or kind names joined by +, each once, of IBR, IBL, PROC2, IAE, MR, ML, SR");
}

TEST(StudySettingsTest, NamedValuesArePhrasedByTheirWords) {
  StudySettings settings;
  settings.max_size = 60;
  settings.init = InitMethod::kRamped;
  settings.pick = PickMethod::kUniform;
  EXPECT_EQ(SettingsText(settings),
            "population 600, generations 20, generality 1000, max size 60, init ramped, "
            "pick uniform");
  // The longer form adds units to numbers, as in "60 nodes", while named values read the same in
  // both forms.
  EXPECT_EQ(SettingsFact(settings),
            "population 600, generations 20, generality 1000 test lists per length, max size 60 "
            "nodes, init ramped, pick uniform");
  // Starting again from the defaults keeps the three values above out of the next phrase.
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
  // A null conflict marks a pair that goes together. The pairs sit on the boundaries where there
  // is one: an elitism of 59 fits a population of 60 and 60 does not, and lengths 7 and 7 are in
  // order. A shortest list of 9 is valid with the default longest of 9, and becomes a conflict
  // only with a longest of 5.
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
      {"function_set", "MR+ML+SR", "tree_depth", "4", "function set MR+ML+SR has no inner kind"},
      {"function_set", "IBR+IAE", "tree_depth", "4", "function set IBR+IAE has no leaf kind"},
      {"search", "random", "function_set", "IAE+MR+SR", nullptr},
      {"selection", "lexicase", "function_set", "IBL+ML", nullptr},
  };
  // The function set conflicts concern one setting alone, a set without an inner kind or without a
  // leaf kind, and tree_depth 4 merely fills the second place. IAE+MR+SR and IBL+ML have both
  // sorts of kind and pass.
  for (const auto& c : changes) {
    StudySettings settings;
    for (const auto& [name, text] :
         {std::pair(c.first, c.first_value), std::pair(c.second, c.second_value)}) {
      // Read judges a text by its own row and not against the other settings, so both values must
      // be accepted here; the pair is judged afterwards by CheckConflicts.
      ASSERT_TRUE(Row(name).Read(text, &settings)) << name << " " << text;
    }
    SCOPED_TRACE(SettingsText(settings));
    const Status conflict = CheckConflicts(settings);
    if (c.conflict == nullptr) {
      EXPECT_TRUE(conflict.ok()) << conflict.Message();
    } else {
      // A conflict ends the program with the status for bad input, as a malformed value does, and
      // not with that of a failed run.
      EXPECT_EQ(conflict.ExitStatus(), kExitBadInput);
      EXPECT_EQ(conflict.Message(), c.conflict);
    }
  }
}

}  // namespace
}  // namespace study
