/*
 * Names, reads, compares and phrases a study's settings by walking one table of rows. Each row
 * points at the field it describes, and SettingValue and SetSetting reach the field through that
 * pointer, so the other functions need not know which struct holds it. The phrasing functions all
 * end in Phrase, which gets the value's text from SettingText. ReadSetting goes the other way,
 * from text to value, and checks one setting at a time, while SettingsConflict checks settings
 * against each other.
 */
#include "record/StudySettings.h"

#include <algorithm>
#include <cstring>

#include "record/Generality.h"
#include "record/TextFields.h"

namespace study {

namespace {

// The longest test list a scoring may draw: generality is measured up to it.
constexpr int kMaxTestListLength = kMaxGeneralityLength;

// The rows whose settings only breeding uses.
const char* const kBreedingRows[] = {"tournament", "mutation", "max_size", "pick"};

// Which wording a phrase takes: the tables' short one, or the page's, which adds units and may
// word a zero differently.
enum class Form { kTables, kPage };

// A zero with its own wording replaces the number and takes no unit: generality 0 gives
// "generality off" in the tables and "generality not measured" on the page. The value 1000 gives
// "generality 1000", and on the page " test lists per length" after it.
std::string Phrase(const SettingRow& row, int value, Form form) {
  const char* off = form == Form::kTables ? row.off : row.off_page;
  if (value == 0 && off != nullptr) {
    return std::string(row.phrase) + " " + off;
  }
  return std::string(row.phrase) + " " + SettingText(row, value) +
         (form == Form::kPage ? row.page_unit : "");
}

// REQUIRES: `name` is the name of a row, since the search result is dereferenced without a test
// for the end. strcmp compares the characters, where == on two char pointers would compare
// addresses.
const SettingRow& RowNamed(const char* name) {
  const std::vector<SettingRow>& rows = SettingRows();
  return *std::find_if(rows.begin(), rows.end(),
                       [name](const SettingRow& row) { return std::strcmp(row.name, name) == 0; });
}

// Joins the phrases in row order, skipping a setting at its default unless its row is phrased
// always.
std::string Phrases(const StudySettings& settings, Form form) {
  std::string text;
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, settings);
    if (row.phrased_always || value != DefaultSetting(row)) {
      text += (text.empty() ? "" : ", ") + Phrase(row, value, form);
    }
  }
  return text;
}

}  // namespace

// The order of the rows is the order of the phrases and decides which difference is reported
// first. The initialisers are positional, so a new member of SettingRow must be placed alike in
// every row. In each row exactly one of the two field pointers is set. The `simplify` flag has no
// row, so nothing that walks the rows sees it.
const std::vector<SettingRow>& SettingRows() {
  using S = SearchSettings;
  // Built once, on the first call, and never changed, so references and pointers to rows, such as
  // the one in SettingDifference, stay valid.
  static const std::vector<SettingRow> kRows = {
      {"population",
       &S::population,
       nullptr,
       1,
       kMaxRunSize,
       "population",
       true,
       nullptr,
       nullptr,
       "",
       nullptr,
       {}},
      {"generations",
       &S::generations,
       nullptr,
       1,
       kMaxRunSize,
       "generations",
       true,
       nullptr,
       nullptr,
       "",
       nullptr,
       {}},
      {"generality",
       nullptr,
       &StudySettings::generality,
       0,
       kMaxGeneralityLists,
       "generality",
       true,
       "off",
       "not measured",
       " test lists per length",
       nullptr,
       {}},
      {"tournament",
       &S::tournament,
       nullptr,
       1,
       100000,
       "tournament",
       false,
       nullptr,
       nullptr,
       " draws",
       nullptr,
       {}},
      {"mutation",
       &S::mutation,
       nullptr,
       0,
       100,
       "mutation",
       false,
       nullptr,
       nullptr,
       " in 100",
       nullptr,
       {}},
      {"tree_depth",
       &S::tree_depth,
       nullptr,
       1,
       8,
       "tree depth",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {}},
      {"test_lists",
       &S::test_lists,
       nullptr,
       1,
       1000,
       "test lists",
       false,
       nullptr,
       nullptr,
       " per scoring",
       nullptr,
       {}},
      {"passes",
       &S::passes,
       nullptr,
       1,
       100000,
       "passes",
       false,
       nullptr,
       nullptr,
       " per list",
       nullptr,
       {}},
      {"min_length",
       &S::min_length,
       nullptr,
       2,
       kMaxTestListLength,
       "shortest list",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {}},
      {"max_length",
       &S::max_length,
       nullptr,
       2,
       kMaxTestListLength,
       "longest list",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {}},
      {"max_size",
       &S::max_size,
       nullptr,
       0,
       1000000,
       "max size",
       false,
       nullptr,
       nullptr,
       " nodes",
       "none",
       {}},
      {"init",
       &S::init,
       nullptr,
       kInitGrow,
       kInitRamped,
       "init",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"grow", "ramped"}},
      {"pick",
       &S::pick,
       nullptr,
       kPickWalk,
       kPickUniform,
       "pick",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"walk", "uniform"}},
      {"search",
       &S::search,
       nullptr,
       kSearchGp,
       kSearchRandom,
       "search",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"gp", "random"}},
  };
  return kRows;
}

int SettingValue(const SettingRow& row, const StudySettings& settings) {
  return row.search != nullptr ? settings.*row.search : settings.*row.own;
}

void SetSetting(const SettingRow& row, int value, StudySettings* settings) {
  (row.search != nullptr ? settings->*row.search : settings->*row.own) = value;
}

// Defaults come from the member initialisers of the settings structs, not from the table, so
// changing one there also changes which settings get phrased.
int DefaultSetting(const SettingRow& row) { return SettingValue(row, StudySettings()); }

std::string SettingText(const SettingRow& row, int value) {
  if (!row.words.empty()) {
    // The value is used as an index unchecked, so it must already lie within the row's range.
    return row.words[static_cast<std::size_t>(value)];
  }
  // For max_size, 0 gives "none" and 500 gives "500". Generality has no such word, so its 0 is
  // written "0" here and becomes "off" only in Phrase.
  return value == row.low && row.none != nullptr ? row.none : std::to_string(value);
}

std::optional<int> SettingWord(const SettingRow& row, const std::string& text) {
  if (row.none != nullptr && text == row.none) {
    return row.low;
  }
  // The index is the value itself, which holds because rows with words start at 0: "ramped" reads
  // as 1.
  for (std::size_t i = 0; i < row.words.size(); ++i) {
    if (text == row.words[i]) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// Words are tried before numbers. On refusal `*value` keeps what it held, because the number is
// parsed into a local first.
bool ReadSetting(const SettingRow& row, const std::string& text, int* value) {
  if (const std::optional<int> word = SettingWord(row, text)) {
    *value = *word;
    return true;
  }
  // Wider than int, so a number too large for int still reaches the range test instead of being
  // cut down.
  long long number = 0;
  // A row of words takes no digits, so "1" is refused for init. For max_size "0" is refused too,
  // as the numbers start at 1 and 0 is written "none".
  if (!row.words.empty() || !ParseDecimal(text, &number) || number < SmallestNumber(row) ||
      number > row.high) {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

int SmallestNumber(const SettingRow& row) { return row.none != nullptr ? row.low + 1 : row.low; }

std::string SettingValues(const SettingRow& row) {
  if (!row.words.empty()) {
    std::string values;
    for (std::size_t i = 0; i < row.words.size(); ++i) {
      // No separator before the first word, " or " before the last and a comma between others: two
      // words give "grow or ramped", three would give "a, b or c".
      values += (i == 0                      ? ""
                 : i + 1 == row.words.size() ? " or "
                                             : ", ") +
                std::string(row.words[i]);
    }
    return values;
  }
  return "a whole number from " + std::to_string(SmallestNumber(row)) + " to " +
         std::to_string(row.high) + (row.none != nullptr ? std::string(" or ") + row.none : "");
}

std::optional<std::string> SettingsConflict(const StudySettings& settings) {
  // Checked for every kind of search; equal lengths are allowed.
  if (settings.min_length > settings.max_length) {
    return Phrase(RowNamed("min_length"), settings.min_length, Form::kTables) + " is longer than " +
           Phrase(RowNamed("max_length"), settings.max_length, Form::kTables);
  }
  if (settings.search != kSearchRandom) {
    return std::nullopt;
  }
  // Only the first offending row is named: with tournament 7 and mutation 30 both set, the phrase
  // mentions the tournament alone.
  for (const char* name : kBreedingRows) {
    const SettingRow& row = RowNamed(name);
    const int value = SettingValue(row, settings);
    if (value != DefaultSetting(row)) {
      return Phrase(RowNamed("search"), settings.search, Form::kTables) + " does not go with " +
             Phrase(row, value, Form::kTables);
    }
  }
  return std::nullopt;
}

bool OnlyBreedingUses(const std::string& name) {
  return std::any_of(std::begin(kBreedingRows), std::end(kBreedingRows),
                     [&name](const char* row) { return name == row; });
}

std::optional<SettingDifference> FirstDifference(const StudySettings& these,
                                                 const StudySettings& those) {
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, these);
    const int expected = SettingValue(row, those);
    if (value != expected) {
      return SettingDifference{&row, row.name, value, expected};
    }
  }
  return std::nullopt;
}

std::string SettingsText(const StudySettings& settings) { return Phrases(settings, Form::kTables); }

std::string SettingsFact(const StudySettings& settings) { return Phrases(settings, Form::kPage); }

std::string SearchText(const SearchSettings& settings) {
  // Wrapped in a StudySettings because SettingValue takes one. The study's own fields then hold
  // defaults, and the test for a null `search` below keeps generality out although its row is
  // phrased always.
  const StudySettings study(settings);
  std::string text;
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, study);
    if (row.search != nullptr && (row.phrased_always || value != DefaultSetting(row))) {
      text += (text.empty() ? "" : ", ") + Phrase(row, value, Form::kTables);
    }
  }
  return text;
}

std::string DifferencesText(const StudySettings& settings, const StudySettings& from) {
  std::string text;
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, settings);
    // Compared with `from` rather than the defaults, and `phrased_always` plays no part: equal
    // populations go unmentioned, and a setting back at its default is named if `from` differs.
    if (value != SettingValue(row, from)) {
      text += (text.empty() ? "" : ", ") + Phrase(row, value, Form::kTables);
    }
  }
  return text;
}

}  // namespace study
