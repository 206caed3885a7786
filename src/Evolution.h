#ifndef QUORVANE_EVOLUTION_H_
#define QUORVANE_EVOLUTION_H_

#include <vector>

#include "Program.h"
#include "SearchSettings.h"

class Lexicase;

// What a population's trees are like, beside their scores: their sizes in
// nodes and how many of them differ.
struct PopulationFigures {
  double mean_size = 0;  // the node counts' sum over the programs present, divided by their number
  int largest_size = 0;
  int distinct_trees = 0;  // trees that differ in their listing
};

// The search engine: a population of programs held by value, their scoring
// on shuffled lists, the variation operators and the generational cycle.
//
// The population owns every program and, through them, every tree. Only the
// engine's own operations change it; `GetBestProgram` and `TournamentSelect`
// hand out deep copies that the caller owns. Every random draw comes from the
// C library's `rand`, in an order that, with the seed, fixes the whole run.
//
// A score is an error measure, lower being better, and every comparison of
// scores is strict, so ties go to the lowest index or the earliest draw.
class Evolution {
 public:
  // Builds `p` random programs, program 0 drawing first, then scores them,
  // with every other setting at its default.
  // Throws std::invalid_argument, before drawing anything, if `p` < 1 or
  // `p` is INT_MAX (a bred generation may hold one program more).
  explicit Evolution(int p);
  // The same with `settings.population` programs built by `settings.init`,
  // and every later generation made by its search, selection, elitism,
  // crossover and mutation chances, pick, size limit, tree depth, function
  // set and scoring; `settings.generations` is the caller's to count.
  // Throws std::invalid_argument, before drawing anything, with FaultText's
  // words, if CheckSettings finds fault with `settings`.
  explicit Evolution(const SearchSettings& settings);

  // One evaluation cycle: draws a test list of `min_length` to `max_length`
  // elements (5 to 9 by default) and adds every program's score on it, as
  // `CalculateFitness` with `passes` passes makes it; each program keeps the
  // state its last pass left. Under lexicase selection each program's score
  // on each list is kept besides.
  void EvaluatePopulation();
  // Resets every score, and the scores on each list.
  void ResetFitnesses();
  // The number of pairs (j, k), j < k, with list[k] < list[j].
  static int EvaluateList(const std::vector<int>& list);
  // Runs exactly 100 passes over a fresh state on `input` and adds to
  // `program.Fitness` the smallest disorder seen after any pass. The program
  // keeps the state of its last pass.
  static void CalculateFitness(Program& program, const std::vector<int>& input);
  // The same with `passes` passes. REQUIRES: `passes` >= 1.
  static void CalculateFitness(Program& program, const std::vector<int>& input, int passes);

  // Breeds a whole new population, replaces the old one with it and scores
  // it: the `elitism` lowest-scoring programs copied first, then children in
  // pairs while it holds fewer than `PopSize`, so an odd remainder yields one
  // extra child. Under random search builds and scores a fresh population
  // instead, as the constructor does.
  void UpdatePopulation();

  // A copy of the lowest-scoring program, the earliest on a tie.
  Program GetBestProgram() const;
  // The scores' sum over the programs present, divided by their number.
  int GetAverage() const;
  // The sizes and distinct trees of the programs present. Draws nothing.
  PopulationFigures GetPopulationFigures() const;
  // A copy of the best of `n` programs drawn with replacement below
  // `PopSize`; a copy of program 0 when `n` <= 0.
  Program TournamentSelect(int n) const;

  // Makes `baby1` and `baby2` copies of `dad` and `mom`, then exchanges one
  // subtree between them by moving pointers. Depths in the moved subtrees
  // stay stale until the caller renumbers them.
  static void Crossover(const Program& dad, const Program& mom, Program& baby1, Program& baby2);
  // The same with each inner node chosen by `pick`.
  static void Crossover(const Program& dad, const Program& mom, Program& baby1, Program& baby2,
                        PickMethod pick);
  // A random walk down from `node` that returns an inner node of its
  // subtree, possibly `node` itself. REQUIRES: `node` has children.
  static TreeNode* ChooseNode(TreeNode* node);
  // The inner node of `node`'s subtree that is k-th in pre-order, from 0,
  // with one draw k = `rand()` % the subtree's inner nodes.
  // REQUIRES: `node` has children.
  static TreeNode* ChooseUniformNode(TreeNode* node);
  // Replaces one subtree of `program` with a freshly generated one and
  // releases the replaced one; a leaf root is replaced by a whole new tree.
  // If generating fails, `program` is unchanged.
  static void Mutate(Program& program);
  // The same with the site chosen by `pick`, for trees grown by `rule`: the
  // new subtree at a site of depth d has its root drawn against the rule's
  // limit - 1 - d, and a new tree is grown by the rule.
  static void Mutate(Program& program, const GrowthRule& rule, PickMethod pick);

 private:
  // Lets the tests set up and inspect a population directly.
  friend class EvolutionTestPeer;

  // Replaces the population with `PopSize` programs built by the settings'
  // init method, program 0 drawing first, and scores them.
  void BuildPopulation();
  // Program `index` of a new population.
  Program NewProgram(int index) const;
  // The children of one pair: crossover, or under a crossover chance below
  // 100 one draw that decides it first, then each child's mutation test and
  // size limit in turn.
  void Breed(const Program& dad, const Program& mom, std::vector<Program>& children) const;
  // The index of the parent one selection chooses: by `lexicase` under
  // lexicase selection, else by a tournament.
  int SelectParent(Lexicase* lexicase) const;
  // A scoring: every score reset, then `test_lists` evaluation cycles.
  void Score();
  // The test list of one evaluation cycle: its length, then its shuffle.
  std::vector<int> DrawTestList() const;
  // Adds to every program's score its score on each of `lists`.
  void AddScores(const std::vector<std::vector<int>>& lists);
  // The exchange of `Crossover` between two programs that already hold
  // copies of the parents.
  static void ExchangeSubtrees(Program& baby1, Program& baby2, PickMethod pick);
  // The index `TournamentSelect` copies, with the same draws; under
  // lexicographic parsimony a tie of scores goes to the smaller tree.
  int TournamentWinner(int n) const;
  // The indices of the `count` lowest-scoring programs, the earlier on a tie.
  std::vector<int> Elites(int count) const;

  std::vector<Program> Population;
  // Under lexicase selection, [list][program]: each program's score on each
  // test list of the current scoring, in the order they were drawn; empty
  // otherwise. Cleared with the scores.
  std::vector<std::vector<int>> ListScores;
  int PopSize;
  SearchSettings Settings;
};

#endif  // QUORVANE_EVOLUTION_H_
