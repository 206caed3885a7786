#ifndef QUORVANE_STUDY_RECORD_STUDYSETTINGS_H_
#define QUORVANE_STUDY_RECORD_STUDYSETTINGS_H_

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "SearchSettings.h"
#include "posix/Status.h"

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

// The kinds of value a setting holds. Each knows its value's text, as the
// per-run file, the command line and the phrases write it; its reader,
// which takes exactly the texts it writes and refuses any other; and what
// it accepts, as a refusal quotes it.

// A whole number from `low` to `high`. With `none`, that word stands for
// `low` and the numbers written start above it.
struct NumberType {
  using Value = int;
  int low = 0;
  int high = 0;
  const char* none = nullptr;

  std::string Text(int value) const;
  std::optional<int> Read(const std::string& text) const;
  // "a whole number from 1 to 8", "a whole number from 1 to 1000000 or none".
  std::string Accepts() const;
  // The smallest and largest numbers written.
  std::pair<long long, long long> Bounds() const;
};

// One of a few words, which name the values of `Enum` from 0 in order.
template <class Enum>
struct WordType {
  using Value = Enum;
  std::vector<const char*> words;

  std::string Text(Enum value) const { return words[static_cast<std::size_t>(value)]; }
  std::optional<Enum> Read(const std::string& text) const {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (text == words[i]) {
        return static_cast<Enum>(i);
      }
    }
    return std::nullopt;
  }
  // "grow or ramped".
  std::string Accepts() const {
    std::string accepts;
    for (std::size_t i = 0; i < words.size(); ++i) {
      accepts += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
    }
    return accepts;
  }
};

// A set of node kinds: "all", or kind names joined by "+" in any order,
// none twice, written in the kinds' order ("IAE+MR+SR").
struct KindSetType {
  using Value = KindSet;

  std::string Text(KindSet kinds) const;
  std::optional<KindSet> Read(const std::string& text) const;
  std::string Accepts() const;
};

// One setting: its field, its value's type, and everything made from them:
// the per-run file's column, the phrase of the tables, where it is used,
// and its option (the option's name, value and help; where it goes in the
// usage is the option table's). Built by naming each part, so that no two
// strings can swap unnoticed:
//   SettingRow(&SearchSettings::tree_depth, NumberType{1, 8})
//       .Column("tree_depth").Phrase("tree depth").Option("tree-depth", "D", "...")
// The field's type must be the value type's, or the row does not compile.
class SettingRow {
 public:
  template <class Owner, class Field, class Type>
  SettingRow(Field Owner::*field, Type type);

  // The per-run file's column, by which the row is named: "tree_depth".
  SettingRow Column(const char* name) &&;
  // How the tables name it: "tree depth 4". A setting phrased always is
  // named even at its default; the others only where they differ from it,
  // so the texts of a study at the defaults stay as they were.
  SettingRow Phrase(const char* phrase) &&;
  SettingRow PhrasedAlways() &&;
  // The tables' phrase of the value 0 in place of its number: "off".
  SettingRow Off(const char* off) &&;
  SettingRow UsedIn(SettingUse use) &&;
  // Its option: "tree-depth", its value in the usage ("D"), and its help,
  // lines split by '\n', where "{low}", "{high}" and "{default}" stand for
  // its range and its default. None for a setting that only a pair of
  // settings' option sets.
  SettingRow Option(const char* name, const char* value_name, const char* help) &&;

  const char* Name() const { return name_; }
  const char* PhraseText() const { return phrase_; }
  bool IsPhrasedAlways() const { return phrased_always_; }
  const char* OffText() const { return off_; }
  SettingUse Use() const { return use_; }
  const char* OptionName() const { return option_; }
  const char* ValueName() const { return value_name_; }
  const char* Help() const { return help_; }
  // Whether it is one of SearchSettings, and so the engine's.
  bool IsEngine() const { return engine_; }
  // Whether the row is that of `field`.
  template <class Owner, class Field>
  bool Is(Field Owner::*field) const {
    return address_ == AddressOf(field);
  }

  // The setting's value in `settings`, as its type writes it.
  std::string Text(const StudySettings& settings) const { return text_(settings); }
  std::string DefaultText() const { return Text(StudySettings()); }
  // Sets the setting in `*settings` to the value `text` writes; false, with
  // `*settings` unchanged, when the text is no value of the row's.
  bool Read(const std::string& text, StudySettings* settings) const {
    return read_(text, settings);
  }
  // What the row accepts, as a refusal quotes it.
  const std::string& Accepts() const { return accepts_; }
  // The smallest and largest numbers the row accepts, for a number.
  const std::optional<std::pair<long long, long long>>& Bounds() const { return bounds_; }
  bool Same(const StudySettings& these, const StudySettings& those) const {
    return same_(these, those);
  }

  // The place the field has in every StudySettings, which tells one field
  // from another whatever its type.
  template <class Owner, class Field>
  static const void* AddressOf(Field Owner::*field) {
    static_assert(std::is_base_of_v<Owner, StudySettings>, "a field of the settings");
    return &(Probe().*field);
  }

 private:
  static const StudySettings& Probe();

  const void* address_;
  bool engine_;
  std::function<std::string(const StudySettings&)> text_;
  std::function<bool(const std::string&, StudySettings*)> read_;
  std::function<bool(const StudySettings&, const StudySettings&)> same_;
  std::string accepts_;
  std::optional<std::pair<long long, long long>> bounds_;
  const char* name_ = "";
  const char* phrase_ = "";
  bool phrased_always_ = false;
  const char* off_ = nullptr;
  SettingUse use_ = SettingUse::kAlways;
  const char* option_ = nullptr;
  const char* value_name_ = nullptr;
  const char* help_ = nullptr;
};

namespace internal {
template <class Type>
std::optional<std::pair<long long, long long>> BoundsOf(const Type&) {
  return std::nullopt;
}
inline std::optional<std::pair<long long, long long>> BoundsOf(const NumberType& type) {
  return type.Bounds();
}
}  // namespace internal

template <class Owner, class Field, class Type>
SettingRow::SettingRow(Field Owner::*field, Type type)
    : address_(AddressOf(field)),
      engine_(std::is_same_v<Owner, SearchSettings>),
      accepts_(type.Accepts()),
      bounds_(internal::BoundsOf(type)) {
  static_assert(std::is_same_v<Field, typename Type::Value>, "the field holds the type's value");
  text_ = [field, type](const StudySettings& settings) { return type.Text(settings.*field); };
  read_ = [field, type](const std::string& text, StudySettings* settings) {
    const std::optional<Field> value = type.Read(text);
    if (value) {
      settings->*field = *value;
    }
    return value.has_value();
  };
  same_ = [field](const StudySettings& these, const StudySettings& those) {
    return these.*field == those.*field;
  };
}

// The rows, in the order the settings are compared, phrased and written.
const std::vector<SettingRow>& SettingRows();
// The row named `name`, or null.
const SettingRow* SettingNamed(const std::string& name);
// The row of `field`. REQUIRES: SettingRows() has one, as a test checks.
template <class Owner, class Field>
const SettingRow& RowOf(Field Owner::*field) {
  for (const SettingRow& row : SettingRows()) {
    if (row.Is(field)) {
      return row;
    }
  }
  return SettingRows().front();
}

// The row's phrase of its value in `settings`, as the tables write it:
// "tree depth 4", "generality off".
std::string SettingPhrase(const SettingRow& row, const StudySettings& settings);
// The rows the texts of `settings` name: those phrased always, and those
// not at their defaults, in the rows' order.
std::vector<const SettingRow*> PhrasedRows(const StudySettings& settings);

// Refuses, as bad input saying what is wrong in one phrase, the first fault the
// engine's CheckSettings finds, in the rows' phrases ("shortest list 9 is
// longer than longest list 5", "elitism 600 is not below population 600",
// "function set MR+SR has no inner kind"), then a setting that another
// leaves unused and that is not at its default ("search random does not go
// with tournament 7"). Options, setups, per-run files and checkpoints alike
// are refused by it.
Status CheckConflicts(const StudySettings& settings);
// The row of the setting whose value in `settings` leaves `row` unused
// (search random for a setting of breeding, selection lexicase for one of
// the tournament), or null.
const SettingRow* UnusedUnder(const SettingRow& row, const StudySettings& settings);
// Whether some value of `by` leaves `row` unused.
bool CanLeaveUnused(const SettingRow& by, const SettingRow& row);

// The first setting, in the order of the rows, in which two studies differ.
struct SettingDifference {
  const SettingRow* row;
  std::string value;     // the setting in `these`, as its row writes it
  std::string expected;  // the setting in `those`
};
std::optional<SettingDifference> FirstDifference(const StudySettings& these,
                                                 const StudySettings& those);

// The settings as the tables name them: "population 600, generations 20,
// generality 1000", or "generality off", then each other setting that is not
// at its default: ", tournament 7", ", init ramped".
std::string SettingsText(const StudySettings& settings);
// The engine's settings alone as the tables name them: "population 600,
// generations 20", then ", tournament 7" and each other one not at its
// default.
std::string SearchText(const SearchSettings& settings);
// The settings in which `settings` differ from `from`, as the tables name
// them: "tournament 7, mutation 30"; empty when none does.
std::string DifferencesText(const StudySettings& settings, const StudySettings& from);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_STUDYSETTINGS_H_
