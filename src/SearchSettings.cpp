/*
 * Checks a run's settings against one ordered table of rules and words the refusal for the first
 * rule broken. Each table entry is itself a SettingsFault holding member pointers, a bound and a
 * phrase, so the entry that fails is handed back as the result. The caller passes that fault back
 * with the same settings to get the text, which reads the offending values through the same member
 * pointers.
 */
#include "SearchSettings.h"

#include <climits>
#include <vector>

namespace {

using S = SearchSettings;
using Rule = SettingsFault::Rule;

// The chances are in 100.
constexpr int kCertain = 100;

// The disorder of a reversed list of `length`: its most out-of-order pairs.
long long MostDisorder(long long length) { return length * (length - 1) / 2; }

// Names the field as both first and second, which is how FaultText knows to print a single value.
SettingsFault AtLeast(int S::*field, long long least, const char* needs) {
  return {Rule::kTooSmall, field, field, least, needs};
}

SettingsFault AtMost(int S::*field, long long most, const char* needs) {
  return {Rule::kTooLarge, field, field, most, needs};
}

// Whether the settings keep the fault's rule.
bool Keeps(const S& settings, const SettingsFault& fault) {
  switch (fault.rule) {
    case Rule::kTooSmall:
      return settings.*std::get<int S::*>(fault.first) >= fault.bound;
    case Rule::kTooLarge:
      return settings.*std::get<int S::*>(fault.first) <= fault.bound;
    // Equal values pass the first of these rules and break the second: lists may all be 5 long,
    // but an elitism of 600 in a population of 600 is refused.
    case Rule::kLongerThan:
    case Rule::kNotBelow: {
      const int first = settings.*std::get<int S::*>(fault.first);
      const int second = settings.*std::get<int S::*>(fault.second);
      return fault.rule == Rule::kLongerThan ? first <= second : first < second;
    }
    case Rule::kNoInnerKind:
      return (settings.*std::get<KindSet S::*>(fault.first)).HasInner();
    case Rule::kNoLeafKind:
      return (settings.*std::get<KindSet S::*>(fault.first)).HasLeaf();
    // The division needs a first setting of at least 1, which an earlier rule has ensured by the
    // time this one is tried. With 10 lists the quotient is 99999 / 10 = 9999, so a longest list
    // of 141 (disorder 9870) passes and one of 142 (10011) fails.
    case Rule::kScoreTooLarge:
      // first * disorder < bound, without the product's overflow
      return MostDisorder(settings.*std::get<int S::*>(fault.second)) <=
             (fault.bound - 1) / settings.*std::get<int S::*>(fault.first);
  }
  return true;
}

// The rules in the order of the fields; a rule of a product or between two
// settings follows the rules of each alone, so its factors are in range.
const std::vector<SettingsFault>& Rules() {
  // Built on the first call and shared afterwards. A new rule that divides by a setting or
  // compares two must come after the rules that bound them.
  static const std::vector<SettingsFault> kRules = {
      AtLeast(&S::population, 1, "a population of at least 1 program"),
      AtMost(&S::population, INT_MAX - 1, "a population that one more program still counts"),
      AtLeast(&S::generations, 0, "at least 0 generations"),
      AtLeast(&S::tournament, 1, "a tournament of at least 1 draw"),
      AtLeast(&S::mutation, 0, "a mutation chance of at least 0"),
      AtMost(&S::mutation, kCertain, "a mutation chance of at most 100"),
      AtLeast(&S::tree_depth, 1, "a tree depth of at least 1"),
      AtLeast(&S::test_lists, 1, "at least 1 test list"),
      AtLeast(&S::passes, 1, "at least 1 pass"),
      AtLeast(&S::min_length, 1, "test lists at least 1 long"),
      {Rule::kLongerThan, &S::min_length, &S::max_length, 0,
       "a shortest list no longer than the longest"},
      {Rule::kScoreTooLarge, &S::test_lists, &S::max_length, kTournamentCeiling,
       "scores below the tournament's ceiling"},
      AtLeast(&S::max_size, 0, "a size limit of at least 0"),
      AtLeast(&S::crossover, 0, "a crossover chance of at least 0"),
      AtMost(&S::crossover, kCertain, "a crossover chance of at most 100"),
      AtLeast(&S::elitism, 0, "an elitism of at least 0"),
      {Rule::kNotBelow, &S::elitism, &S::population, 0, "an elitism below the population"},
      {Rule::kNoInnerKind, &S::function_set, &S::function_set, 0,
       "a function set with an inner kind"},
      {Rule::kNoLeafKind, &S::function_set, &S::function_set, 0, "a function set with a leaf kind"},
  };
  return kRules;
}

std::string FieldText(const S& settings, const SearchField& field) {
  // The variant holds a pointer to member, so one star reads it from the variant and the other
  // applies it to the settings.
  if (const auto* number = std::get_if<int S::*>(&field)) {
    return std::to_string(settings.**number);
  }
  std::string names;
  const KindSet kinds = settings.*std::get<KindSet S::*>(field);
  for (const Nodes kind : kAllKinds) {
    if (kinds.Has(kind)) {
      names += (names.empty() ? "" : "+") + std::string(KindName(kind));
    }
  }
  return names.empty() ? "no kind" : names;
}

}  // namespace

// Stops at the first broken rule, which keeps later rules from being evaluated on factors out of
// range.
std::optional<SettingsFault> CheckSettings(const SearchSettings& settings) {
  for (const SettingsFault& rule : Rules()) {
    if (!Keeps(settings, rule)) {
      return rule;
    }
  }
  return std::nullopt;
}

// A mutation of 101 gives "Evolution needs a mutation chance of at most 100, not 101"; a rule
// between two settings ends with both values, as in "not 9 and 5".
std::string FaultText(const SearchSettings& settings, const SettingsFault& fault) {
  std::string values = FieldText(settings, fault.first);
  if (fault.second != fault.first) {
    values += " and " + FieldText(settings, fault.second);
  }
  return std::string("Evolution needs ") + fault.needs + ", not " + values;
}
