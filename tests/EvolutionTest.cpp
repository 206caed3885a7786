#include "Evolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Lexicase.h"
#include "Scoring.h"
#include "ScriptedRand.h"
#include "TestSupport.h"

class EvolutionTestPeer {
 public:
  static std::vector<Program>& Population(Evolution& evolution) { return evolution.Population; }
  static std::vector<std::vector<int>>& ListScores(Evolution& evolution) {
    return evolution.ListScores;
  }
  // One selection, as the first of a generation makes it.
  static int LexicaseWinner(const Evolution& evolution) {
    return Lexicase(evolution.ListScores, evolution.Population.size()).Select();
  }
  static std::vector<int> DrawTestList(const Evolution& evolution) {
    return evolution.DrawTestList();
  }
  static void Score(Evolution& evolution) { evolution.Score(); }
  static std::vector<int> Elites(const Evolution& evolution, int count) {
    return evolution.Elites(count);
  }
};

namespace {

std::vector<Program>& PopulationOf(Evolution& evolution) {
  return EvolutionTestPeer::Population(evolution);
}

// An engine of `size` single-SR programs (every draw 9 also makes every test
// list sorted), each marked by its index in `ProgramState.location` so that
// copies can be traced to their source.
std::unique_ptr<Evolution> MarkedEvolution(int size) {
  scripted_rand::Always(9);
  auto evolution = std::make_unique<Evolution>(size);
  std::vector<Program>& population = PopulationOf(*evolution);
  for (int i = 0; i < static_cast<int>(population.size()); ++i) {
    population[i].ProgramState.location = i;
  }
  return evolution;
}

// Ten evaluation cycles over sorted 5-element lists: length draw 0, then ten
// exchange draws of 0.
std::vector<int> SortedScoringDraws() {
  std::vector<int> draws;
  for (int cycle = 0; cycle < 10; ++cycle) {
    draws.insert(draws.end(), 11, 0);
  }
  return draws;
}

void Append(std::vector<int>& draws, const std::vector<int>& more) {
  draws.insert(draws.end(), more.begin(), more.end());
}

// Lists of 5 to 9 elements take a count of their own length; the others a
// general one.
TEST(EvaluateListTest, CountsStrictlyOutOfOrderPairs) {
  const struct {
    std::vector<int> list;
    int inversions;
  } cases[] = {
      {{}, 0},
      {{3}, 0},
      {{1, 1}, 0},
      {{2, 1, 1}, 2},
      {{0, -1}, 1},
      {{0, 1, 2, 3, 4}, 0},
      {{4, 3, 2, 1, 0}, 10},
      {{5, 4, 3, 2, 1, 0}, 15},
      {{0, 6, 1, 5, 2, 4, 3}, 9},      // 6 has 5 smaller values after it, 5 has 3, 4 has 1
      {{7, 0, 6, 1, 5, 2, 4, 3}, 16},  // 7 + 5 + 3 + 1
      {{8, 7, 6, 5, 4, 3, 2, 1, 0}, 36},
      {{3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, 15},  // 3 + 3 + 2 + 4 + 2 + 1
      {{2, 2, 1, 1, 0, 0}, 2 * 4 + 2 * 2},
      {{3, 0, 3, 0, 3, 0, 3}, 3 + 2 + 1},
      {{1, 0, 1, 0, 1, 0, 1, 0, 1}, 4 + 3 + 2 + 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Evolution::EvaluateList(c.list), c.inversions) << testing::PrintToString(c.list);
  }
}

// Equal values are never out of order. A non-increasing list of n elements
// has n(n-1)/2 pairs, all out of order except those of equal values.
TEST(EvaluateListTest, EqualValuesAreInOrderAtEveryLength) {
  for (int size = 1; size <= 12; ++size) {
    SCOPED_TRACE(testing::Message() << size << " elements");
    EXPECT_EQ(Evolution::EvaluateList(std::vector<int>(size, 7)), 0);
    std::vector<int> pairs_of_values;  // 5, 5, 4, 4, 3, ...: each value twice
    pairs_of_values.reserve(size);
    for (int i = 0; i < size; ++i) {
      pairs_of_values.push_back(size - i / 2);
    }
    const int equal_pairs = size / 2;
    EXPECT_EQ(Evolution::EvaluateList(pairs_of_values), size * (size - 1) / 2 - equal_pairs)
        << testing::PrintToString(pairs_of_values);
  }
}

TEST(CalculateFitnessTest, UnchangedListAddsItsDisorderFromAFreshState) {
  Program mover = ProgramFrom({4});
  mover.Fitness = 5;
  mover.ProgramState = State(2, {9, 9});
  const std::vector<int> input = {3, 0, 4, 1, 2};
  Evolution::CalculateFitness(mover, input);
  EXPECT_EQ(mover.Fitness, 5 + 5);
  EXPECT_EQ(mover.ProgramState.list, input);
  EXPECT_EQ(mover.ProgramState.location, 0) << "100 moves right on 5 elements from cursor 0";
  Evolution::CalculateFitness(mover, input);
  EXPECT_EQ(mover.Fitness, 5 + 5 + 5);
}

TEST(CalculateFitnessTest, ScoresTheBestStateAfterAPassAndKeepsTheLast) {
  // Sorted after its second pass, disordered again by the third.
  Program sorter = ProgramFrom({2, 6, 4});
  Evolution::CalculateFitness(sorter, {2, 0, 1});
  EXPECT_EQ(sorter.Fitness, 0);
  EXPECT_EQ(sorter.ProgramState.list, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(sorter.ProgramState.location, 1);

  // Given a sorted list, IBR(SR, ML) never leaves it sorted after a pass.
  Program unsorter = ProgramFrom({0, 6, 5});
  Evolution::CalculateFitness(unsorter, {0, 1, 2, 3, 4});
  EXPECT_EQ(unsorter.Fitness, 1);
}

TEST(CalculateFitnessTest, RunsTheGivenNumberOfPasses) {
  for (const int passes : {1, 2, 7}) {
    Program mover = ProgramFrom({4});
    Evolution::CalculateFitness(mover, {3, 0, 4, 1, 2}, passes);
    EXPECT_EQ(mover.ProgramState.location, passes % 5) << passes << " moves right";
  }
}

// The length is the first draw % 5 + 5; then one exchange of two draws, each
// reduced by the length, per element. The programs only move the cursor, so
// each scores the list's own disorder.
TEST(EvaluatePopulationTest, DrawsTheListFirstThenScoresEveryProgramOnIt) {
  const struct {
    std::vector<int> draws;
    std::vector<int> list;
    int disorder;
  } cases[] = {
      {{2, 8, 0, 3, 10, 2, 13, 7, 4, 5, 1, 6, 20, 4, 9}, {4, 5, 1, 3, 6, 0, 2}, 13},
      // Length 9 (9 % 4 would give 6): ends reversed, but for 6 before 7.
      {{9, 0, 8, 1, 7, 2, 6, 3, 5, 4, 4, 9, 9, 18, 0, 10, 11, 12, 3},
       {8, 6, 7, 5, 4, 3, 2, 1, 0},
       35},
      // Length 5 (10 % 4 would give 7).
      {{10, 6, 2, 3, 14, 0, 0, 7, 9, 4, 1}, {0, 1, 3, 4, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list));
    std::unique_ptr<Evolution> evolution = MarkedEvolution(3);
    for (Program& program : PopulationOf(*evolution)) {
      program = ProgramFrom({4});
    }
    scripted_rand::Script(c.draws);
    EXPECT_EQ(EvolutionTestPeer::DrawTestList(*evolution), c.list);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    scripted_rand::Script(c.draws);
    evolution->EvaluatePopulation();
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    for (const Program& program : PopulationOf(*evolution)) {
      EXPECT_EQ(program.Fitness, c.disorder);
    }
  }
}

TEST(EvolutionTest, ConstructionDrawsTreesInIndexOrderThenScores) {
  std::vector<int> draws = {2, 6, 4, 9};
  Append(draws, SortedScoringDraws());
  scripted_rand::Script(draws);
  Evolution evolution(2);
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  std::vector<Program>& population = PopulationOf(evolution);
  ASSERT_EQ(population.size(), 2u);
  EXPECT_EQ(Shape(population[0].GetRoot()), "PROC2(SR,MR)");
  EXPECT_EQ(Shape(population[1].GetRoot()), "SR");
  // PROC2(SR, MR) reaches sorted order again within 100 passes; so does SR.
  EXPECT_EQ(population[0].Fitness, 0);
  EXPECT_EQ(population[1].Fitness, 0);
}

TEST(EvolutionTest, RejectsSizesBelowOneBeforeDrawing) {
  for (int size : {0, -3}) {
    scripted_rand::Script({});
    EXPECT_THROW(Evolution evolution(size), std::invalid_argument) << size;
    EXPECT_EQ(scripted_rand::Draws(), 0);
  }
}

TEST(EvolutionTest, FullSizeRunKeepsEveryScoreInRange) {
  scripted_rand::Free(12345);
  Evolution evolution(600);
  evolution.UpdatePopulation();
  const std::vector<Program>& population = PopulationOf(evolution);
  ASSERT_EQ(population.size(), 600u);
  for (const Program& program : population) {
    EXPECT_GE(program.Fitness, 0);
    EXPECT_LE(program.Fitness, 360);
  }
  EXPECT_LE(evolution.GetBestProgram().Fitness, evolution.GetAverage());
}

TEST(GetBestProgramTest, LowestScoreWinsWhereverItIsAndTheEarliestOnATie) {
  const struct {
    std::vector<int> fitnesses;
    int best;
  } cases[] = {
      {{20, 19, 18, 1, 16, 15, 14, 1, 12, 11}, 3},
      {{4, 3, 4, 4, 4}, 1},
      {{2, 3, 4, 2, 2}, 0},
      {{9, 8, 7, 6, 5}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.fitnesses));
    std::unique_ptr<Evolution> evolution = MarkedEvolution(static_cast<int>(c.fitnesses.size()));
    std::vector<Program>& population = PopulationOf(*evolution);
    for (std::size_t i = 0; i < c.fitnesses.size(); ++i) {
      population[i].Fitness = c.fitnesses[i];
    }
    const Program best = evolution->GetBestProgram();
    EXPECT_EQ(best.ProgramState.location, c.best);
    EXPECT_EQ(best.Fitness, c.fitnesses[c.best]);
  }
}

TEST(GetBestProgramTest, TheCopyIsIndependent) {
  std::unique_ptr<Evolution> evolution = MarkedEvolution(3);
  std::vector<Program>& population = PopulationOf(*evolution);
  population[0].Fitness = 5;
  population[1].Fitness = 2;
  population[2].Fitness = 5;
  Program best = evolution->GetBestProgram();
  ASSERT_EQ(best.ProgramState.location, 1);
  EXPECT_NE(best.GetRoot(), population[1].GetRoot());
  best.Fitness = 99;
  best.ProgramState.location = 50;
  EXPECT_EQ(population[1].Fitness, 2);
  EXPECT_EQ(population[1].ProgramState.location, 1);
}

TEST(GetAverageTest, TruncatesOverTheProgramsPresent) {
  std::unique_ptr<Evolution> evolution = MarkedEvolution(600);
  std::vector<Program>& population = PopulationOf(*evolution);
  population[0].Fitness = 1199;
  EXPECT_EQ(evolution->GetAverage(), 1);

  // An odd size breeds one extra child; the average counts it.
  scripted_rand::Free(3);
  Evolution odd(7);
  odd.UpdatePopulation();
  std::vector<Program>& bred = PopulationOf(odd);
  ASSERT_EQ(bred.size(), 8u);
  for (Program& program : bred) {
    program.Fitness = 0;
  }
  bred[7].Fitness = 31;
  EXPECT_EQ(odd.GetAverage(), 3);
}

// 30,000 scores just below the tournament's ceiling sum to more than an int
// holds; their average is still exact and truncated.
TEST(GetAverageTest, ScoresAtTheCeilingSumBeyondAnIntAndAverageExactly) {
  std::unique_ptr<Evolution> evolution = MarkedEvolution(30000);
  std::vector<Program>& population = PopulationOf(*evolution);
  for (Program& program : population) {
    program.Fitness = kTournamentCeiling - 1;
  }
  EXPECT_EQ(evolution->GetAverage(), 99999);
  for (std::size_t i = 0; i < population.size(); i += 2) {
    population[i].Fitness = kTournamentCeiling - 2;
  }
  EXPECT_EQ(evolution->GetAverage(), 99998) << "99,998.5 truncated";
}

// Replaces the tree of `program` with the tree of `shape`.
void Reshape(Program& program, const std::string& shape) {
  const TreePtr old(program.GetRoot());
  program.SetRoot(TreeFromKinds(ShapeKinds(shape)).release());
}

// Sizes counted by hand: 1 + 3 + 3 + 3 + 5 = 15 nodes over 5 programs. The
// two trees of the same kinds in another order are two distinct trees.
TEST(GetPopulationFiguresTest, SizesAndDistinctListingsOfAScriptedPopulationWithoutADraw) {
  std::unique_ptr<Evolution> evolution = MarkedEvolution(5);
  std::vector<Program>& population = PopulationOf(*evolution);
  Reshape(population[1], "PROC2(SR,MR)");
  Reshape(population[2], "PROC2(SR,MR)");
  Reshape(population[3], "PROC2(MR,SR)");
  Reshape(population[4], "IBR(ML,PROC2(SR,SR))");
  scripted_rand::Script({});
  const PopulationFigures figures = evolution->GetPopulationFigures();
  EXPECT_EQ(scripted_rand::Draws(), 0);
  EXPECT_DOUBLE_EQ(figures.mean_size, 3.0);
  EXPECT_EQ(figures.largest_size, 5);
  EXPECT_EQ(figures.distinct_trees, 4);

  Reshape(population[0], "PROC2(SR,MR)");
  EXPECT_DOUBLE_EQ(evolution->GetPopulationFigures().mean_size, 3.4);
  EXPECT_EQ(evolution->GetPopulationFigures().distinct_trees, 3);
}

// An odd size breeds one extra child, which the figures count as the
// average does; the expected figures are counted here from the listings. A
// few generations of a larger population hold many copies of a few trees.
TEST(GetPopulationFiguresTest, CountsEveryProgramPresent) {
  const struct {
    int population;
    int generations;
    std::size_t present;
  } cases[] = {{7, 1, 8}, {300, 6, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.population);
    scripted_rand::Free(5);
    Evolution evolution(c.population);
    for (int generation = 0; generation < c.generations; ++generation) {
      evolution.UpdatePopulation();
    }
    std::vector<Program>& bred = PopulationOf(evolution);
    ASSERT_EQ(bred.size(), c.present);
    std::size_t total = 0;
    std::size_t largest = 0;
    std::set<std::string> listings;
    for (const Program& program : bred) {
      const std::size_t size = NodesOf(program.GetRoot()).size();
      total += size;
      largest = std::max(largest, size);
      listings.insert(Listing(program));
    }
    const PopulationFigures figures = evolution.GetPopulationFigures();
    EXPECT_DOUBLE_EQ(figures.mean_size,
                     static_cast<double>(total) / static_cast<double>(c.present));
    EXPECT_EQ(static_cast<std::size_t>(figures.largest_size), largest);
    EXPECT_EQ(static_cast<std::size_t>(figures.distinct_trees), listings.size());
  }
}

TEST(ChooseNodeTest, StopsOnAThreeInTenDraw) {
  TreePtr tree = Generate({2, 0, 6, 3, 0, 1, 7});
  for (int draw : {0, 1, 2, 12}) {
    scripted_rand::Script({draw});
    EXPECT_EQ(Evolution::ChooseNode(tree.get()), tree.get()) << draw;
    EXPECT_EQ(scripted_rand::Remaining(), 0);
  }
}

TEST(ChooseNodeTest, WalksIntoInnerChildrenAndStopsAboveLeaves) {
  TreePtr tree = Generate({2, 0, 6, 3, 0, 1, 7});
  TreeNode* ibr = tree->GetChild(0);
  TreeNode* iae = ibr->GetChild(1);
  const struct {
    std::vector<int> draws;
    const TreeNode* expected;
  } cases[] = {
      {{5, 1}, tree.get()},       // second child is a leaf
      {{5, 3}, tree.get()},       // 3 % 2 = 1
      {{5, 0, 2}, ibr},           // into IBR, stop there
      {{5, 0, 7, 0}, ibr},        // IBR's first child is a leaf
      {{5, 0, 7, 1, 9, 0}, iae},  // down to IAE, whose children are leaves
      {{3, 2, 4, 1, 8, 1}, iae},
  };
  for (const auto& c : cases) {
    scripted_rand::Script(c.draws);
    EXPECT_EQ(Evolution::ChooseNode(tree.get()), c.expected) << testing::PrintToString(c.draws);
    EXPECT_EQ(scripted_rand::Remaining(), 0) << testing::PrintToString(c.draws);
  }
}

TEST(ChooseNodeTest, NeverReturnsALeaf) {
  scripted_rand::Free(11);
  for (int i = 0; i < 300; ++i) {
    TreePtr tree(GenerateTreeNode(0, 3));
    if (tree->GetNumChildren() == 0) {
      continue;
    }
    const TreeNode* chosen = Evolution::ChooseNode(tree.get());
    EXPECT_EQ(chosen->GetNumChildren(), 2);
    EXPECT_EQ(NodeSet(tree.get()).count(chosen), 1u);
  }
}

struct MutateCase {
  const char* name;
  std::vector<int> tree_draws;
  std::vector<int> mutate_draws;
  const char* listing;
};

// The draws of each case come in the order walk, generator, slot; a
// different order would build a different tree.
TEST(MutateTest, ReplacesOneSubtreeWithDrawsInOrder) {
  const MutateCase cases[] = {
      {"leaf root: a whole new tree", {6}, {2, 4, 5}, "0 - PROC2\n 1 - MR\n 1 - ML\n"},
      {"root site at depth 0: full draw",
       {2, 6, 4},
       {0, 3, 4, 5, 1},
       "0 - PROC2\n 1 - SR\n 1 - IAE\n  2 - MR\n  2 - ML\n"},
      {"site at depth 1: one leaf draw",
       {2, 0, 6, 3, 0, 1, 7},
       {5, 0, 0, 1, 0},
       "0 - PROC2\n 1 - IBR\n  2 - ML\n  2 - IAE\n   3 - MR\n   3 - ML\n 1 - SR\n"},
      {"site at depth 1, deep slot released",
       {2, 0, 6, 3, 0, 1, 7},
       {5, 0, 0, 2, 1},
       "0 - PROC2\n 1 - IBR\n  2 - SR\n  2 - SR\n 1 - SR\n"},
  };
  for (const MutateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Program program = ProgramFrom(c.tree_draws);
    scripted_rand::Script(c.mutate_draws);
    Evolution::Mutate(program);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    EXPECT_EQ(Listing(program), c.listing);
  }
}

// With the limit 4 the site at depth 0 gets a subtree drawn against 3, whose
// own children are drawn against 4: here three inner levels below the root.
TEST(MutateTest, TheTreeDepthSetsTheNewSubtreesLimits) {
  Program program = ProgramFrom({2, 6, 4});
  scripted_rand::Script({0, 2, 2, 3, 9, 9, 9, 9, 1});
  Evolution::Mutate(program, {4}, PickMethod::kWalk);
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(program.GetRoot()), "PROC2(SR,PROC2(PROC2(IAE(SR,SR),SR),SR))");
}

TEST(MutateTest, ReadsTheStoredDepthWithoutRenumbering) {
  Program program = ProgramFrom({2, 0, 6, 3, 0, 1, 7});
  program.GetRoot()->GetChild(0)->SetDepth(0);
  // Walk to the IBR, which claims depth 0: the full draw 1 gives an IBL.
  scripted_rand::Script({5, 0, 0, 1, 4, 5, 0});
  Evolution::Mutate(program);
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(program.GetRoot()), "PROC2(IBR(IBL(MR,ML),IAE(MR,ML)),SR)");
}

// The parents' trees and the crossover's draws, and the babies each test
// compares: as their listings or as their shapes.
struct CrossoverCase {
  const char* name;
  std::vector<int> dad_draws;
  std::vector<int> mom_draws;
  std::vector<int> crossover_draws;
  const char* baby1;
  const char* baby2;
};

// mom: IBL(ML, IAE(IBR(MR, SR), SR)); the walks below stop at its IAE.
TEST(CrossoverTest, ExchangesOneSubtreeInEachCase) {
  const std::vector<int> mom = {1, 5, 3, 0, 0, 2, 6};
  const CrossoverCase cases[] = {
      {"both roots inner",
       {2, 6, 4},
       mom,
       {0, 5, 1, 2, 1, 0},
       "0 - PROC2\n 1 - SR\n  2 - IBR\n   3 - MR\n   3 - SR\n",
       "0 - IBL\n 1 - ML\n 1 - IAE\n 1 - MR\n  2 - SR\n"},
      {"dad a leaf",
       {5},
       mom,
       {5, 1, 2, 0},
       "  2 - IBR\n   3 - MR\n   3 - SR\n",
       "0 - IBL\n 1 - ML\n 1 - IAE\n0 - ML\n  2 - SR\n"},
      {"mom a leaf", {2, 6, 4}, {6}, {0, 3}, "0 - PROC2\n 1 - SR\n0 - SR\n", " 1 - MR\n"},
      // dad: PROC2(IBR(ML, SR), SR); the walk goes on at the root, into the
      // IBR and stops there, and takes its slot 0.
      {"mom a leaf, dad's walk below the root",
       {2, 0, 5, 6, 6},
       {4},
       {5, 0, 0, 0},
       "0 - PROC2\n 1 - IBR\n0 - MR\n  2 - SR\n 1 - SR\n",
       "  2 - ML\n"},
      {"both leaves", {4}, {6}, {}, "0 - MR\n", "0 - SR\n"},
  };
  for (const CrossoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    Program dad = ProgramFrom(c.dad_draws);
    dad.Fitness = 8;
    Program mom_program = ProgramFrom(c.mom_draws);
    mom_program.ProgramState = State(1, {1, 0});
    const std::string dad_listing = Listing(dad);
    const std::string mom_listing = Listing(mom_program);
    Program baby1 = ProgramFrom({9});
    Program baby2 = ProgramFrom({9});

    scripted_rand::Script(c.crossover_draws);
    Evolution::Crossover(dad, mom_program, baby1, baby2);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    EXPECT_EQ(Listing(baby1), c.baby1);
    EXPECT_EQ(Listing(baby2), c.baby2);
    EXPECT_EQ(baby1.Fitness, 8);
    EXPECT_EQ(baby2.ProgramState.list, (std::vector<int>{1, 0}));

    EXPECT_EQ(Listing(dad), dad_listing);
    EXPECT_EQ(Listing(mom_program), mom_listing);
    std::multiset<int> parent_kinds = KindsOf(dad.GetRoot());
    for (int kind : KindsOf(mom_program.GetRoot())) {
      parent_kinds.insert(kind);
    }
    std::multiset<int> child_kinds = KindsOf(baby1.GetRoot());
    for (int kind : KindsOf(baby2.GetRoot())) {
      child_kinds.insert(kind);
    }
    EXPECT_EQ(child_kinds, parent_kinds);
    for (const TreeNode* node : NodeSet(baby1.GetRoot())) {
      EXPECT_EQ(NodeSet(baby2.GetRoot()).count(node), 0u);
      EXPECT_EQ(NodeSet(dad.GetRoot()).count(node), 0u);
      EXPECT_EQ(NodeSet(mom_program.GetRoot()).count(node), 0u);
    }
  }
}

TEST(CrossoverTest, AMovedInnerRootKeepsItsDepthSoMutationHangsALeaf) {
  Program dad = ProgramFrom({5});
  Program mom = ProgramFrom({1, 5, 3, 0, 0, 2, 6});
  Program baby1 = ProgramFrom({9});
  Program baby2 = ProgramFrom({9});
  scripted_rand::Script({5, 1, 2, 0});
  Evolution::Crossover(dad, mom, baby1, baby2);
  ASSERT_EQ(baby1.GetRoot()->GetDepth(), 2);

  // The walk stops at the root; its stored depth 2 makes a leaf draw.
  scripted_rand::Script({0, 0, 1});
  Evolution::Mutate(baby1);
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(baby1.GetRoot()), "IBR(MR,MR)");
}

TEST(TournamentSelectTest, BestOfTheDrawsEarliestOnATie) {
  std::unique_ptr<Evolution> evolution = MarkedEvolution(10);
  std::vector<Program>& population = PopulationOf(*evolution);
  for (Program& program : population) {
    program.Fitness = 30;
  }
  population[5].Fitness = 4;
  population[9].Fitness = 4;
  population[2].Fitness = 7;
  const struct {
    std::vector<int> draws;
    int winner;
  } cases[] = {
      {{}, 0},             // no draws: program 0
      {{17}, 7},           // 17 % 10
      {{2, 5, 9, 15}, 5},  // 5 and 9 tie; 5 was drawn first
      {{9, 5, 25}, 9},
      {{1, 2, 1}, 2},
  };
  for (const auto& c : cases) {
    scripted_rand::Script(c.draws);
    Program chosen = evolution->TournamentSelect(static_cast<int>(c.draws.size()));
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    EXPECT_EQ(chosen.ProgramState.location, c.winner) << testing::PrintToString(c.draws);
    EXPECT_NE(chosen.GetRoot(), population[c.winner].GetRoot());
  }
  scripted_rand::Script({});
  Program chosen = evolution->TournamentSelect(-1);
  EXPECT_EQ(chosen.ProgramState.location, 0);
  chosen.Fitness = 0;
  EXPECT_EQ(population[0].Fitness, 30);
}

// A score is at most 10 lists of 36 disordered pairs; any score up to that
// wins when it is the best drawn, however high all the drawn scores are.
TEST(TournamentSelectTest, HighScoresWinWhenEveryDrawnScoreIsHigh) {
  std::unique_ptr<Evolution> evolution = MarkedEvolution(10);
  std::vector<Program>& population = PopulationOf(*evolution);
  const int fitnesses[] = {300, 250, 100, 360, 180, 359, 101, 360, 200, 120};
  for (int i = 0; i < 10; ++i) {
    population[i].Fitness = fitnesses[i];
  }
  const struct {
    std::vector<int> draws;
    int winner;
  } cases[] = {
      {{3}, 3},        // the largest possible score, drawn alone
      {{13, 7}, 3},    // two of 360: the earlier
      {{7, 3, 5}, 5},  // 359
      {{8, 6, 9}, 6},  // 101
      {{4, 2, 7}, 2},  // 100
  };
  for (const auto& c : cases) {
    scripted_rand::Script(c.draws);
    const Program chosen = evolution->TournamentSelect(static_cast<int>(c.draws.size()));
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    EXPECT_EQ(chosen.ProgramState.location, c.winner) << testing::PrintToString(c.draws);
  }
}

TEST(TournamentSelectTest, DrawsBelowPopSizeNotThePopulationSize) {
  scripted_rand::Free(5);
  Evolution evolution(7);
  evolution.UpdatePopulation();
  std::vector<Program>& population = PopulationOf(evolution);
  ASSERT_EQ(population.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    population[i].Fitness = i == 7 ? 0 : 50;
    population[i].ProgramState.location = i;
  }
  scripted_rand::Script({7});
  EXPECT_EQ(evolution.TournamentSelect(1).ProgramState.location, 0);
}

// The parents of the pair tests under `settings` with two programs:
// PROC2(SR, MR), scoring 5, and SR, scoring 3.
std::unique_ptr<Evolution> ParentsEvolution(SearchSettings settings) {
  settings.population = 2;
  scripted_rand::Always(9);
  auto evolution = std::make_unique<Evolution>(settings);
  std::vector<Program>& population = PopulationOf(*evolution);
  population[0] = ProgramFrom({2, 6, 4});
  population[0].Fitness = 5;
  population[1] = ProgramFrom({6});
  population[1].Fitness = 3;
  return evolution;
}

struct GenerationCase {
  const char* name;
  std::vector<int> mutation_draws;
  const char* baby1_listing;
  const char* baby2_listing;
};

// PopSize 2 breeds one pair: dad PROC2(SR, MR) (program 0, fitness 5) and
// mom SR (program 1, fitness 3). The crossover walks dad's copy to its root
// and takes slot 1, so before mutation baby1 is PROC2(SR, SR) and baby2 MR.
TEST(UpdatePopulationTest, OnePairInDrawOrderWithTheMutationBoundary) {
  const GenerationCase cases[] = {
      {"remainder 10 keeps baby1, 9 mutates baby2's leaf root",
       {110, 109, 1, 4, 5},
       "0 - PROC2\n 1 - SR\n 1 - SR\n",
       "0 - IBL\n 1 - MR\n 1 - ML\n"},
      {"remainder 9 mutates baby1 at its root, 10 keeps baby2",
       {9, 0, 4, 0, 10},
       "0 - PROC2\n 1 - MR\n 1 - SR\n",
       "0 - MR\n"},
  };
  for (const GenerationCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Evolution> evolution = ParentsEvolution(SearchSettings());
    std::vector<Program>& population = PopulationOf(*evolution);

    std::vector<int> draws(50, 0);     // dad: program 0 every time
    draws.insert(draws.end(), 50, 1);  // mom: program 1
    Append(draws, {9, 9});             // baby1 and baby2 trees, overwritten
    Append(draws, {0, 1});             // crossover: walk stops at dad's root, slot 1
    Append(draws, c.mutation_draws);
    Append(draws, SortedScoringDraws());
    scripted_rand::Script(draws);
    evolution->UpdatePopulation();
    EXPECT_EQ(scripted_rand::Remaining(), 0);

    ASSERT_EQ(population.size(), 2u);
    EXPECT_EQ(Listing(population[0]), c.baby1_listing);
    EXPECT_EQ(Listing(population[1]), c.baby2_listing);
    // Inherited scores are cleared; nothing here disorders a sorted list.
    EXPECT_EQ(population[0].Fitness, 0);
    EXPECT_EQ(population[1].Fitness, 0);
  }
}

// The shapes of the programs of the one generation that `evolution` breeds
// and scores from exactly the scripted `draws`; a test fails if it takes more
// or fewer.
std::vector<std::string> BredShapes(Evolution& evolution, const std::vector<int>& draws) {
  scripted_rand::Script(draws);
  evolution.UpdatePopulation();
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  std::vector<std::string> shapes;
  for (const Program& program : PopulationOf(evolution)) {
    shapes.push_back(Shape(program.GetRoot()));
  }
  return shapes;
}

// Tournaments of 3 draws, a mutation chance of 1 in 100 (a remainder of 0
// only) and a scoring of 2 lists of length 3 or 4: the pair of the test above
// with every draw that these settings change.
TEST(UpdatePopulationTest, TheSettingsSetTheTournamentTheMutationChanceAndTheScoring) {
  SearchSettings settings;
  settings.tournament = 3;
  settings.mutation = 1;
  settings.test_lists = 2;
  settings.min_length = 3;
  settings.max_length = 4;
  std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
  std::vector<Program>& population = PopulationOf(*evolution);

  std::vector<int> draws = {0, 0, 0, 1, 1, 1};  // dad: program 0; mom: program 1
  Append(draws, {9, 9, 0, 1});                  // the babies' trees; the crossover
  Append(draws, {100, 0, 4, 0, 1});             // remainder 0 mutates baby1's slot 0; 1 keeps baby2
  for (int cycle = 0; cycle < 2; ++cycle) {
    Append(draws, {0, 0, 1, 0, 0, 0, 0});  // length 3: 1, 0, 2
  }
  scripted_rand::Script(draws);
  evolution->UpdatePopulation();
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  ASSERT_EQ(population.size(), 2u);
  EXPECT_EQ(Shape(population[0].GetRoot()), "PROC2(MR,SR)");
  EXPECT_EQ(Shape(population[1].GetRoot()), "MR");
  EXPECT_EQ(population[1].Fitness, 2) << "the disorder of 1, 0, 2 on each of the two lists";
}

// The pair of OnePairInDrawOrderWithTheMutationBoundary bred with the tree
// depth 1, tournaments of one draw and a scoring of one list: a mutated
// subtree and a regrown leaf root are drawn against that limit. Below the
// limit a draw is a kind of its own (4 MR, 5 ML); at it, a leaf's (4 SR, 5
// MR), which the default limit 3 would not give here.
TEST(UpdatePopulationTest, TheTreeDepthLimitsTheSubtreesMutationGrows) {
  const GenerationCase cases[] = {
      {"baby2's leaf root regrown: IBL, then two leaves",
       {10, 9, 1, 4, 5},
       "PROC2(SR,SR)",
       "IBL(SR,MR)"},
      {"baby1 mutated at its root: a leaf in slot 0", {9, 0, 5, 0, 10}, "PROC2(MR,SR)", "MR"},
  };
  for (const GenerationCase& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSettings settings;
    settings.tree_depth = 1;
    settings.tournament = 1;
    settings.test_lists = 1;
    std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
    std::vector<int> draws = {0, 1, 9, 9, 0, 1};  // dad, mom, the babies' trees, the crossover
    Append(draws, c.mutation_draws);
    Append(draws, std::vector<int>(11, 0));
    EXPECT_EQ(BredShapes(*evolution, draws),
              (std::vector<std::string>{c.baby1_listing, c.baby2_listing}));
  }
}

// A chance of 0 in 100 accepts no remainder, and still makes the draw.
TEST(UpdatePopulationTest, AMutationChanceOfZeroDrawsButNeverMutates) {
  SearchSettings settings;
  settings.tournament = 1;
  settings.mutation = 0;
  settings.test_lists = 1;
  std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
  std::vector<int> draws = {0, 1, 9, 9, 0, 1, 0, 0};
  Append(draws, std::vector<int>(11, 0));
  EXPECT_EQ(BredShapes(*evolution, draws), (std::vector<std::string>{"PROC2(SR,SR)", "MR"}));
}

// Under a crossover chance of 90 the pair's first draw after its two
// tournaments decides it: a remainder of 89 crosses the pair as a chance of
// 100 does, 90 leaves it two copies of its parents and draws no tree and no
// crossover point. A chance of 0 still draws. Mutation follows either way.
TEST(UpdatePopulationTest, TheCrossoverChanceIsTheFirstDrawAfterThePairsSelections) {
  const struct {
    int crossover;
    std::vector<int> draws;
    const char* baby1;
    const char* baby2;
  } cases[] = {
      {90, {0, 1, 89, 9, 9, 0, 1, 10, 10}, "PROC2(SR,SR)", "MR"},
      {90, {0, 1, 90, 10, 10}, "PROC2(SR,MR)", "SR"},
      {90, {0, 1, 190, 9, 0, 4, 0, 10}, "PROC2(MR,MR)", "SR"},
      {0, {0, 1, 0, 10, 10}, "PROC2(SR,MR)", "SR"},
      {100, {0, 1, 9, 9, 0, 1, 10, 10}, "PROC2(SR,SR)", "MR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.draws));
    SearchSettings settings;
    settings.tournament = 1;
    settings.crossover = c.crossover;
    settings.test_lists = 1;
    std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
    std::vector<int> draws = c.draws;
    Append(draws, std::vector<int>(11, 0));
    EXPECT_EQ(BredShapes(*evolution, draws), (std::vector<std::string>{c.baby1, c.baby2}));
  }
}

// Under the function set IBL+ML (IBL 1 and ML 1 below the limit, ML alone at
// it) the babies' trees that crossover overwrites draw as that set grows
// them, IBL(ML,ML) and ML, and a mutation grows its subtree from the set.
TEST(UpdatePopulationTest, AFunctionSetGrowsTheSkippedTreesAndTheMutationsFromItsKinds) {
  SearchSettings settings;
  settings.tournament = 1;
  settings.test_lists = 1;
  settings.function_set = KindSet().With(IBL).With(ML);
  std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
  std::vector<int> draws = {0, 1};    // dad: program 0, PROC2(SR,MR); mom: program 1, SR
  Append(draws, {0, 1, 1, 1});        // the babies' trees: IBL(ML,ML), then ML
  Append(draws, {0, 1});              // the crossover: dad's root, its slot 1 for mom's root
  Append(draws, {5, 0, 0, 1, 1, 0});  // baby1 mutated at its root's slot 0: IBL(ML,ML)
  Append(draws, {50});                // baby2 kept
  Append(draws, std::vector<int>(11, 0));
  EXPECT_EQ(BredShapes(*evolution, draws),
            (std::vector<std::string>{"PROC2(IBL(ML,ML),SR)", "MR"}));
}

// Elites are the lowest scores in a stable order, copied first without a
// draw; the pairs then fill the population, an odd remainder giving one
// program more, and every program is scored anew.
TEST(UpdatePopulationTest, ElitesLeadTheNextPopulationInTheirOrderAndPairsFillIt) {
  SearchSettings settings;
  settings.population = 4;
  settings.tournament = 1;
  settings.mutation = 0;
  settings.test_lists = 1;
  settings.elitism = 3;
  scripted_rand::Always(9);
  Evolution evolution(settings);
  std::vector<Program>& population = PopulationOf(evolution);
  const struct {
    std::vector<int> draws;
    int score;
  } programs[] = {{{2, 6, 4}, 5}, {{6}, 3}, {{4}, 3}, {{6}, 1}};
  for (std::size_t i = 0; i < population.size(); ++i) {
    population[i] = ProgramFrom(programs[i].draws);
    population[i].Fitness = programs[i].score;
  }
  // One pair: program 0 and program 1, crossed, neither mutated.
  std::vector<int> draws = {0, 1, 9, 9, 0, 1, 0, 0};
  Append(draws, std::vector<int>(11, 0));
  EXPECT_EQ(BredShapes(evolution, draws),
            (std::vector<std::string>{"SR", "SR", "MR", "PROC2(SR,SR)", "MR"}));
  for (const Program& program : population) {
    EXPECT_EQ(program.Fitness, 0) << "scored on the new, sorted list";
  }
}

// Scores of 0 to 4 in a repeating pattern give each score many programs;
// above 16 programs a sort that is not stable need not keep them in order.
// The expected order is made by collecting the indices score by score.
TEST(ElitesTest, TheLowestScoresAndOnATieTheEarlierProgramFirstInLargePopulations) {
  for (const int size : {17, 40, 100}) {
    SCOPED_TRACE(size);
    std::unique_ptr<Evolution> evolution = MarkedEvolution(size);
    std::vector<Program>& population = PopulationOf(*evolution);
    for (int i = 0; i < size; ++i) {
      population[i].Fitness = i * 7 % 5;
    }
    std::vector<int> by_score;
    for (int score = 0; score < 5; ++score) {
      for (int i = 0; i < size; ++i) {
        if (population[i].Fitness == score) {
          by_score.push_back(i);
        }
      }
    }
    for (const int count : {1, size / 2, size - 1}) {
      EXPECT_EQ(EvolutionTestPeer::Elites(*evolution, count),
                std::vector<int>(by_score.begin(), by_score.begin() + count))
          << count << " elites";
    }
  }
}

std::unique_ptr<Evolution> LexicaseEvolution(int size) {
  SearchSettings settings;
  settings.population = size;
  settings.selection = Selection::kLexicase;
  settings.test_lists = 1;
  scripted_rand::Always(9);
  return std::make_unique<Evolution>(settings);
}

// Five programs on three lists, program 4 scoring as program 1 does. The
// shuffle draws j for i = 2, then for i = 1; each list in the shuffled order
// keeps the lowest scores among the candidates left, and one more draw picks
// among several left after every list, none when one is left.
TEST(LexicaseTest, ListsInTheShuffledOrderNarrowTheCandidatesAndOneDrawBreaksATie) {
  std::unique_ptr<Evolution> evolution = LexicaseEvolution(5);
  EvolutionTestPeer::ListScores(*evolution) = {
      {0, 0, 1, 1, 0},
      {1, 0, 0, 1, 0},
      {0, 1, 1, 0, 1},
  };
  const struct {
    std::vector<int> draws;
    int winner;
  } cases[] = {
      {{2, 1, 3}, 4},  // lists 0, 1, 2: programs 0, 1, 4; then 1, 4; a tie, 3 % 2
      {{2, 1, 4}, 1},  // the same, 4 % 2
      {{1, 0}, 0},     // lists 2, 0, 1: programs 0, 3; then 0 alone
      {{0, 0, 5}, 4},  // lists 1, 2, 0: programs 1, 2, 4; the same; then 1, 4
      {{2, 0, 2}, 1},  // lists 1, 0, 2: programs 1, 2, 4; then 1, 4 to the end
      {{1, 1}, 0},     // lists 0, 2, 1: programs 0, 1, 4; then 0 alone
  };
  for (const auto& c : cases) {
    scripted_rand::Script(c.draws);
    EXPECT_EQ(EvolutionTestPeer::LexicaseWinner(*evolution), c.winner)
        << testing::PrintToString(c.draws);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
  }
}

// Six programs on three lists, one for each order of the lists: each scores
// on a list the list's place in its order, so the winner names the whole
// order the shuffle made. The Fisher-Yates shuffle swaps place 2 with a
// place from 0 to 2 (the first draw % 3), then place 1 with 0 or 1 (the
// second % 2); the six pairs of draws make the six orders, none of them
// with a tie left to draw for.
TEST(LexicaseTest, TheShuffleSwapsEachPlaceWithItselfOrAnEarlierOne) {
  std::unique_ptr<Evolution> evolution = LexicaseEvolution(6);
  // Programs 0 to 5 for the orders 012, 021, 102, 120, 201 and 210.
  EvolutionTestPeer::ListScores(*evolution) = {
      {0, 0, 1, 2, 1, 2},
      {1, 2, 0, 0, 2, 1},
      {2, 1, 2, 1, 0, 0},
  };
  const struct {
    std::vector<int> draws;
    int winner;
  } cases[] = {
      {{0, 0}, 3},  // 2 with 0: 210; 1 with 0: 120
      {{0, 1}, 5},  // 210; 1 stays: 210
      {{1, 0}, 4},  // 2 with 1: 021; 1 with 0: 201
      {{1, 1}, 1},  // 021
      {{2, 0}, 2},  // 2 stays: 012; 1 with 0: 102
      {{2, 1}, 0},  // 012
  };
  for (const auto& c : cases) {
    scripted_rand::Script(c.draws);
    EXPECT_EQ(EvolutionTestPeer::LexicaseWinner(*evolution), c.winner)
        << testing::PrintToString(c.draws);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
  }
}

// Under lexicase a scoring keeps every program's score on each of its lists,
// which is the interpreter's score of the program on that list, by the
// compiled scoring and, for lists longer than it takes, without it; a reset
// of the scores forgets them, and a scoring starts with one.
TEST(LexicaseTest, EachCycleRecordsEveryProgramsScoreOnItsList) {
  for (const int length : {7, kMaxScoredLength + 1}) {
    SCOPED_TRACE(length);
    SearchSettings settings;
    settings.population = 3;
    settings.selection = Selection::kLexicase;
    settings.min_length = length;
    settings.max_length = length + 1;
    settings.test_lists = 3;
    scripted_rand::Always(9);
    Evolution evolution(settings);
    std::vector<Program>& population = PopulationOf(evolution);
    population[0] = ProgramFrom({6});
    population[1] = ProgramFrom({4});
    population[2] = ProgramFrom({2, 6, 4});
    evolution.ResetFitnesses();
    EXPECT_TRUE(EvolutionTestPeer::ListScores(evolution).empty());
    scripted_rand::Free(3);
    evolution.EvaluatePopulation();
    EXPECT_EQ(EvolutionTestPeer::ListScores(evolution).size(), 1u) << "one cycle, one list";
    scripted_rand::Free(11);
    std::vector<std::vector<int>> lists(3);
    for (std::vector<int>& list : lists) {
      list = EvolutionTestPeer::DrawTestList(evolution);
    }
    scripted_rand::Free(11);
    EvolutionTestPeer::Score(evolution);
    const std::vector<std::vector<int>>& scores = EvolutionTestPeer::ListScores(evolution);
    ASSERT_EQ(scores.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      int total = 0;
      for (int k = 0; k < 3; ++k) {
        Program alone = population[i];
        alone.Fitness = 0;
        Evolution::CalculateFitness(alone, lists[k]);
        EXPECT_EQ(scores[k][i], alone.Fitness) << "list " << k << ", program " << i;
        total += scores[k][i];
      }
      EXPECT_EQ(population[i].Fitness, total);
    }
  }
}

// Lexicase replaces each of the pair's two tournaments: on one list of tied
// scores there is nothing to shuffle, and each selection's one draw picks
// its parent; the crossover and mutation follow as after tournaments.
TEST(LexicaseTest, EachParentOfAPairIsOneLexicaseSelection) {
  SearchSettings settings;
  settings.selection = Selection::kLexicase;
  settings.test_lists = 1;
  std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
  std::vector<Program>& population = PopulationOf(*evolution);
  EvolutionTestPeer::ListScores(*evolution) = {{4, 4}};
  std::vector<int> draws = {2, 3, 9, 9, 0, 1, 10, 10};
  Append(draws, std::vector<int>(11, 0));
  scripted_rand::Script(draws);
  evolution->UpdatePopulation();
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(population[0].GetRoot()), "PROC2(SR,SR)");
  EXPECT_EQ(Shape(population[1].GetRoot()), "MR");
  EXPECT_EQ(EvolutionTestPeer::ListScores(*evolution), (std::vector<std::vector<int>>{{0, 0}}));
}

// Under lexicographic parsimony a contestant that ties the winner's score
// wins with fewer nodes, never with as many or more; the draws are the same.
TEST(TournamentSelectTest, LexicographicParsimonyGivesATieToTheSmallerTree) {
  SearchSettings settings;
  settings.population = 6;
  settings.parsimony = Parsimony::kLexicographic;
  scripted_rand::Always(9);
  Evolution evolution(settings);
  std::vector<Program>& population = PopulationOf(evolution);
  const std::vector<int> trees[] = {{6}, {2, 6, 4}, {4}, {2, 2, 6, 4, 6}, {6}, {2, 6, 6}};
  const int scores[] = {9, 4, 4, 4, 7, 4};
  for (int i = 0; i < 6; ++i) {
    population[i] = ProgramFrom(trees[i]);
    population[i].Fitness = scores[i];
    population[i].ProgramState.location = i;
  }
  const struct {
    std::vector<int> draws;
    int winner;
  } cases[] = {
      {{1, 2}, 2},     // 3 nodes, then 1
      {{2, 1}, 2},     // 1 node, then 3: not fewer
      {{3, 1, 5}, 1},  // 5 nodes, then 3, then 3: the earlier of the two
      {{0, 4, 3}, 3},  // a lower score wins whatever its size
      {{2, 0}, 2},     // a smaller tree with a higher score loses
  };
  for (const auto& c : cases) {
    scripted_rand::Script(c.draws);
    EXPECT_EQ(evolution.TournamentSelect(static_cast<int>(c.draws.size())).ProgramState.location,
              c.winner)
        << testing::PrintToString(c.draws);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
  }
}

// A tournament of A (score 5, 5 nodes), B (5, 7), C (2, 1) and D (2, 3):
// B ties A and is larger; C wins on its score, and D ties C but is larger
// than C, not than A, whose size counts no more once C leads.
TEST(TournamentSelectTest, LexicographicParsimonyComparesWithTheSizeOfTheCurrentWinner) {
  SearchSettings settings;
  settings.population = 4;
  settings.parsimony = Parsimony::kLexicographic;
  scripted_rand::Always(9);
  Evolution evolution(settings);
  std::vector<Program>& population = PopulationOf(evolution);
  const struct {
    std::vector<int> tree;
    int size;
    int score;
  } programs[] = {
      {{2, 6, 2, 6, 6}, 5, 5},
      {{2, 2, 6, 6, 2, 6, 6}, 7, 5},
      {{6}, 1, 2},
      {{2, 6, 6}, 3, 2},
  };
  for (int i = 0; i < 4; ++i) {
    population[i] = ProgramFrom(programs[i].tree);
    ASSERT_EQ(CountNodes(population[i].GetRoot()), programs[i].size);
    population[i].Fitness = programs[i].score;
  }
  scripted_rand::Script({0, 1, 2, 3});
  const Program winner = evolution.TournamentSelect(4);
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(winner.GetRoot()), "SR");
}

}  // namespace

namespace {

std::vector<int> SizesOf(Evolution& evolution) {
  std::vector<int> sizes;
  for (const Program& program : PopulationOf(evolution)) {
    sizes.push_back(CountNodes(program.GetRoot()));
  }
  return sizes;
}

// Tree depth 3: programs 0 to 2 by the full method with the limits 1, 2 and
// 3, programs 3 to 5 by the grow method with the same limits, program 6 full
// again with the limit 1. Every draw 2 makes PROC2s over SRs under either
// method, so the sizes show the limits; every draw 5 makes an IBL under the
// full method and an ML leaf under the grow method, so they show the methods.
TEST(EvolutionTest, RampedHalfAndHalfCyclesTheDepthsAndAlternatesTheMethods) {
  const struct {
    int draw;
    std::vector<int> sizes;
  } cases[] = {
      {2, {3, 7, 15, 3, 7, 15, 3}},
      {5, {3, 7, 15, 1, 1, 1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    SearchSettings settings;
    settings.population = 7;
    settings.init = InitMethod::kRamped;
    scripted_rand::Always(c.draw);
    Evolution evolution(settings);
    EXPECT_EQ(SizesOf(evolution), c.sizes);
  }
}

// PROC2(IBR(SR, ML), IAE(MR, MR)): its inner nodes in pre-order are the
// root, the IBR and the IAE.
TEST(ChooseUniformNodeTest, OneDrawReducedByTheInnerNodesPicksThemInPreOrder) {
  TreePtr tree = Generate({2, 0, 6, 5, 3, 4, 4});
  const struct {
    int draw;
    const TreeNode* expected;
  } cases[] = {
      {0, tree.get()},
      {1, tree->GetChild(0)},
      {2, tree->GetChild(1)},
      {5, tree->GetChild(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    scripted_rand::Script({c.draw});
    EXPECT_EQ(Evolution::ChooseUniformNode(tree.get()), c.expected);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
  }
}

// The uniform pick takes one draw per inner tree where the walk takes its
// own; the slot draws, and a leaf root's exchange, are as the walk's.
TEST(CrossoverTest, TheUniformPickDrawsOnceForEachInnerParent) {
  const CrossoverCase cases[] = {
      {"both roots inner: dad's IBR, mom's root",
       {2, 0, 6, 5, 4},
       {2, 6, 4},
       {1, 0, 0, 1},
       "PROC2(IBR(MR,ML),MR)",
       "PROC2(SR,SR)"},
      {"dad a leaf", {5}, {2, 6, 4}, {0, 1}, "MR", "PROC2(SR,ML)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Program dad = ProgramFrom(c.dad_draws);
    const Program mom = ProgramFrom(c.mom_draws);
    Program baby1 = ProgramFrom({9});
    Program baby2 = ProgramFrom({9});
    scripted_rand::Script(c.crossover_draws);
    Evolution::Crossover(dad, mom, baby1, baby2, PickMethod::kUniform);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    EXPECT_EQ(Shape(baby1.GetRoot()), c.baby1);
    EXPECT_EQ(Shape(baby2.GetRoot()), c.baby2);
  }
}

// PROC2(IBR(SR, ML), MR): the pick's one draw takes the IBR at depth 1, below
// which the default limit leaves a single leaf (MR), hung in slot 1.
TEST(MutateTest, TheUniformPickChoosesTheSiteWithOneDraw) {
  Program program = ProgramFrom({2, 0, 6, 5, 4});
  scripted_rand::Script({1, 0, 1});
  Evolution::Mutate(program, GrowthRule(), PickMethod::kUniform);
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(program.GetRoot()), "PROC2(IBR(SR,MR),MR)");
}

// One pair under tournaments of one draw and one scoring list, bred with the
// draws of OnePairInDrawOrderWithTheMutationBoundary's first case: baby1
// PROC2(SR, SR) and baby2 IBL(MR, ML), three nodes each. A limit below that
// makes each a copy of its parent, dad PROC2(SR, MR) and mom SR, on the very
// same draws.
TEST(UpdatePopulationTest, TheSizeLimitCopiesTheParentWithTheDrawsUnchanged) {
  const struct {
    int max_size;
    const char* baby1;
    const char* baby2;
  } cases[] = {
      {0, "PROC2(SR,SR)", "IBL(MR,ML)"},
      {3, "PROC2(SR,SR)", "IBL(MR,ML)"},
      {2, "PROC2(SR,MR)", "SR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_size);
    SearchSettings settings;
    settings.tournament = 1;
    settings.test_lists = 1;
    settings.max_size = c.max_size;
    std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
    std::vector<Program>& population = PopulationOf(*evolution);
    std::vector<int> draws = {0, 1, 9, 9, 0, 1};  // the parents, the babies' trees, the crossover
    Append(draws, {110, 109, 1, 4, 5});           // baby1 kept; baby2's root an IBL(MR, ML)
    Append(draws, std::vector<int>(11, 0));
    scripted_rand::Script(draws);
    evolution->UpdatePopulation();
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    ASSERT_EQ(population.size(), 2u);
    EXPECT_EQ(Shape(population[0].GetRoot()), c.baby1);
    EXPECT_EQ(Shape(population[1].GetRoot()), c.baby2);
    EXPECT_EQ(population[0].GetRoot()->GetChild(0)->GetDepth(), 1);
  }
}

std::vector<std::string> ListingsOf(Evolution& evolution) {
  std::vector<std::string> listings;
  for (const Program& program : PopulationOf(evolution)) {
    listings.push_back(Listing(program) + " scores " + std::to_string(program.Fitness));
  }
  return listings;
}

// What a generation after the first holds, counted in the population and
// told by BredPopulation alike: children come in pairs after the elites, so
// an odd number wanted gives one more; random search breeds no pairs.
TEST(UpdatePopulationTest, AGenerationHoldsWhatBredPopulationTells) {
  const struct {
    int population;
    int elitism;
    SearchMethod search;
    int programs;
  } cases[] = {
      {7, 0, SearchMethod::kGp, 8},     {7, 1, SearchMethod::kGp, 7},
      {8, 1, SearchMethod::kGp, 9},     {8, 0, SearchMethod::kGp, 8},
      {7, 0, SearchMethod::kRandom, 7}, {8, 0, SearchMethod::kRandom, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.population) + " with " + std::to_string(c.elitism) +
                 " elites, search " + std::to_string(static_cast<int>(c.search)));
    SearchSettings settings;
    settings.population = c.population;
    settings.elitism = c.elitism;
    settings.search = c.search;
    EXPECT_EQ(BredPopulation(settings), c.programs);
    scripted_rand::Free(3);
    Evolution evolution(settings);
    evolution.UpdatePopulation();
    EXPECT_EQ(PopulationOf(evolution).size(), static_cast<std::size_t>(c.programs));
  }
}

// Under random search a generation is the population, scores and all, that
// a new engine builds from the same generator state, under either init.
TEST(UpdatePopulationTest, RandomSearchBuildsAFreshPopulationFromTheGeneratorsState) {
  for (const InitMethod init : {InitMethod::kGrow, InitMethod::kRamped}) {
    SCOPED_TRACE(static_cast<int>(init));
    SearchSettings settings;
    settings.population = 9;
    settings.init = init;
    settings.search = SearchMethod::kRandom;
    scripted_rand::Free(3);
    Evolution evolution(settings);
    scripted_rand::Free(4);
    evolution.UpdatePopulation();
    const int draws = scripted_rand::Draws();

    scripted_rand::Free(4);
    Evolution fresh(settings);
    EXPECT_EQ(scripted_rand::Draws(), draws);
    EXPECT_EQ(ListingsOf(evolution), ListingsOf(fresh));
  }
}

}  // namespace

namespace {

// The state that `passes` passes of `program`'s tree leave, run one by one
// from cursor 0 over `list`.
State StateAfterPasses(Program program, const std::vector<int>& list, int passes) {
  program.ProgramState = State(0, list);
  for (int pass = 0; pass < passes; ++pass) {
    program.UpdateState();
  }
  return program.ProgramState;
}

void ExpectSameState(const State& state, const State& expected) {
  EXPECT_EQ(state.location, expected.location);
  EXPECT_EQ(state.list, expected.list);
}

// One evaluation cycle's additions to every score, and the state it leaves
// each program, against the interpreter running every pass of each program
// on the same list.
void ExpectACycleScoresAsTheInterpreter(Evolution& evolution, int passes, unsigned seed) {
  const std::vector<Program> before = PopulationOf(evolution);
  scripted_rand::Free(seed);
  const std::vector<int> list = EvolutionTestPeer::DrawTestList(evolution);
  scripted_rand::Free(seed);
  evolution.EvaluatePopulation();
  const std::vector<Program>& after = PopulationOf(evolution);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE("program " + std::to_string(i) + " on " + testing::PrintToString(list));
    Program interpreted = before[i];
    interpreted.Fitness = 0;
    Evolution::CalculateFitness(interpreted, list, passes);
    ASSERT_EQ(after[i].Fitness - before[i].Fitness, interpreted.Fitness);
    ExpectSameState(after[i].ProgramState, StateAfterPasses(before[i], list, passes));
  }
}

TEST(PopulationScoringTest, EqualTreesOfOneGenerationEachScoreAsTheInterpreterScoresThem) {
  SearchSettings settings;
  settings.population = 200;
  scripted_rand::Free(1);
  Evolution evolution(settings);
  for (int generation = 0; generation < 3; ++generation) {
    evolution.UpdatePopulation();
  }
  ASSERT_LT(evolution.GetPopulationFigures().distinct_trees, settings.population / 2)
      << "the population repeats its trees";
  ExpectACycleScoresAsTheInterpreter(evolution, settings.passes, 2);
}

// The construction's scoring (its every test list, the last of them leaving
// each program's state) and a bred generation's cycle, at the edges of what the settings allow, the
// lists beyond what the compiled scoring holds among them.
TEST(PopulationScoringTest, ScoresAsTheInterpreterAtTheSettingsExtremes) {
  const struct {
    const char* name;
    int passes;
    int test_lists;
    int min_length;
    int max_length;
  } cases[] = {
      {"one pass", 1, 10, 5, 9},        {"lists of 2", 100, 10, 2, 2},
      {"lists of 12", 100, 10, 12, 12}, {"one test list", 100, 1, 5, 9},
      {"lists of 1", 100, 10, 1, 1},    {"2000 passes", 2000, 3, 3, 12},
      {"lists of 16", 100, 2, 16, 16},  {"lists of 17 to 20", 100, 2, 17, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSettings settings;
    settings.population = 80;
    settings.passes = c.passes;
    settings.test_lists = c.test_lists;
    settings.min_length = c.min_length;
    settings.max_length = c.max_length;
    scripted_rand::Free(3);
    Evolution evolution(settings);

    scripted_rand::Free(3);
    std::vector<Program> programs;
    programs.reserve(static_cast<std::size_t>(settings.population));
    for (int i = 0; i < settings.population; ++i) {
      programs.emplace_back(Growth(settings));
    }
    for (int cycle = 0; cycle < c.test_lists; ++cycle) {
      const std::vector<int> list = EvolutionTestPeer::DrawTestList(evolution);
      for (Program& program : programs) {
        Evolution::CalculateFitness(program, list, c.passes);
      }
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
      SCOPED_TRACE("program " + std::to_string(i));
      ASSERT_EQ(PopulationOf(evolution)[i].Fitness, programs[i].Fitness);
      ExpectSameState(PopulationOf(evolution)[i].ProgramState, programs[i].ProgramState);
    }

    evolution.UpdatePopulation();
    ExpectACycleScoresAsTheInterpreter(evolution, c.passes, 4);
  }
}

}  // namespace

namespace {

// SR, MR and IAE(ML, MR) on 1 0 2. SR sorts it at the first pass and
// unsorts it at the second; MR takes the cursor round the 3 places; IAE(ML,
// MR) takes it from 0 to 1, then between 1 and 2. Each cycle starts afresh:
// the second leaves what the first did, not what 200 passes would.
// The copies that GetBestProgram and TournamentSelect return carry the state.
TEST(ProgramStateTest, EachCycleLeavesEveryProgramTheStateOfItsLastPass) {
  const struct {
    int passes;
    int cursors[3];
    std::vector<int> sr_list;
  } cases[] = {
      {100, {0, 1, 2}, {1, 0, 2}},
      {99, {0, 0, 1}, {0, 1, 2}},
  };
  const std::vector<int> list = {1, 0, 2};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.passes) + " passes");
    SearchSettings settings;
    settings.population = 3;
    settings.test_lists = 1;
    settings.min_length = 3;
    settings.max_length = 3;
    settings.passes = c.passes;
    scripted_rand::Always(9);
    Evolution evolution(settings);
    std::vector<Program>& population = PopulationOf(evolution);
    population = {ProgramFrom({6}), ProgramFrom({4}), ProgramFrom({3, 5, 4})};
    ASSERT_EQ(Shape(population[2].GetRoot()), "IAE(ML,MR)");
    const State expected[] = {State(c.cursors[0], c.sr_list), State(c.cursors[1], list),
                              State(c.cursors[2], list)};
    for (int cycle = 0; cycle < 2; ++cycle) {
      SCOPED_TRACE("cycle " + std::to_string(cycle));
      scripted_rand::Script({0, 0, 1, 2, 2, 2, 2});  // length 3; exchanges 0 and 1: 1 0 2
      evolution.EvaluatePopulation();
      EXPECT_EQ(scripted_rand::Remaining(), 0);
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("program " + std::to_string(i));
        ExpectSameState(population[i].ProgramState, expected[i]);
      }
    }
    ExpectSameState(evolution.GetBestProgram().ProgramState, expected[0]);
    scripted_rand::Script({2});
    ExpectSameState(evolution.TournamentSelect(1).ProgramState, expected[2]);
  }
}

// The pair of AMutationChanceOfZeroDrawsButNeverMutates, scored on two lists
// with 99 passes: each child is left the state of its last pass on the
// second list, 3 1 2 0, not on the first; the crossed PROC2(SR, SR) swaps
// back what it swaps, and MR's cursor ends at 99 % 4.
TEST(ProgramStateTest, AGenerationsChildrenHoldTheStateOfTheirLastPassOnTheLastList) {
  SearchSettings settings;
  settings.tournament = 1;
  settings.mutation = 0;
  settings.test_lists = 2;
  settings.min_length = 3;
  settings.max_length = 4;
  settings.passes = 99;
  std::unique_ptr<Evolution> evolution = ParentsEvolution(settings);
  std::vector<int> draws = {0, 1, 9, 9, 0, 1, 0, 0};
  Append(draws, {0, 0, 1, 2, 2, 2, 2});        // length 3: 1 0 2
  Append(draws, {1, 0, 3, 1, 1, 1, 1, 1, 1});  // length 4: 3 1 2 0
  EXPECT_EQ(BredShapes(*evolution, draws), (std::vector<std::string>{"PROC2(SR,SR)", "MR"}));
  const std::vector<Program>& population = PopulationOf(*evolution);
  ExpectSameState(population[0].ProgramState, State(0, {3, 1, 2, 0}));
  ExpectSameState(population[1].ProgramState, State(3, {3, 1, 2, 0}));
}

}  // namespace
