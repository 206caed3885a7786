#ifndef QUORVANE_STUDY_RECORD_STUDYSETTINGS_H_
#define QUORVANE_STUDY_RECORD_STUDYSETTINGS_H_

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "SearchSettings.h"

namespace study {

// The most programs per generation, and the most generations, of a run.
constexpr int kMaxRunSize = 100000;

// The settings a study's records are made with: the engine's, under the
// names the engine gives them, and the study's own. They are all the
// summary needs besides the records themselves, and what the records of two
// studies must share to be merged. A plain value; each value is checked
// against its row of SettingRows() before anything uses it.
// Built only by name, never from a list of values, so that a setting added
// to either record cannot take another's value unnoticed.
struct StudySettings : SearchSettings {
  StudySettings() = default;
  explicit StudySettings(const SearchSettings& search) : SearchSettings(search) {}

  int generality = 1000;  // test lists per length; 0: generality not measured
  bool simplify = false;  // whether each run's final best program is simplified

  const SearchSettings& Search() const { return *this; }
};

// Where a setting is used, and so which other settings leave it unused.
enum class SettingUse {
  kAlways,
  kBreeding,    // only in breeding, which random search does without
  kTournament,  // only in a tournament, which lexicase selection does without
};

// Where a setting is stored: in the engine's settings or the study's own,
// read and written as a number whatever its type.
struct SettingField {
  bool engine;  // one of SearchSettings
  int (*get)(const StudySettings& settings);
  void (*set)(StudySettings* settings, int value);
};

// One setting: how it is named, stored, bounded, written and phrased. Every
// setting a study compares, prints, writes and reads is one row of
// SettingRows(), so a new setting is a new row and its use in the engine.
// A setting is a number, a number that `low` stands for by a word ("none"),
// or one of a few words, stored as the word's place in `words`.
struct SettingRow {
  const char* name;    // the per-run file's column: "population"
  SettingField field;  // SettingField Of<&SearchSettings::population>()
  SettingUse use;
  int low;   // the smallest value accepted
  int high;  // the largest value accepted
  // How the tables and the page name it: "tree depth 4". A setting phrased
  // always is named even at its default; the others only when they differ
  // from it, so the texts of a study at the defaults stay as they were.
  const char* phrase;
  bool phrased_always;
  const char* off;        // the tables' phrase of 0, or null: "off"
  const char* off_page;   // the page's phrase of 0, or null: "not measured"
  const char* page_unit;  // after the value on the page: " test lists per length"
  // The word of `low` ("none"), which the numbers then start above; or null.
  const char* none;
  // The words of the values `low` = 0 to `high`, in order: {"grow", "ramped"};
  // empty for a number.
  std::vector<const char*> words;
};

// The field a member of SearchSettings or StudySettings is: Of<&S::pick>().
template <auto Member>
SettingField Of() {
  using Value = std::remove_reference_t<decltype(std::declval<StudySettings&>().*Member)>;
  constexpr bool kEngine = std::is_invocable_v<decltype(Member), const SearchSettings&>;
  return {
      kEngine, [](const StudySettings& settings) { return static_cast<int>(settings.*Member); },
      [](StudySettings* settings, int value) { settings->*Member = static_cast<Value>(value); }};
}

// The rows, in the order the settings are compared, phrased and written.
const std::vector<SettingRow>& SettingRows();

int SettingValue(const SettingRow& row, const StudySettings& settings);
void SetSetting(const SettingRow& row, int value, StudySettings* settings);
// The value of `row` in default-built settings.
int DefaultSetting(const SettingRow& row);

// The value as the per-run file, the command line and the phrases write it:
// its word, or the number.
std::string SettingText(const SettingRow& row, int value);
// The value of one of the row's words, or none for any other text.
std::optional<int> SettingWord(const SettingRow& row, const std::string& text);
// Reads a value as SettingText writes it, refusing any outside the row.
bool ReadSetting(const SettingRow& row, const std::string& text, int* value);
// The smallest number the row accepts written as a number.
int SmallestNumber(const SettingRow& row);
// What the row accepts, as a refusal quotes it: "a whole number from 1 to
// 8", "a whole number from 1 to 1000000 or none", "grow or ramped".
std::string SettingValues(const SettingRow& row);

// The first rule between settings that `settings` breaks, as one phrase:
// "shortest list 9 is longer than longest list 5", "elitism 600 is not
// below population 600", or "search random does not go with tournament 7"
// (a setting that another leaves unused keeps its default). Options,
// per-run files and checkpoints alike are refused by it.
std::optional<std::string> SettingsConflict(const StudySettings& settings);
// The row of the setting whose value in `settings` leaves `row` unused
// (search random for a setting of breeding, selection lexicase for one of
// the tournament), or null.
const SettingRow* UnusedUnder(const SettingRow& row, const StudySettings& settings);
// Whether some value of `by` leaves `row` unused.
bool CanLeaveUnused(const SettingRow& by, const SettingRow& row);

// The first setting, in the order of the rows, in which two studies differ.
struct SettingDifference {
  const SettingRow* row;
  const char* name;  // the row's name
  int value;         // the setting in `these`
  int expected;      // the setting in `those`
};
std::optional<SettingDifference> FirstDifference(const StudySettings& these,
                                                 const StudySettings& those);

// The settings as the tables name them: "population 600, generations 20,
// generality 1000", or "generality off", then each other setting that is not
// at its default: ", tournament 7", ", init ramped".
std::string SettingsText(const StudySettings& settings);
// The same as the page states them: "population 600, generations 20,
// generality 1000 test lists per length", or "generality not measured".
std::string SettingsFact(const StudySettings& settings);
// The engine's settings alone as the tables name them: "population 600,
// generations 20", then ", tournament 7" and each other one not at its
// default.
std::string SearchText(const SearchSettings& settings);
// The settings in which `settings` differ from `from`, as the tables name
// them: "tournament 7, mutation 30"; empty when none does.
std::string DifferencesText(const StudySettings& settings, const StudySettings& from);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_STUDYSETTINGS_H_
