/*
 * Checks how trees are grown from random draws and how nodes then behave when listed, counted,
 * indexed, copied and assigned. A test first sets the draw source to a script, a constant or a
 * seed, and only then grows a tree, since growing takes its draws from that shared source. Results
 * are compared through Shape, which ignores depths, or Listing, which shows them. The middle tests
 * vary the method and the allowed kinds, and compare skipping a tree with growing it.
 */
#include "TreeNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedRand.h"
#include "TestSupport.h"

namespace {

// The draws are taken in pre-order: 2 gives PROC2, 0 its IBR, 6 and 3 that one's SR and IAE. At
// depth 3 the leaf draw applies, so 0 and 1 give MR and ML, and 7 is the root's second child.
TEST(GenerateTreeNodeTest, WorkedExampleDrawsGiveTheListingLineByLineFlushed) {
  TreePtr root = Generate({2, 0, 6, 3, 0, 1, 7});
  std::vector<std::string> flushes;
  const std::string listing = CaptureStdout([&] { root->PrintNode(); }, &flushes);

  const std::vector<std::string> lines = {"0 - PROC2\n", " 1 - IBR\n",  "  2 - SR\n", "  2 - IAE\n",
                                          "   3 - MR\n", "   3 - ML\n", " 1 - SR\n"};
  std::string expected;
  std::vector<std::string> expected_flushes;
  // Each line must be flushed by itself, so the n-th recorded prefix holds the first n lines. A
  // single flush at the end would give the same listing but fail the second check.
  for (const std::string& line : lines) {
    expected += line;
    expected_flushes.push_back(expected);
  }
  EXPECT_EQ(listing, expected);
  EXPECT_EQ(flushes, expected_flushes);
  EXPECT_EQ(Shape(root.get()), "PROC2(IBR(SR,IAE(MR,ML)),SR)");
}

TEST(GenerateTreeNodeTest, DrawsZeroForeverBuildTheLargestTree) {
  // Draw 0 is IBR below the limit and MR at it, so every level fills: 1 + 2 + 4 inner nodes at
  // depths 0 to 2 and 8 leaves at depth 3, one draw for each of the 15 nodes.
  scripted_rand::Always(0);
  TreePtr root(GenerateTreeNode(0, 3));
  EXPECT_EQ(scripted_rand::Draws(), 15);
  EXPECT_EQ(Shape(root.get()), "IBR(IBR(IBR(MR,MR),IBR(MR,MR)),IBR(IBR(MR,MR),IBR(MR,MR)))");
}

TEST(GenerateTreeNodeTest, DrawsNineForeverBuildASingleSwap) {
  scripted_rand::Always(9);
  TreePtr root(GenerateTreeNode(0, 3));
  EXPECT_EQ(scripted_rand::Draws(), 1);
  EXPECT_EQ(Shape(root.get()), "SR");
  EXPECT_EQ(root->GetDepth(), 0);
}

struct SingleDrawCase {
  int depth;
  int max_depth;
  int draw;
  const char* shape;
};

// Draw 3 tells the two reductions apart: the full draw gives IAE, the leaf
// draw 3 % 5 + 4 = 7, an SR.
TEST(GenerateTreeNodeTest, LimitSelectsTheRootDrawAndChildrenAlwaysGetThree) {
  // At or past its limit a root makes the leaf draw. The last case is below the limit, where 6 is
  // an SR outright; a leaf draw would make it 6 % 5 + 4 = 5, an ML.
  const SingleDrawCase cases[] = {
      {0, 0, 3, "SR"}, {3, 3, 0, "MR"}, {5, 3, 1, "ML"}, {5, 3, 2, "SR"}, {2, 3, 6, "SR"},
  };
  for (const SingleDrawCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " max_depth " << c.max_depth);
    TreePtr node = Generate({c.draw}, c.depth, c.max_depth);
    EXPECT_EQ(Shape(node.get()), c.shape);
    EXPECT_EQ(node->GetNumChildren(), 0);
    EXPECT_EQ(node->GetDepth(), c.depth);
  }

  // The limit of 10 covers the root alone. The children at depth 5 are past their own limit of 3,
  // so 0 and 1 are leaf draws; under 10 the 0 would be an IBR.
  TreePtr inner = Generate({3, 0, 1}, 4, 10);
  EXPECT_EQ(Shape(inner.get()), "IAE(MR,ML)");
  EXPECT_EQ(inner->GetChild(0)->GetDepth(), 5);
  EXPECT_EQ(inner->GetChild(1)->GetDepth(), 5);
}

// Returns void because ASSERT_NE leaves with a plain return, here before a null child is followed.
// The depth is counted afresh on the way down, not taken from the parent's stored one.
void ExpectGeneratedInvariants(const TreeNode* node, int depth) {
  EXPECT_EQ(node->GetDepth(), depth);
  EXPECT_LE(depth, 3);
  EXPECT_EQ(node->GetNumChildren(), static_cast<int>(node->Children.size()));
  EXPECT_EQ(node->GetNumChildren(), IsInner(node->NodeType) ? 2 : 0);
  for (const TreeNode* child : node->Children) {
    ASSERT_NE(child, nullptr);
    ExpectGeneratedInvariants(child, depth + 1);
  }
}

TEST(GenerateTreeNodeTest, RandomTreesKeepDepthsCountsAndTheDepthLimit) {
  scripted_rand::Free(7);
  for (int i = 0; i < 500; ++i) {
    TreePtr root(GenerateTreeNode(0, 3));
    ExpectGeneratedInvariants(root.get(), 0);
  }
}

// Below the limit the full method reduces a draw by the four inner kinds
// (6 % 4 = 2, a PROC2); at the limit it makes the leaf draw (4 % 5 + 4 = 8,
// an SR), and every child is grown the same way against the same limit.
TEST(GenerateTreeNodeTest, TheFullMethodDrawsInnerKindsDownToTheLimit) {
  scripted_rand::Script({3, 1, 0, 4, 6, 1, 7});
  TreePtr root(GenerateTreeNode(0, 2, {2, TreeMethod::kFull}));
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(root.get()), "IAE(IBL(MR,SR),PROC2(ML,SR))");
  EXPECT_EQ(root->GetChild(1)->GetChild(0)->GetDepth(), 2);

  // The grow method keeps the draw of ten: 7 below the limit is an SR.
  scripted_rand::Script({3, 7, 4});
  TreePtr grown(GenerateTreeNode(0, 2, {2, TreeMethod::kGrow}));
  EXPECT_EQ(scripted_rand::Remaining(), 0);
  EXPECT_EQ(Shape(grown.get()), "IAE(SR,MR)");
}

KindSet Kinds(std::initializer_list<Nodes> kinds) {
  KindSet set;
  for (const Nodes kind : kinds) {
    set = set.With(kind);
  }
  return set;
}

// One node's draw under a function set: `rand()` % the allowed kinds'
// weights, counted off in the kinds' order. The expected kinds are worked
// out by hand from the weights (grown below the limit IBR, IBL, PROC2, IAE,
// MR, ML 1 and SR 4; full the inner kinds 1; at the limit MR 1, ML 1, SR 3).
// The root is drawn against the limit 1 (or 0, at the limit), so its
// children are single leaves drawn from the script's zeros.
TEST(GenerateTreeNodeTest, AFunctionSetDrawsByTheWeightsOfItsKindsInTheirOrder) {
  const KindSet all = KindSet::All();
  const KindSet iae_mr_sr = Kinds({IAE, MR, SR});
  const KindSet ibl_ml = Kinds({IBL, ML});
  const KindSet ibr_proc2_ml_sr = Kinds({IBR, PROC2, ML, SR});
  // For example, 13 under IAE, MR and SR is 13 % 6 = 1, past IAE's single share and so an MR; 10
  // under IBR, PROC2, ML and SR is 10 % 7 = 3, the first of SR's four shares.
  const struct {
    KindSet kinds;
    TreeMethod method;
    int max_depth;
    int draw;
    Nodes kind;
  } cases[] = {
      // All seven kinds: today's % 10, % 4 and % 5 + 4.
      {all, TreeMethod::kGrow, 1, 3, IAE},
      {all, TreeMethod::kGrow, 1, 5, ML},
      {all, TreeMethod::kGrow, 1, 6, SR},
      {all, TreeMethod::kGrow, 1, 19, SR},
      {all, TreeMethod::kGrow, 1, 20, IBR},
      {all, TreeMethod::kFull, 1, 6, PROC2},
      {all, TreeMethod::kGrow, 0, 0, MR},
      {all, TreeMethod::kGrow, 0, 6, ML},
      {all, TreeMethod::kFull, 0, 8, SR},
      // IAE 1, MR 1, SR 4 grown: % 6; at the limit MR 1, SR 3: % 4.
      {iae_mr_sr, TreeMethod::kGrow, 1, 0, IAE},
      {iae_mr_sr, TreeMethod::kGrow, 1, 1, MR},
      {iae_mr_sr, TreeMethod::kGrow, 1, 2, SR},
      {iae_mr_sr, TreeMethod::kGrow, 1, 5, SR},
      {iae_mr_sr, TreeMethod::kGrow, 1, 13, MR},
      {iae_mr_sr, TreeMethod::kFull, 1, 7, IAE},
      {iae_mr_sr, TreeMethod::kGrow, 0, 4, MR},
      {iae_mr_sr, TreeMethod::kGrow, 0, 7, SR},
      // IBL 1, ML 1: % 2 grown; at the limit ML alone.
      {ibl_ml, TreeMethod::kGrow, 1, 0, IBL},
      {ibl_ml, TreeMethod::kGrow, 1, 7, ML},
      {ibl_ml, TreeMethod::kGrow, 0, 0, ML},
      // Full: IBR 1, PROC2 1, % 2; at the limit ML 1, SR 3, % 4.
      {ibr_proc2_ml_sr, TreeMethod::kFull, 1, 3, PROC2},
      {ibr_proc2_ml_sr, TreeMethod::kFull, 1, 4, IBR},
      // Grown: IBR 1, PROC2 1, ML 1, SR 4, % 7.
      {ibr_proc2_ml_sr, TreeMethod::kGrow, 1, 1, PROC2},
      {ibr_proc2_ml_sr, TreeMethod::kGrow, 1, 2, ML},
      {ibr_proc2_ml_sr, TreeMethod::kGrow, 1, 10, SR},
      {ibr_proc2_ml_sr, TreeMethod::kGrow, 0, 4, ML},
      {ibr_proc2_ml_sr, TreeMethod::kGrow, 0, 5, SR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "draw " << c.draw << ", limit " << c.max_depth);
    scripted_rand::Script({c.draw, 0, 0});
    const TreePtr root(GenerateTreeNode(0, c.max_depth, {c.max_depth, c.method, c.kinds}));
    EXPECT_EQ(root->NodeType, c.kind);
    // An inner root takes one draw for itself and one for each child. A leaf root takes one and
    // leaves the two zeros unread, so the draws are counted instead of expecting an empty script.
    EXPECT_EQ(scripted_rand::Draws(), IsInner(c.kind) ? 3 : 1);
    for (const TreeNode* child : root->Children) {
      EXPECT_TRUE(c.kinds.Has(child->NodeType)) << KindName(child->NodeType);
      EXPECT_FALSE(IsInner(child->NodeType));
    }
  }
}

// Whatever the set, skipping a tree draws exactly what growing it draws,
// so the draws after it are the same.
TEST(GenerateTreeNodeTest, SkippingATreeMakesTheDrawsOfGrowingItUnderAnyFunctionSet) {
  const KindSet sets[] = {KindSet::All(), Kinds({IAE, MR, SR}), Kinds({IBL, ML}),
                          Kinds({IBR, IBL, PROC2, SR})};
  for (const KindSet kinds : sets) {
    for (const TreeMethod method : {TreeMethod::kGrow, TreeMethod::kFull}) {
      for (unsigned seed = 1; seed <= 50; ++seed) {
        const GrowthRule rule{4, method, kinds};
        scripted_rand::Free(seed);
        const TreePtr tree(GenerateTreeNode(0, 4, rule));
        const int grown = scripted_rand::Draws();
        // Seeding again with the same value replays the sequence and starts the count again, so
        // the two counts compare like with like.
        scripted_rand::Free(seed);
        SkipTreeDraws(0, 4, rule);
        ASSERT_EQ(scripted_rand::Draws(), grown) << seed;
        // One draw per node: none is spent on anything else, such as a retry for a kind the set
        // leaves out.
        ASSERT_EQ(scripted_rand::Draws(), CountNodes(tree.get())) << seed;
      }
    }
  }
}

TEST(KindNamesTest, EachKindIsNamedOnceAndReadBackByItsName) {
  for (const Nodes kind : kAllKinds) {
    Nodes read = kind == SR ? MR : SR;
    EXPECT_TRUE(KindNamed(KindName(kind), &read));
    EXPECT_EQ(read, kind);
  }
  Nodes unchanged = ML;
  for (const char* text : {"", "sr", "SR ", "PROC", "IBRX"}) {
    EXPECT_FALSE(KindNamed(text, &unchanged)) << text;
  }
  EXPECT_EQ(unchanged, ML);
}

TEST(CountNodesTest, CountsEveryNodeOfTheSubtree) {
  const TreePtr tree = Generate({2, 0, 6, 5, 4});
  ASSERT_EQ(Shape(tree.get()), "PROC2(IBR(SR,ML),MR)");
  EXPECT_EQ(CountNodes(tree.get()), 5);
  EXPECT_EQ(CountNodes(tree->GetChild(0)), 3);
  const TreePtr leaf = Generate({9});
  EXPECT_EQ(CountNodes(leaf.get()), 1);
}

TEST(TreeNodeTest, GetChildReturnsNullOutsideTheChildList) {
  TreePtr inner = Generate({2, 6, 4});
  EXPECT_EQ(inner->GetChild(0), inner->Children[0]);
  EXPECT_EQ(inner->GetChild(1), inner->Children[1]);
  for (int index : {-1, 2, 1000}) {
    EXPECT_EQ(inner->GetChild(index), nullptr) << index;
  }
  const TreeNode* leaf = inner->GetChild(0);
  for (int index : {-1, 0, 1}) {
    EXPECT_EQ(leaf->GetChild(index), nullptr) << index;
  }
}

TEST(TreeNodeTest, CopyIsDeepKeepsStaleDepthsAndOutlivesItsSource) {
  TreePtr source = Generate({2, 0, 6, 3, 0, 1, 7});
  // Depth 12 does not fit the node's place at depth 1, so a copy that worked depths out anew would
  // print a different listing.
  source->Children[1]->SetDepth(12);
  const std::string listing = Listing(source.get());

  TreePtr copy(new TreeNode(*source));
  for (const TreeNode* node : NodeSet(copy.get())) {
    EXPECT_EQ(NodeSet(source.get()).count(node), 0u);
  }
  // Freed before the copy is read: a child still shared with the source would be gone by then.
  source.reset();
  EXPECT_EQ(Listing(copy.get()), listing);
  EXPECT_EQ(Shape(copy.get()), "PROC2(IBR(SR,IAE(MR,ML)),SR)");
}

// The name runs from source to target: in "leaf to inner" an ML is assigned over PROC2(SR,MR),
// whose children must go; in "inner to leaf" an SR gains the children of IBR(IAE(MR,ML),SR).
struct AssignmentCase {
  const char* name;
  std::vector<int> target_draws;
  std::vector<int> source_draws;
};

TEST(TreeNodeTest, AssignmentMakesAnIndependentDeepCopy) {
  const AssignmentCase cases[] = {
      {"leaf to inner", {2, 6, 4}, {5}},
      {"inner to leaf", {6}, {0, 3, 4, 5, 6}},
      {"inner to inner", {1, 4, 5}, {2, 0, 6, 3, 0, 1, 7}},
  };
  for (const AssignmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    TreePtr target = Generate(c.target_draws);
    TreePtr source = Generate(c.source_draws);
    const std::string listing = Listing(source.get());

    *target = *source;
    EXPECT_EQ(Shape(target.get()), Shape(source.get()));
    EXPECT_EQ(target->GetNumChildren(), source->GetNumChildren());
    for (const TreeNode* node : NodeSet(target.get())) {
      EXPECT_EQ(NodeSet(source.get()).count(node), 0u);
    }
    source.reset();
    EXPECT_EQ(Listing(target.get()), listing);
  }
}

TEST(TreeNodeTest, AssignmentFromItselfOrFromInsideItsOwnSubtree) {
  TreePtr tree = Generate({2, 0, 6, 3, 0, 1, 7});
  const std::string listing = Listing(tree.get());
  // Source and target are one object here, so releasing the old children before copying would
  // destroy what is to be copied.
  TreeNode& self = *tree;
  *tree = self;
  EXPECT_EQ(Listing(tree.get()), listing);

  // The source is a node inside the subtree being replaced, so its children must be secured before
  // the old ones are released. Its stored depth comes along too, and the new root prints as depth
  // 2.
  const TreeNode& inner_grandchild = *tree->GetChild(0)->GetChild(1);
  *tree = inner_grandchild;
  EXPECT_EQ(Shape(tree.get()), "IAE(MR,ML)");
  EXPECT_EQ(Listing(tree.get()), "  2 - IAE\n   3 - MR\n   3 - ML\n");
}

TEST(TreeNodeTest, ListingIndentsByStoredDepthAndNeverBelowZero) {
  // The indent is one space per stored depth, twelve for 12; a negative depth gets none and prints
  // with its sign.
  const struct {
    int depth;
    const char* line;
  } cases[] = {{0, "0 - SR\n"}, {12, "            12 - SR\n"}, {-1, "-1 - SR\n"}};
  for (const auto& c : cases) {
    TreePtr leaf = Generate({9});
    leaf->SetDepth(c.depth);
    EXPECT_EQ(Listing(leaf.get()), c.line);
  }
}

}  // namespace
