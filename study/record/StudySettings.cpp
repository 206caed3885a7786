/*
 * Ties each settings field in a table of rows to the type that writes and reads its value, and to
 * its names, phrase and help, then uses that table to phrase, compare and check whole settings.
 * Each row wraps its type's conversions behind functions of one shape, so the loops here treat
 * numbers, words and kind sets alike. A second, smaller table tells which values leave other
 * settings without effect; it points into the first, so looking up an exclusion builds the rows if
 * they do not exist yet. CheckConflicts puts the two together, taking the engine's own faults
 * before the exclusions. The order of the rows decides the order of the phrases and which
 * difference or conflict is reported first.
 */
#include "record/StudySettings.h"

#include <algorithm>
#include <variant>

#include "record/Generality.h"
#include "record/TextFields.h"

namespace study {

namespace {

// The longest test list a scoring may draw: generality is measured up to it.
constexpr int kMaxTestListLength = kMaxGeneralityLength;

// Shared by the writer, the reader and the refusal text of a kind set, so that the three cannot
// drift apart.
const char kAllWord[] = "all";

// A setting's value that leaves the settings of narrower uses unused.
struct Exclusion {
  // Points at the element in SettingRows() itself, which lives until the program ends;
  // CanLeaveUnused compares this address, so a copy of the row would not do.
  const SettingRow* by;
  std::function<bool(const StudySettings&)> applies;
  SettingUse from;  // the widest use left unused: this and every narrower one
};

// `Field` is deduced from both the member and the value, so a value of another enum does not
// compile. The field needs a row of its own: RowOf falls back to the first row, and the exclusion
// would then be blamed on population.
template <class Owner, class Field>
Exclusion Excludes(Field Owner::*field, Field value, SettingUse from) {
  // The lambda keeps copies of the member pointer and the value, because it outlives this call
  // inside the static table.
  return {&RowOf(field), [field, value](const StudySettings& s) { return s.*field == value; },
          from};
}

// UnusedUnder takes the first entry that fits, so the order matters: with random search and
// lexicase selection both set, a tournament setting is blamed on the search. The random entry
// starts at kBreeding and thereby covers kTournament too, while the lexicase entry leaves the
// other breeding settings in use.
const std::vector<Exclusion>& Exclusions() {
  static const std::vector<Exclusion> kExclusions = {
      Excludes(&SearchSettings::search, SearchMethod::kRandom, SettingUse::kBreeding),
      Excludes(&SearchSettings::selection, Selection::kLexicase, SettingUse::kTournament),
  };
  return kExclusions;
}

// Joins the phrases with commas, testing for empty text rather than for the first row, since
// `engine_only` may skip rows anywhere in the list.
std::string Phrases(const StudySettings& settings, bool engine_only) {
  std::string text;
  for (const SettingRow* row : PhrasedRows(settings)) {
    if (!engine_only || row->IsEngine()) {
      text += (text.empty() ? "" : ", ") + SettingPhrase(*row, settings);
    }
  }
  return text;
}

// The engine names a field by a variant of member pointers, and visiting it picks the RowOf for
// the member's type. The written return type matters: a deduced one would copy the row, and the
// reference returned would outlive that copy.
const SettingRow& RowOfField(const SearchField& field) {
  return std::visit([](auto member) -> const SettingRow& { return RowOf(member); }, field);
}

// The engine's fault in the rows' phrases.
std::string FaultPhrase(const StudySettings& settings, const SettingsFault& fault) {
  using Rule = SettingsFault::Rule;
  std::string first = SettingPhrase(RowOfField(fault.first), settings);
  // Worked out for every rule, though only kLongerThan, kNotBelow and kScoreTooLarge put it in
  // their text.
  const std::string second = SettingPhrase(RowOfField(fault.second), settings);
  // Has no default case, so that a compiler which warns of unhandled enumerators points out a rule
  // added without a phrase. A value that matches no case falls through to the bare phrase of the
  // first setting.
  switch (fault.rule) {
    case Rule::kTooSmall:
      return first + " is below " + std::to_string(fault.bound);
    case Rule::kTooLarge:
      return first + " is above " + std::to_string(fault.bound);
    case Rule::kLongerThan:
      return first + " is longer than " + second;
    case Rule::kNotBelow:
      return first + " is not below " + second;
    case Rule::kNoInnerKind:
      return first + " has no inner kind";
    case Rule::kNoLeafKind:
      return first + " has no leaf kind";
    case Rule::kScoreTooLarge:
      return first + " with " + second + " may score " + std::to_string(fault.bound) +
             " or more, which a tournament ignores";
  }
  return first;
}

}  // namespace

// For {0, 1000000, "none"}, 0 is written as "none" and 7 as "7". The range is not checked: a value
// outside it is still written as its number.
std::string NumberType::Text(int value) const {
  return value == low && none != nullptr ? none : std::to_string(value);
}

// Undoes Text. With a `none` word the number `low` itself is refused, so for {0, 1000000, "none"}
// the text "none" gives 0 but "0" gives nothing, and each value keeps a single spelling.
std::optional<int> NumberType::Read(const std::string& text) const {
  if (none != nullptr && text == none) {
    return low;
  }
  // Wider than the result, so that a text such as 3000000000 is compared with `high` as it stands
  // and refused, where an int could not hold it.
  long long number = 0;
  if (!ParseDecimal(text, &number) || number < Bounds().first || number > high) {
    return std::nullopt;
  }
  // The cast loses nothing, as the number now lies between two bounds that are ints.
  return static_cast<int>(number);
}

std::string NumberType::Accepts() const {
  return "a whole number from " + std::to_string(Bounds().first) + " to " + std::to_string(high) +
         (none != nullptr ? std::string(" or ") + none : "");
}

// Read and Accepts both take their lower end from here, so a refusal quotes the range that is
// really applied. {1, 8} gives 1 to 8, and {0, 1000000, "none"} gives 1 to 1000000.
std::pair<long long, long long> NumberType::Bounds() const {
  return {none != nullptr ? low + 1 : low, high};
}

// Follows the order of kAllKinds and not the order in which the kinds were given, so equal sets
// have equal texts. An empty set gives an empty text.
std::string KindSetType::Text(KindSet kinds) const {
  if (kinds == KindSet::All()) {
    return kAllWord;
  }
  std::string text;
  for (const Nodes kind : kAllKinds) {
    if (kinds.Has(kind)) {
      text += (text.empty() ? "" : "+") + std::string(KindName(kind));
    }
  }
  return text;
}

// Checks the names only. A set such as MR+SR, with no inner kind, is read without complaint and is
// refused later, when CheckConflicts asks the engine.
std::optional<KindSet> KindSetType::Read(const std::string& text) const {
  if (text == kAllWord) {
    return KindSet::All();
  }
  KindSet kinds;
  for (const std::string& name : Split(text, '+')) {
    Nodes kind = IBR;
    // KindNamed has to come first, because `kind` holds just a placeholder until a name is found.
    // The second test refuses a repeat: in "IAE+MR+MR" the last name is already in the set.
    if (!KindNamed(name, &kind) || kinds.Has(kind)) {
      return std::nullopt;
    }
    kinds = kinds.With(kind);
  }
  return kinds;
}

std::string KindSetType::Accepts() const {
  std::string names;
  for (const Nodes kind : kAllKinds) {
    names += (names.empty() ? "" : ", ") + std::string(KindName(kind));
  }
  return std::string(kAllWord) + " or kind names joined by +, each once, of " + names;
}

// Each of these setters works on a temporary row and moves it on to the next call in the chain;
// without the move, `*this` would be copied at each step. The pointers are stored and the
// characters are not copied, so the strings must outlive the row, as literals do.
SettingRow SettingRow::Column(const char* name) && {
  name_ = name;
  return std::move(*this);
}

SettingRow SettingRow::Phrase(const char* phrase) && {
  phrase_ = phrase;
  return std::move(*this);
}

SettingRow SettingRow::PhrasedAlways() && {
  phrased_always_ = true;
  return std::move(*this);
}

// Takes effect in SettingPhrase, which looks for the written text "0"; Text and the option's
// values are unchanged by it.
SettingRow SettingRow::Off(const char* off) && {
  off_ = off;
  return std::move(*this);
}

SettingRow SettingRow::UsedIn(SettingUse use) && {
  use_ = use;
  return std::move(*this);
}

SettingRow SettingRow::Option(const char* name, const char* value_name, const char* help) && {
  option_ = name;
  value_name_ = value_name;
  help_ = help;
  return std::move(*this);
}

// AddressOf identifies a field by its address inside this one object, so it must be the same
// object on each call. Being local to the function, it also exists before the first row's
// constructor asks for it.
const StudySettings& SettingRow::Probe() {
  static const StudySettings kProbe;
  return kProbe;
}

const std::vector<SettingRow>& SettingRows() {
  using S = SearchSettings;
  using U = SettingUse;
  // Built once and not changed afterwards, which keeps pointers to its rows valid. The words of a
  // WordType must stand in the order of the enum's values, since the index is the value. Bounds
  // here are fixed numbers: elitism may reach kMaxRunSize - 1, 99999, and its relation to the
  // population is left to CheckConflicts. A row without Option, such as min_length, keeps a null
  // option name.
  static const std::vector<SettingRow> kRows = {
      SettingRow(&S::population, NumberType{1, kMaxRunSize})
          .Column("population")
          .Phrase("population")
          .PhrasedAlways()
          .Option("population", "P",
                  "programs per generation, {low} to {high} (default {default})"),
      SettingRow(&S::generations, NumberType{1, kMaxRunSize})
          .Column("generations")
          .Phrase("generations")
          .PhrasedAlways()
          .Option("generations", "G",
                  "generations bred after the first, {low} to {high}\n(default {default})"),
      SettingRow(&StudySettings::generality, NumberType{0, kMaxGeneralityLists})
          .Column("generality")
          .Phrase("generality")
          .PhrasedAlways()
          .Off("off")
          .Option("generality", "N",
                  "test lists of each length {generality_lengths} that every\n"
                  "generation's best program is measured on: all the\n"
                  "permutations when there are at most N, else N drawn\n"
                  "from a fixed sample; {low} to {high} (9!), 0 for none\n"
                  "(default {default})"),
      SettingRow(&S::tournament, NumberType{1, 100000})
          .Column("tournament")
          .Phrase("tournament")
          .UsedIn(U::kTournament)
          .Option("tournament", "N",
                  "programs drawn for one tournament, {low} to {high}\n(default {default})"),
      SettingRow(&S::mutation, NumberType{0, 100})
          .Column("mutation")
          .Phrase("mutation")
          .UsedIn(U::kBreeding)
          .Option("mutation", "P",
                  "chance in 100 that a child is mutated, {low} to {high}\n(default {default})"),
      SettingRow(&S::tree_depth, NumberType{1, 8})
          .Column("tree_depth")
          .Phrase("tree depth")
          .Option("tree-depth", "D",
                  "the depth limit of generated trees and subtrees, {low} to\n"
                  "{high} (default {default})"),
      SettingRow(&S::test_lists, NumberType{1, 1000})
          .Column("test_lists")
          .Phrase("test lists")
          .Option("test-lists", "K",
                  "test lists of one scoring, {low} to {high} (default {default})"),
      SettingRow(&S::passes, NumberType{1, 100000})
          .Column("passes")
          .Phrase("passes")
          .Option(
              "passes", "N",
              "passes a program runs over each test list, {low} to\n{high} (default {default})"),
      SettingRow(&S::min_length, NumberType{2, kMaxTestListLength})
          .Column("min_length")
          .Phrase("shortest list"),
      SettingRow(&S::max_length, NumberType{2, kMaxTestListLength})
          .Column("max_length")
          .Phrase("longest list"),
      SettingRow(&S::max_size, NumberType{0, 1000000, "none"})
          .Column("max_size")
          .Phrase("max size")
          .UsedIn(U::kBreeding)
          .Option("max-size", "S",
                  "the most nodes a bred child keeps, {low} to {high}, or\n"
                  "none: a larger one is a copy of its parent instead\n"
                  "(default {default})"),
      SettingRow(&S::init, WordType<InitMethod>{{"grow", "ramped"}})
          .Column("init")
          .Phrase("init")
          .Option("init", "grow|ramped",
                  "how a new population's trees are built: each grown to\n"
                  "the tree depth, or ramped half-and-half (default {default})"),
      SettingRow(&S::pick, WordType<PickMethod>{{"walk", "uniform"}})
          .Column("pick")
          .Phrase("pick")
          .UsedIn(U::kBreeding)
          .Option("pick", "walk|uniform",
                  "how crossover and mutation choose their node: by a\n"
                  "walk down from the root, or uniformly among the inner\n"
                  "nodes (default {default})"),
      SettingRow(&S::search, WordType<SearchMethod>{{"gp", "random"}})
          .Column("search")
          .Phrase("search")
          .Option("search", "gp|random",
                  "breed each generation from the one before, or build a\n"
                  "fresh one as the first, without {unused} (default {default})"),
      SettingRow(&S::crossover, NumberType{0, 100})
          .Column("crossover")
          .Phrase("crossover")
          .UsedIn(U::kBreeding)
          .Option("crossover", "P",
                  "chance in 100, {low} to {high}, that a pair of children is\n"
                  "made by crossover, else they are copies of their parents\n"
                  "(default {default})"),
      SettingRow(&S::elitism, NumberType{0, kMaxRunSize - 1})
          .Column("elitism")
          .Phrase("elitism")
          .UsedIn(U::kBreeding)
          .Option("elitism", "K",
                  "the K best programs copied unchanged into the next\n"
                  "generation, {low} to the population - 1 (default {default})"),
      SettingRow(&S::selection, WordType<Selection>{{"tournament", "lexicase"}})
          .Column("selection")
          .Phrase("selection")
          .UsedIn(U::kBreeding)
          .Option("selection", "S",
                  "how a parent is chosen: tournament, the best of a\n"
                  "tournament, or lexicase, by the generation's test lists\n"
                  "in a shuffled order, without {unused} (default {default})"),
      SettingRow(&S::parsimony, WordType<Parsimony>{{"none", "lexicographic"}})
          .Column("parsimony")
          .Phrase("parsimony")
          .UsedIn(U::kTournament)
          .Option("parsimony", "P",
                  "what breaks a tie of scores in a tournament: none, the\n"
                  "earlier draw, or lexicographic, the smaller tree\n"
                  "(default {default})"),
      SettingRow(&S::function_set, KindSetType())
          .Column("function_set")
          .Phrase("function set")
          .Option("function-set", "KINDS",
                  "the kinds the search builds its trees of: all, or\n"
                  "names joined by + in any order, with at least one inner\n"
                  "kind (IBR, IBL, PROC2, IAE) and one leaf kind (MR, ML,\n"
                  "SR), e.g. IAE+MR+SR (default {default})"),
  };
  return kRows;
}

// Matches the column name exactly, not the option name: "tree_depth" finds a row and "tree-depth"
// gives null.
const SettingRow* SettingNamed(const std::string& name) {
  for (const SettingRow& row : SettingRows()) {
    if (name == row.Name()) {
      return &row;
    }
  }
  return nullptr;
}

std::string SettingPhrase(const SettingRow& row, const StudySettings& settings) {
  const std::string text = row.Text(settings);
  // Both conditions are needed: generality 0 becomes "generality off", while mutation 0 stays
  // "mutation 0" because its row has no off text.
  if (row.OffText() != nullptr && text == "0") {
    return std::string(row.PhraseText()) + " " + row.OffText();
  }
  return std::string(row.PhraseText()) + " " + text;
}

std::vector<const SettingRow*> PhrasedRows(const StudySettings& settings) {
  std::vector<const SettingRow*> rows;
  const StudySettings defaults;
  for (const SettingRow& row : SettingRows()) {
    // Compares the values themselves, not their texts, with a freshly made StudySettings.
    if (row.IsPhrasedAlways() || !row.Same(settings, defaults)) {
      rows.push_back(&row);
    }
  }
  return rows;
}

Status CheckConflicts(const StudySettings& settings) {
  // The engine's faults come first, so a setting that breaks one of its rules is reported for that
  // even when another setting also leaves it unused.
  if (const std::optional<SettingsFault> fault = CheckSettings(settings)) {
    return Status::BadInput(FaultPhrase(settings, *fault));
  }
  const StudySettings defaults;
  for (const SettingRow& row : SettingRows()) {
    const SettingRow* by = UnusedUnder(row, settings);
    // An unused setting left at its default is let through; otherwise random search could not be
    // chosen at all, as the tournament and breeding fields always hold some value.
    if (by != nullptr && !row.Same(settings, defaults)) {
      return Status::BadInput(SettingPhrase(*by, settings) + " does not go with " +
                              SettingPhrase(row, settings));
    }
  }
  return Status::Ok();
}

const SettingRow* UnusedUnder(const SettingRow& row, const StudySettings& settings) {
  for (const Exclusion& exclusion : Exclusions()) {
    // Relies on the order of SettingUse, from the widest use to the narrowest. The search row is
    // kAlways, below both entries, so random search does not exclude itself; the selection row is
    // kBreeding, below kTournament, so lexicase does not either.
    if (row.Use() >= exclusion.from && exclusion.applies(settings)) {
      return exclusion.by;
    }
  }
  return nullptr;
}

// Asks about possible values and not about current settings: search can leave mutation unused,
// selection cannot, and both can do so to tournament. `by` must be a row of SettingRows() itself,
// since it is matched by address.
bool CanLeaveUnused(const SettingRow& by, const SettingRow& row) {
  return std::any_of(Exclusions().begin(), Exclusions().end(), [&](const Exclusion& exclusion) {
    return exclusion.by == &by && row.Use() >= exclusion.from;
  });
}

std::optional<SettingDifference> FirstDifference(const StudySettings& these,
                                                 const StudySettings& those) {
  for (const SettingRow& row : SettingRows()) {
    if (!row.Same(these, those)) {
      // The texts are made only for the row that differs, and the row pointer stays usable after
      // the call.
      return SettingDifference{&row, row.Text(these), row.Text(those)};
    }
  }
  return std::nullopt;
}

std::string SettingsText(const StudySettings& settings) { return Phrases(settings, false); }

std::string SearchText(const SearchSettings& settings) {
  // The conversion leaves the study's own fields at their defaults. Passing true is still needed,
  // because generality is phrased even at its default and would otherwise appear.
  return Phrases(StudySettings(settings), true);
}

// Does not go through PhrasedRows: here a setting that is phrased always is named only if it
// differs, and the comparison is with `from`, not with the defaults. The values shown are those of
// `settings`, so swapping the arguments changes the text.
std::string DifferencesText(const StudySettings& settings, const StudySettings& from) {
  std::string text;
  for (const SettingRow& row : SettingRows()) {
    if (!row.Same(settings, from)) {
      text += (text.empty() ? "" : ", ") + SettingPhrase(row, settings);
    }
  }
  return text;
}

}  // namespace study
