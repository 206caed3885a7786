#ifndef QUORVANE_SEARCHSETTINGS_H_
#define QUORVANE_SEARCHSETTINGS_H_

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

// The depth below which generation may draw an inner node, by default.
constexpr int kDefaultTreeDepth = 3;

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
// defaults make the run Quorvane makes, draw for draw. The engine trusts it:
// whoever fills it in checks it first.
// REQUIRES, wherever it is used: population, generations >= 1 (generations
// >= 0 for a run); tournament >= 1; mutation from 0 to 100; tree_depth >= 1;
// test_lists, passes >= 1; 1 <= min_length <= max_length; max_size >= 0;
// init, pick and search one of their methods; crossover from 0 to 100;
// elitism from 0 to population - 1.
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
};

// The programs a generation after the first holds: under breeding the elites
// and then children in pairs while fewer than the population are held, so
// one more than the population when an odd number of children is wanted;
// under random search the population. The first generation holds the
// population. REQUIRES: `settings` as SearchSettings states.
inline int BredPopulation(const SearchSettings& settings) {
  if (settings.search == SearchMethod::kRandom) {
    return settings.population;
  }
  return settings.population + (settings.population - settings.elitism) % 2;
}

#endif  // QUORVANE_SEARCHSETTINGS_H_
