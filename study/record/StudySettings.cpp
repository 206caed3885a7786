#include "record/StudySettings.h"

#include <algorithm>
#include <cstring>

#include "record/Generality.h"
#include "record/TextFields.h"

namespace study {

namespace {

// The longest test list a scoring may draw: generality is measured up to it.
constexpr int kMaxTestListLength = kMaxGeneralityLength;

// A setting's value that leaves the settings of narrower uses unused.
struct Exclusion {
  const char* row;
  int value;
  SettingUse from;  // the widest use left unused: this and every narrower one
};

const Exclusion kExclusions[] = {
    {"search", static_cast<int>(SearchMethod::kRandom), SettingUse::kBreeding},
    {"selection", static_cast<int>(Selection::kLexicase), SettingUse::kTournament},
};

enum class Form { kTables, kPage };

std::string Phrase(const SettingRow& row, int value, Form form) {
  const char* off = form == Form::kTables ? row.off : row.off_page;
  if (value == 0 && off != nullptr) {
    return std::string(row.phrase) + " " + off;
  }
  return std::string(row.phrase) + " " + SettingText(row, value) +
         (form == Form::kPage ? row.page_unit : "");
}

const SettingRow& RowNamed(const char* name) {
  const std::vector<SettingRow>& rows = SettingRows();
  return *std::find_if(rows.begin(), rows.end(),
                       [name](const SettingRow& row) { return std::strcmp(row.name, name) == 0; });
}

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

const std::vector<SettingRow>& SettingRows() {
  using S = SearchSettings;
  using U = SettingUse;
  static const std::vector<SettingRow> kRows = {
      {"population",
       Of<&S::population>(),
       U::kAlways,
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
       Of<&S::generations>(),
       U::kAlways,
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
       Of<&StudySettings::generality>(),
       U::kAlways,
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
       Of<&S::tournament>(),
       U::kTournament,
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
       Of<&S::mutation>(),
       U::kBreeding,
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
       Of<&S::tree_depth>(),
       U::kAlways,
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
       Of<&S::test_lists>(),
       U::kAlways,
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
       Of<&S::passes>(),
       U::kAlways,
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
       Of<&S::min_length>(),
       U::kAlways,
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
       Of<&S::max_length>(),
       U::kAlways,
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
       Of<&S::max_size>(),
       U::kBreeding,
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
       Of<&S::init>(),
       U::kAlways,
       0,
       1,
       "init",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"grow", "ramped"}},
      {"pick",
       Of<&S::pick>(),
       U::kBreeding,
       0,
       1,
       "pick",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"walk", "uniform"}},
      {"search",
       Of<&S::search>(),
       U::kAlways,
       0,
       1,
       "search",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"gp", "random"}},
      {"crossover",
       Of<&S::crossover>(),
       U::kBreeding,
       0,
       100,
       "crossover",
       false,
       nullptr,
       nullptr,
       " in 100",
       nullptr,
       {}},
      {"elitism",
       Of<&S::elitism>(),
       U::kBreeding,
       0,
       kMaxRunSize - 1,
       "elitism",
       false,
       nullptr,
       nullptr,
       " programs",
       nullptr,
       {}},
      {"selection",
       Of<&S::selection>(),
       U::kBreeding,
       0,
       1,
       "selection",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"tournament", "lexicase"}},
      {"parsimony",
       Of<&S::parsimony>(),
       U::kTournament,
       0,
       1,
       "parsimony",
       false,
       nullptr,
       nullptr,
       "",
       nullptr,
       {"none", "lexicographic"}},
  };
  return kRows;
}

int SettingValue(const SettingRow& row, const StudySettings& settings) {
  return row.field.get(settings);
}

void SetSetting(const SettingRow& row, int value, StudySettings* settings) {
  row.field.set(settings, value);
}

int DefaultSetting(const SettingRow& row) { return SettingValue(row, StudySettings()); }

std::string SettingText(const SettingRow& row, int value) {
  if (!row.words.empty()) {
    return row.words[static_cast<std::size_t>(value)];
  }
  return value == row.low && row.none != nullptr ? row.none : std::to_string(value);
}

std::optional<int> SettingWord(const SettingRow& row, const std::string& text) {
  if (row.none != nullptr && text == row.none) {
    return row.low;
  }
  for (std::size_t i = 0; i < row.words.size(); ++i) {
    if (text == row.words[i]) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

bool ReadSetting(const SettingRow& row, const std::string& text, int* value) {
  if (const std::optional<int> word = SettingWord(row, text)) {
    *value = *word;
    return true;
  }
  long long number = 0;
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
  if (settings.min_length > settings.max_length) {
    return Phrase(RowNamed("min_length"), settings.min_length, Form::kTables) + " is longer than " +
           Phrase(RowNamed("max_length"), settings.max_length, Form::kTables);
  }
  if (settings.elitism >= settings.population) {
    return Phrase(RowNamed("elitism"), settings.elitism, Form::kTables) + " is not below " +
           Phrase(RowNamed("population"), settings.population, Form::kTables);
  }
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, settings);
    const SettingRow* by = UnusedUnder(row, settings);
    if (by != nullptr && value != DefaultSetting(row)) {
      return Phrase(*by, SettingValue(*by, settings), Form::kTables) + " does not go with " +
             Phrase(row, value, Form::kTables);
    }
  }
  return std::nullopt;
}

const SettingRow* UnusedUnder(const SettingRow& row, const StudySettings& settings) {
  for (const Exclusion& exclusion : kExclusions) {
    const SettingRow& by = RowNamed(exclusion.row);
    if (row.use >= exclusion.from && SettingValue(by, settings) == exclusion.value) {
      return &by;
    }
  }
  return nullptr;
}

bool CanLeaveUnused(const SettingRow& by, const SettingRow& row) {
  return std::any_of(std::begin(kExclusions), std::end(kExclusions),
                     [&](const Exclusion& exclusion) {
                       return std::strcmp(exclusion.row, by.name) == 0 && row.use >= exclusion.from;
                     });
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
  const StudySettings study(settings);
  std::string text;
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, study);
    if (row.field.engine && (row.phrased_always || value != DefaultSetting(row))) {
      text += (text.empty() ? "" : ", ") + Phrase(row, value, Form::kTables);
    }
  }
  return text;
}

std::string DifferencesText(const StudySettings& settings, const StudySettings& from) {
  std::string text;
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, settings);
    if (value != SettingValue(row, from)) {
      text += (text.empty() ? "" : ", ") + Phrase(row, value, Form::kTables);
    }
  }
  return text;
}

}  // namespace study
