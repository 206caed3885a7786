#include "record/Simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedRand.h"
#include "TestSupport.h"
#include "record/Equivalence.h"
#include "record/RunRecord.h"
#include "record/TreeText.h"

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

// The simplification as first written, kept to hold the faster one to: each
// candidate tree built whole and checked with Behaviour on every state.
namespace reference {

std::vector<Nodes> Spliced(const std::vector<Nodes>& kinds, std::size_t node, std::size_t end,
                           const Nodes* first, const Nodes* last) {
  std::vector<Nodes> spliced(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(node));
  spliced.insert(spliced.end(), first, last);
  spliced.insert(spliced.end(), kinds.begin() + static_cast<std::ptrdiff_t>(end), kinds.end());
  return spliced;
}

bool SimplifyAt(const Behaviour& behaviour, std::size_t node, std::vector<Nodes>* tree) {
  const std::vector<Nodes> kinds = *tree;
  if (!IsInner(kinds[node])) {
    return false;
  }
  const std::vector<std::size_t> ends = SubtreeEnds(kinds);
  std::vector<std::vector<Nodes>> candidates;
  for (const Nodes leaf : {MR, ML, SR}) {
    candidates.push_back(Spliced(kinds, node, ends[node], &leaf, &leaf + 1));
  }
  std::vector<std::size_t> inner;
  for (std::size_t d = node + 1; d < ends[node]; ++d) {
    if (IsInner(kinds[d])) {
      inner.push_back(d);
    }
  }
  std::stable_sort(inner.begin(), inner.end(),
                   [&ends](std::size_t a, std::size_t b) { return ends[a] - a < ends[b] - b; });
  for (const std::size_t d : inner) {
    candidates.push_back(
        Spliced(kinds, node, ends[node], kinds.data() + d, kinds.data() + ends[d]));
  }
  for (std::vector<Nodes>& candidate : candidates) {
    if (behaviour.Matches(candidate)) {
      *tree = std::move(candidate);
      return true;
    }
  }
  return false;
}

std::vector<Nodes> Simplify(const std::vector<Nodes>& kinds) {
  const Behaviour behaviour(kinds);
  std::vector<Nodes> tree = WithoutDecidedBranches(kinds);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t node = 0; node < tree.size(); ++node) {
      while (SimplifyAt(behaviour, node, &tree)) {
        changed = true;
      }
    }
  }
  return tree;
}

}  // namespace reference

// A bloated tree as evolution grows them: random subtrees run in sequence
// and nested under tests, with copies of one another (introns that undo or
// repeat what came before) among them.
std::vector<Nodes> BloatedKinds(unsigned seed) {
  scripted_rand::Free(seed);
  std::vector<std::string> parts;
  for (int i = 0; i < 12; ++i) {
    const TreePtr part(GenerateTreeNode(0, 2 + rand() % 4));
    parts.push_back(Shape(part.get()));
    if (rand() % 3 == 0) {
      parts.push_back(parts[static_cast<std::size_t>(rand()) % parts.size()]);
    }
  }
  const char* const joins[] = {"PROC2", "PROC2", "IAE", "IBR", "IBL"};
  std::string shape = parts.back();
  for (std::size_t i = parts.size() - 1; i-- > 0;) {
    std::string joined = joins[rand() % 5];
    const bool part_first = rand() % 2 == 0;
    joined += "(";
    joined += part_first ? parts[i] : shape;
    joined += ",";
    joined += part_first ? shape : parts[i];
    joined += ")";
    shape = std::move(joined);
  }
  return ShapeKinds(shape);
}

// The faster check answers each candidate step as Behaviour does, so the
// same steps are taken in the same order: the result is the reference's,
// on random trees and on bloated ones.
TEST(SimplifyTest, TakesTheStepsOfTheCheckOnEveryState) {
  std::vector<std::vector<Nodes>> trees;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    scripted_rand::Free(seed);
    const TreePtr tree(GenerateTreeNode(0, 3 + static_cast<int>(seed % 6)));
    trees.push_back(ShapeKinds(Shape(tree.get())));
  }
  for (unsigned seed = 1; seed <= 12; ++seed) {
    trees.push_back(BloatedKinds(seed));
  }
  // Evolved final trees of 361 to 2,761 nodes.
  for (const unsigned seed : {3U, 13U, 36U, 37U}) {
    std::vector<Nodes> kinds;
    ASSERT_TRUE(ParsePreorderKinds(RecordRun(seed, 30, 60, nullptr).final_tree, &kinds));
    trees.push_back(kinds);
  }
  std::size_t removed = 0;
  for (const std::vector<Nodes>& kinds : trees) {
    SCOPED_TRACE(ShapeOf(kinds));
    const std::vector<Nodes> simplified = Simplify(kinds);
    EXPECT_EQ(ShapeOf(simplified), ShapeOf(reference::Simplify(kinds)));
    removed += kinds.size() - simplified.size();
  }
  EXPECT_GT(removed, 100U) << "the trees leave the steps much to do";
}

// An observer is told of every node of every sweep in order, the last
// sweep on the result, and changes nothing of it.
TEST(SimplifyTest, TellsItsObserverOfEachNodeOfEachSweep) {
  std::vector<Nodes> kinds;
  ASSERT_TRUE(ParsePreorderKinds(RecordRun(3, 30, 60, nullptr).final_tree, &kinds));
  std::vector<SimplifyPlace> places;
  const std::vector<Nodes> simplified =
      Simplify(kinds, [&places](const SimplifyPlace& place) { places.push_back(place); });
  EXPECT_EQ(simplified, Simplify(kinds));
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(places.front().sweep, 1);
  EXPECT_EQ(places.front().node, 0U);
  EXPECT_GT(places.back().sweep, 1) << "the last sweep takes no step, after one that did";
  std::size_t last_sweep_nodes = 0;
  for (std::size_t i = 1; i < places.size(); ++i) {
    const SimplifyPlace& before = places[i - 1];
    const SimplifyPlace& place = places[i];
    EXPECT_LT(place.node, place.size);
    if (place.sweep == before.sweep) {
      EXPECT_EQ(place.node, before.node + 1) << i;
    } else {
      EXPECT_EQ(place.sweep, before.sweep + 1) << i;
      EXPECT_EQ(place.node, 0U) << i;
    }
    if (place.sweep == places.back().sweep) {
      EXPECT_EQ(place.size, simplified.size());
      ++last_sweep_nodes;
    }
  }
  EXPECT_EQ(last_sweep_nodes, simplified.size());
}

}  // namespace
}  // namespace study
