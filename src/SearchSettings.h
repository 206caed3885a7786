#ifndef QUORVANE_SEARCHSETTINGS_H_
#define QUORVANE_SEARCHSETTINGS_H_

#include <optional>
#include <string>
#include <variant>

#include "TreeNode.h"

// How a score is made by default: each evaluation cycle draws a list of
// kMinListLength to kMaxListLength elements, and a program runs
// kPassesPerList passes over it. Exported so that tools that measure
// programs beside the engine cannot drift from it.
constexpr int kMinListLength = 5;
constexpr int kMaxListLength = 9;
constexpr int kPassesPerList = 100;

// The run Quorvane makes: its population and the generations it breeds.
constexpr int kDefaultPopulation = 600;
constexpr int kDefaultGenerations = 20;

// How a new population's trees are built (`init`): each by the grow method
// with the tree depth as its limit, or ramped half-and-half.
enum class InitMethod { kGrow = 0, kRamped = 1 };
// How crossover and mutation pick the inner node they work at (`pick`): by
// the random walk down from the root, or uniformly among the inner nodes.
enum class PickMethod { kWalk = 0, kUniform = 1 };
// What makes the generations after the first (`search`): breeding the one
// before, or a fresh population built and scored as the first one is.
enum class SearchMethod { kGp = 0, kRandom = 1 };
// How a parent is chosen (`selection`): the best of a tournament, or by
// lexicase over the generation's test lists taken in a shuffled order.
enum class Selection { kTournament = 0, kLexicase = 1 };
// What breaks a tie of scores in a tournament (`parsimony`): nothing, so the
// earlier draw wins, or the smaller tree.
enum class Parsimony { kNone = 0, kLexicographic = 1 };

// Everything a run's search depends on besides its seed. A plain value; the
// defaults make the run Quorvane makes, draw for draw. Whoever fills it in
// checks it with CheckSettings before the engine uses it; the engine refuses
// settings that check finds fault with.
struct SearchSettings {
  int population = kDefaultPopulation;
  int generations = kDefaultGenerations;
  int tournament = 50;  // draws of one tournament
  int mutation = 10;    // chance in 100 that a child is mutated
  int tree_depth = kDefaultTreeDepth;
  int test_lists = 10;  // evaluation cycles of one scoring
  int passes = kPassesPerList;
  int min_length = kMinListLength;
  int max_length = kMaxListLength;
  int max_size = 0;  // the most nodes a bred child keeps; 0: no limit
  InitMethod init = InitMethod::kGrow;
  PickMethod pick = PickMethod::kWalk;
  SearchMethod search = SearchMethod::kGp;
  int crossover = 100;  // chance in 100 that a pair of children is made by crossover
  int elitism = 0;      // the best programs copied unchanged into the next population
  Selection selection = Selection::kTournament;
  Parsimony parsimony = Parsimony::kNone;
  KindSet function_set = KindSet::All();  // the kinds every generated tree is built of
};

// The rule every tree and subtree of a search is grown by but the ramped
// initialisation's: grown against the tree depth from the function set.
inline GrowthRule Growth(const SearchSettings& settings) {
  return {settings.tree_depth, TreeMethod::kGrow, settings.function_set};
}

// A setting of SearchSettings, named by its member.
using SearchField = std::variant<int SearchSettings::*, KindSet SearchSettings::*>;

// What is wrong with a set of settings: the rule they break, and the
// settings it concerns (`second` is `first` for a rule of one setting).
struct SettingsFault {
  enum class Rule {
    kTooSmall,     // `first` is below `bound`
    kTooLarge,     // `first` is above `bound`
    kLongerThan,   // `first`, the shortest list, is longer than `second`
    kNotBelow,     // `first` is not below `second`
    kNoInnerKind,  // the set `first` holds no kind with children
    kNoLeafKind,   // the set `first` holds no kind without children
    // a score, at most `first` times the disorder of a reversed list of
    // `second`, would reach `bound`, the least score a tournament ignores
    kScoreTooLarge,
  };
  Rule rule;
  SearchField first;
  SearchField second;
  long long bound;
  // What the engine needs, as its refusal says it: "a population of at least 1 program".
  const char* needs;
};

// The first rule, in the order of the settings' fields, that `settings`
// break: every count at least 1 (generations, max_size and elitism at
// least 0), each chance from 0 to 100, the lists' lengths at least 1 and in
// order, elitism below the population, a function set with an inner and a
// leaf kind, and figures that fit their types (a population one more of
// which is an int, a score below the tournament's ceiling). None when the
// engine can run them.
std::optional<SettingsFault> CheckSettings(const SearchSettings& settings);
// The fault as the engine's refusal says it: "Evolution needs a population
// of at least 1 program, not 0".
std::string FaultText(const SearchSettings& settings, const SettingsFault& fault);

// The least score a tournament does not consider: every score a program can
// have is below it.
constexpr int kTournamentCeiling = 100000;

// The programs a generation after the first holds: under breeding the elites
// and then children in pairs while fewer than the population are held, so
// one more than the population when an odd number of children is wanted;
// under random search the population. The first generation holds the
// population. REQUIRES: CheckSettings(settings) finds no fault.
inline int BredPopulation(const SearchSettings& settings) {
  if (settings.search == SearchMethod::kRandom) {
    return settings.population;
  }
  return settings.population + (settings.population - settings.elitism) % 2;
}

#endif  // QUORVANE_SEARCHSETTINGS_H_
