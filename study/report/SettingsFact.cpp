/*
 * Builds one comma-separated sentence from the rows PhrasedRows selects, in the order it gives
 * them. Each row goes through PagePhrase, which looks it up in a fixed table of page wordings and
 * falls back to SettingPhrase when the table has no entry.
 */
#include "report/SettingsFact.h"

#include <vector>

namespace study {

namespace {

// How the page words a setting beside its row's phrase: its value 0, and
// the unit after any other value.
struct PageWording {
  const SettingRow* row;
  const char* off;  // in place of "0", or null
  const char* unit;
};

template <class Owner, class Field>
PageWording Worded(Field Owner::*field, const char* off, const char* unit) {
  return {&RowOf(field), off, unit};
}

const std::vector<PageWording>& PageWordings() {
  using S = SearchSettings;
  // Built once, on the first call, and shared by later ones.
  static const std::vector<PageWording> kWordings = {
      Worded(&StudySettings::generality, "not measured", " test lists per length"),
      Worded(&S::tournament, nullptr, " draws"),
      Worded(&S::mutation, nullptr, " in 100"),
      Worded(&S::test_lists, nullptr, " per scoring"),
      Worded(&S::passes, nullptr, " per list"),
      Worded(&S::max_size, nullptr, " nodes"),
      Worded(&S::crossover, nullptr, " in 100"),
      Worded(&S::elitism, nullptr, " programs"),
  };
  return kWordings;
}

std::string PagePhrase(const SettingRow& row, const StudySettings& settings) {
  const std::string text = row.Text(settings);
  for (const PageWording& wording : PageWordings()) {
    // Rows are matched by address, not by name, so RowOf and PhrasedRows must hand out the same
    // row objects.
    if (wording.row != &row) {
      continue;
    }
    // With a null `off` a zero keeps its number and unit, so a crossover of 0 ends in "0 in 100".
    if (wording.off != nullptr && text == "0") {
      return std::string(row.PhraseText()) + " " + wording.off;
    }
    return std::string(row.PhraseText()) + " " + text + wording.unit;
  }
  return SettingPhrase(row, settings);
}

}  // namespace

std::string SettingsFact(const StudySettings& settings) {
  std::string text;
  for (const SettingRow* row : PhrasedRows(settings)) {
    text += (text.empty() ? "" : ", ") + PagePhrase(*row, settings);
  }
  return text;
}

}  // namespace study
