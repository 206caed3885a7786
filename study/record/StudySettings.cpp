#include "record/StudySettings.h"

#include "record/Generality.h"

namespace study {

namespace {

// The longest test list a scoring may draw: generality is measured up to it.
constexpr int kMaxTestListLength = kMaxGeneralityLength;

enum class Form { kTables, kPage };

std::string Phrase(const SettingRow& row, int value, Form form) {
  const char* off = form == Form::kTables ? row.off : row.off_page;
  if (value == 0 && off != nullptr) {
    return std::string(row.phrase) + " " + off;
  }
  return std::string(row.phrase) + " " + std::to_string(value) +
         (form == Form::kPage ? row.page_unit : "");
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
  static const std::vector<SettingRow> kRows = {
      {"population", &S::population, nullptr, 1, kMaxRunSize, "population", true, nullptr, nullptr,
       ""},
      {"generations", &S::generations, nullptr, 1, kMaxRunSize, "generations", true, nullptr,
       nullptr, ""},
      {"generality", nullptr, &StudySettings::generality, 0, kMaxGeneralityLists, "generality",
       true, "off", "not measured", " test lists per length"},
      {"tournament", &S::tournament, nullptr, 1, 100000, "tournament", false, nullptr, nullptr,
       " draws"},
      {"mutation", &S::mutation, nullptr, 0, 100, "mutation", false, nullptr, nullptr, " in 100"},
      {"tree_depth", &S::tree_depth, nullptr, 1, 8, "tree depth", false, nullptr, nullptr, ""},
      {"test_lists", &S::test_lists, nullptr, 1, 1000, "test lists", false, nullptr, nullptr,
       " per scoring"},
      {"passes", &S::passes, nullptr, 1, 100000, "passes", false, nullptr, nullptr, " per list"},
      {"min_length", &S::min_length, nullptr, 2, kMaxTestListLength, "shortest list", false,
       nullptr, nullptr, ""},
      {"max_length", &S::max_length, nullptr, 2, kMaxTestListLength, "longest list", false, nullptr,
       nullptr, ""},
  };
  return kRows;
}

int SettingValue(const SettingRow& row, const StudySettings& settings) {
  return row.search != nullptr ? settings.*row.search : settings.*row.own;
}

void SetSetting(const SettingRow& row, int value, StudySettings* settings) {
  (row.search != nullptr ? settings->*row.search : settings->*row.own) = value;
}

int DefaultSetting(const SettingRow& row) { return SettingValue(row, StudySettings()); }

std::optional<SettingDifference> FirstDifference(const StudySettings& these,
                                                 const StudySettings& those) {
  for (const SettingRow& row : SettingRows()) {
    const int value = SettingValue(row, these);
    const int expected = SettingValue(row, those);
    if (value != expected) {
      return SettingDifference{row.name, value, expected};
    }
  }
  return std::nullopt;
}

std::string SettingsText(const StudySettings& settings) { return Phrases(settings, Form::kTables); }

std::string SettingsFact(const StudySettings& settings) { return Phrases(settings, Form::kPage); }

}  // namespace study
