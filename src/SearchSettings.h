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
enum InitMethod { kInitGrow = 0, kInitRamped = 1 };
// How crossover and mutation pick the inner node they work at (`pick`): by
// the random walk down from the root, or uniformly among the inner nodes.
enum PickMethod { kPickWalk = 0, kPickUniform = 1 };
// What makes the generations after the first (`search`): breeding the one
// before, or a fresh population built and scored as the first one is.
enum SearchMethod { kSearchGp = 0, kSearchRandom = 1 };

// Everything a run's search depends on besides its seed. A plain value; the
// defaults make the run Quorvane makes, draw for draw. The engine trusts it:
// whoever fills it in checks it first.
// REQUIRES, wherever it is used: population, generations >= 1 (generations
// >= 0 for a run); tournament >= 1; mutation from 0 to 100; tree_depth >= 1;
// test_lists, passes >= 1; 1 <= min_length <= max_length; max_size >= 0;
// init, pick and search one of their methods.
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
  int init = kInitGrow;
  int pick = kPickWalk;
  int search = kSearchGp;
};

#endif  // QUORVANE_SEARCHSETTINGS_H_
