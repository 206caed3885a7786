#include "CompiledTree.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Program.h"
#include "ScriptedRand.h"
#include "TestSupport.h"
#include "TreeNode.h"

namespace {

std::string CodesOf(const std::string& shape) {
  std::string codes;
  for (const Nodes kind : ShapeKinds(shape)) {
    codes.push_back(static_cast<char>('0' + kind));
  }
  return codes;
}

// Worked by hand: what each test may know where it stands, and what the
// tree it leaves makes of it.
TEST(PassCodesTest, DropsTheTestsThatDecideNothing) {
  const struct {
    const char* tree;
    const char* passes;  // the tree with the same passes that the codes name
  } cases[] = {
      {"IAE(IAE(MR,SR),ML)", "IAE(MR,ML)"},                              // known true
      {"IAE(ML,IAE(SR,MR))", "IAE(ML,MR)"},                              // known false
      {"IBR(IBR(SR,MR),ML)", "IBR(SR,ML)"},                              // each comparison
      {"IBL(ML,IBL(SR,MR))", "IBL(ML,MR)"},                              // of its own
      {"IAE(IBR(IAE(SR,ML),MR),ML)", "IAE(IBR(SR,MR),ML)"},              // across another test
      {"IAE(PROC2(SR,IAE(MR,ML)),ML)", "IAE(PROC2(SR,MR),ML)"},          // a swap leaves the cursor
      {"IBR(PROC2(SR,IBR(MR,ML)),SR)", "IBR(PROC2(SR,IBR(MR,ML)),SR)"},  // but not the list
      {"IAE(PROC2(MR,IAE(SR,ML)),ML)", "IAE(PROC2(MR,IAE(SR,ML)),ML)"},  // a move forgets
      {"IBR(SR,SR)", "SR"},                                              // both ways alike
      {"IBR(IAE(MR,MR),MR)", "MR"},                                      // once made alike
      {"PROC2(IAE(SR,SR),IAE(ML,MR))", "PROC2(SR,IAE(ML,MR))"},          // neither way known after
      {"PROC2(IAE(IBR(SR,ML),SR),IAE(ML,MR))", "PROC2(IAE(IBR(SR,ML),SR),IAE(ML,MR))"},
      {"PROC2(IAE(IBR(SR,SR),SR),IAE(ML,MR))", "PROC2(SR,IAE(ML,MR))"},
      {"PROC2(IAE(SR,IBR(SR,ML)),IAE(ML,MR))", "PROC2(IAE(SR,IBR(SR,ML)),IAE(ML,MR))"},
      // Known after either way the IBR takes.
      {"IAE(PROC2(IBR(SR,PROC2(SR,SR)),IAE(MR,ML)),ML)", "IAE(PROC2(IBR(SR,PROC2(SR,SR)),MR),ML)"},
  };
  for (const auto& c : cases) {
    const TreePtr tree = TreeFromKinds(ShapeKinds(c.tree));
    EXPECT_EQ(PassCodes(tree.get()), CodesOf(c.passes)) << c.tree;
  }
}

// Random trees deep enough to hold every kind of dropped test, one pass from
// random states of every length up to 12 with the cursor anywhere, against
// the interpreter.
TEST(CompiledTreeTest, APassOfTheCompiledTreeIsThePassOfTheInterpreter) {
  std::mt19937 states(3);
  scripted_rand::Free(5);
  for (int t = 0; t < 2000; ++t) {
    const TreePtr tree(GenerateTreeNode(0, 7, {7}));
    const CompiledTree compiled(tree.get());
    for (int length = 1; length <= 12; ++length) {
      std::vector<int> list(length);
      std::iota(list.begin(), list.end(), 0);
      std::shuffle(list.begin(), list.end(), states);
      const int cursor = static_cast<int>(states() % static_cast<unsigned>(length));
      State state(cursor, list);
      Program::ReadNode(tree.get(), state);
      std::vector<unsigned char> bytes(list.begin(), list.end());
      const int here = compiled.Pass(bytes.data(), length, cursor);
      ASSERT_EQ(std::vector<int>(bytes.begin(), bytes.end()), state.list)
          << Shape(tree.get()) << " from " << testing::PrintToString(list) << " at " << cursor;
      ASSERT_EQ(here, state.location) << Shape(tree.get());
    }
  }
}

// Going down from the entry meets each step after every step that leads to
// it, so a pass may take the steps in that order; the entry is the last
// step, whichever way the tree was compiled.
TEST(CompiledTreeTest, EveryStepGoesOnToStepsBelowIt) {
  scripted_rand::Free(9);
  for (int t = 0; t < 500; ++t) {
    const TreePtr tree(GenerateTreeNode(0, 6, {6}));
    for (const CompiledTree& compiled :
         {CompiledTree(tree.get()), CompiledTree(ShapeKinds(Shape(tree.get())))}) {
      const std::vector<CompiledTree::Step>& steps = compiled.Steps();
      ASSERT_EQ(compiled.Entry(), static_cast<int>(steps.size()) - 1) << Shape(tree.get());
      for (std::size_t index = 0; index < steps.size(); ++index) {
        for (const int next : {steps[index].first, steps[index].second}) {
          ASSERT_LT(next, static_cast<int>(index)) << Shape(tree.get()) << " step " << index;
          ASSERT_GE(next, CompiledTree::kEnd);
        }
      }
    }
  }
}

}  // namespace
