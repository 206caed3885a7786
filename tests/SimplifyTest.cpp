#include "record/Simplify.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ScriptedRand.h"
#include "TestSupport.h"
#include "record/Equivalence.h"

namespace study {
namespace {

// The shape of `node`'s subtree with the subtree of `target` written as
// `replacement`.
std::string ShapeWith(const TreeNode* node, const TreeNode* target,
                      const std::string& replacement) {
  if (node == target) {
    return replacement;
  }
  std::string shape = KindName(node->NodeType);
  if (!node->Children.empty()) {
    shape += "(" + ShapeWith(node->Children[0], target, replacement) + "," +
             ShapeWith(node->Children[1], target, replacement) + ")";
  }
  return shape;
}

// Every tree one simplification step away from `kinds`, enumerated on the
// engine's trees: each inner node replaced by each leaf kind and by each of
// its proper subtrees.
std::vector<std::string> OneStepAway(const std::vector<Nodes>& kinds) {
  const TreePtr tree = TreeFromKinds(kinds);
  std::vector<std::string> steps;
  for (const TreeNode* node : NodesOf(tree.get())) {
    if (node->Children.empty()) {
      continue;
    }
    std::vector<std::string> replacements = {"MR", "ML", "SR"};
    for (const TreeNode* below : NodesOf(node)) {
      if (below != node) {
        replacements.push_back(Shape(below));
      }
    }
    for (const std::string& replacement : replacements) {
      steps.push_back(ShapeWith(tree.get(), node, replacement));
    }
  }
  return steps;
}

// Worked out by hand: what each tree needs of itself.
TEST(SimplifyTest, RemovesWhatDoesNothingAndKeepsWhatDoes) {
  const struct {
    const char* tree;
    const char* simplified;
  } cases[] = {
      {"IBR(IBR(SR,ML),MR)", "IBR(SR,MR)"},
      {"IAE(IAE(MR,SR),IAE(SR,ML))", "IAE(MR,ML)"},
      {"PROC2(MR,PROC2(SR,SR))", "MR"},
      {"PROC2(SR,PROC2(MR,ML))", "SR"},
      {"PROC2(PROC2(MR,ML),PROC2(IAE(MR,IBR(MR,SR)),PROC2(SR,SR)))", "IAE(MR,IBR(MR,SR))"},
      {"IAE(MR,IBR(MR,SR))", "IAE(MR,IBR(MR,SR))"},
      {"IBR(MR,PROC2(SR,SR))", "IBR(MR,PROC2(SR,SR))"},
      {"SR", "SR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    EXPECT_EQ(ShapeOf(Simplify(ShapeKinds(c.tree))), c.simplified);
  }
}

// Random trees of up to 127 nodes: each result is equivalent to its tree,
// no larger, its own simplification, and no single step from it is
// equivalent to it.
TEST(SimplifyTest, ResultsOfRandomTreesAreEquivalentAndOneMinimal) {
  std::size_t removed = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    scripted_rand::Free(seed);
    const TreePtr tree(GenerateTreeNode(0, 3 + static_cast<int>(seed % 4)));
    const std::vector<Nodes> kinds = ShapeKinds(Shape(tree.get()));
    const std::vector<Nodes> simplified = Simplify(kinds);
    SCOPED_TRACE(ShapeOf(kinds) + " -> " + ShapeOf(simplified));
    EXPECT_LE(simplified.size(), kinds.size());
    removed += kinds.size() - simplified.size();
    EXPECT_TRUE(Equivalent(kinds, simplified));
    EXPECT_EQ(Simplify(simplified), simplified);
    const Behaviour behaviour(simplified);
    for (const std::string& step : OneStepAway(simplified)) {
      EXPECT_FALSE(behaviour.Matches(ShapeKinds(step))) << step;
    }
  }
  EXPECT_GT(removed, 0U) << "random trees hold much that does nothing";
}

}  // namespace
}  // namespace study
