/*
 * Checks State, Program and the passes a program makes over a list seen as a ring. Trees come from
 * scripted random draws, so each test knows the exact tree it gets, then compares its Shape, its
 * Listing with depths, or the resulting list and cursor. The copy, move and SetRoot tests also
 * settle who owns the nodes, comparing addresses where equal contents would not be enough.
 */
#include "Program.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptedRand.h"
#include "TestSupport.h"

namespace {

TEST(StateTest, ConstructorsAndPrintState) {
  State empty;
  EXPECT_EQ(empty.location, 0);
  EXPECT_TRUE(empty.list.empty());
  std::vector<std::string> flushes;
  EXPECT_EQ(CaptureStdout([&] { empty.PrintState(); }, &flushes), "location: 0     list: \n");
  // The one expected entry holds the whole line.
  EXPECT_EQ(flushes, std::vector<std::string>{"location: 0     list: \n"});

  std::vector<int> input = {3, -1, 2};
  State state(2, input);
  state.list[0] = 9;
  // The constructor has copied the vector, so writing 9 into the state leaves the caller's 3
  // alone.
  EXPECT_EQ(input, (std::vector<int>{3, -1, 2}));
  EXPECT_EQ(CaptureStdout([&] { state.PrintState(); }), "location: 2     list: 9 -1 2 \n");
}

TEST(ProgramTest, DefaultProgramDrawsOneTreeAndStartsEmpty) {
  // The draws are used parent first, then children from left to right: 2 makes PROC2, 6 its SR and
  // 4 its MR.
  Program program = ProgramFrom({2, 6, 4});
  EXPECT_EQ(program.Fitness, 0);
  EXPECT_EQ(program.ProgramState.location, 0);
  EXPECT_TRUE(program.ProgramState.list.empty());
  EXPECT_EQ(Shape(program.GetRoot()), "PROC2(SR,MR)");
  EXPECT_EQ(Listing(program), "0 - PROC2\n 1 - SR\n 1 - MR\n");
}

// Compares by value only. Two programs sharing one tree would pass, so callers check the addresses
// separately. Listing adds the node depths, which Shape does not show.
void ExpectEqualPrograms(const Program& actual, const Program& expected) {
  EXPECT_EQ(actual.Fitness, expected.Fitness);
  EXPECT_EQ(actual.ProgramState.location, expected.ProgramState.location);
  EXPECT_EQ(actual.ProgramState.list, expected.ProgramState.list);
  EXPECT_EQ(Shape(actual.GetRoot()), Shape(expected.GetRoot()));
  EXPECT_EQ(Listing(actual), Listing(expected));
}

// At the limit a node makes the leaf draw (% 5 + 4); every level above it
// the full draw (% 10), children against the same limit.
TEST(ProgramTest, TheTreeDepthLimitsEveryLevelOfTheTree) {
  // In the second case, 2 and 2 make a PROC2 at level 0 and another at level 1. The draws 0 and 1
  // then fall at the limit: 0 % 5 + 4 = 4 gives MR and 1 % 5 + 4 = 5 gives ML. The 9 is back at
  // level 1, above the limit, so the full draw applies and gives SR.
  const struct {
    int tree_depth;
    std::vector<int> draws;
    const char* shape;
  } cases[] = {
      {1, {2, 0, 2}, "PROC2(MR,SR)"},
      {2, {2, 2, 0, 1, 9}, "PROC2(PROC2(MR,ML),SR)"},
      {3, {2, 2, 0, 0, 0, 1, 0, 0, 9}, "PROC2(PROC2(IBR(MR,MR),IBL(MR,MR)),SR)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree_depth);
    scripted_rand::Script(c.draws);
    const Program program(GrowthRule{c.tree_depth});
    // Nothing may be left of the script: a tree that stopped early could otherwise still have a
    // plausible shape.
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    EXPECT_EQ(Shape(program.GetRoot()), c.shape);
  }
}

TEST(ProgramTest, CopyIsDeepAndIndependent) {
  Program source = ProgramFrom({2, 0, 6, 3, 0, 1, 7});
  source.Fitness = 42;
  source.ProgramState = State(3, {4, 3, 2, 1, 0});
  const Program copy(source);
  ExpectEqualPrograms(copy, source);
  // No node of the copy may also be a node of the source, at any depth.
  for (const TreeNode* node : NodeSet(copy.GetRoot())) {
    EXPECT_EQ(NodeSet(source.GetRoot()).count(node), 0u);
  }
  // The listing is taken before the source changes, so the last check shows that none of the
  // changes reached the copy.
  const std::string listing = Listing(copy);
  source.ProgramState.list[0] = 7;
  source.FixDepths();
  // Children holds plain pointers. The old child is deleted by hand, and release gives the new one
  // to the parent node.
  delete source.GetRoot()->Children[1];
  source.GetRoot()->Children[1] = Generate({4}, 1).release();
  EXPECT_EQ(copy.ProgramState.list[0], 4);
  EXPECT_EQ(Listing(copy), listing);
}

TEST(ProgramTest, CopyOfAProgramWithoutATreeHasNone) {
  Program empty = ProgramFrom({9});
  // The tree is deleted by hand because SetRoot frees nothing, and the null root then keeps the
  // program from pointing at freed nodes.
  delete empty.GetRoot();
  empty.SetRoot(nullptr);
  empty.ProgramState = State(1, {1, 0});
  const Program copy(empty);
  EXPECT_EQ(copy.GetRoot(), nullptr);
  EXPECT_EQ(copy.ProgramState.list, (std::vector<int>{1, 0}));
}

TEST(ProgramTest, AssignmentReplacesTreeStateAndScore) {
  // The target starts with seven nodes and the source with one, so leftovers of the old tree would
  // show in the comparison.
  Program target = ProgramFrom({2, 0, 6, 3, 0, 1, 7});
  Program source = ProgramFrom({5});
  source.Fitness = 17;
  source.ProgramState = State(1, {2, 0, 1});
  target = source;
  ExpectEqualPrograms(target, source);
  EXPECT_NE(target.GetRoot(), source.GetRoot());

  const std::string listing = Listing(target);
  // Through the alias the program is assigned to itself. An assignment that freed the old tree
  // before copying would read freed nodes here.
  Program& alias = target;
  target = alias;
  EXPECT_EQ(Listing(target), listing);
  EXPECT_EQ(target.Fitness, 17);
  EXPECT_EQ(target.ProgramState.list, (std::vector<int>{2, 0, 1}));
}

TEST(ProgramTest, MovesHandTheTreeOverWithoutCopying) {
  Program source = ProgramFrom({2, 6, 4});
  TreeNode* root = source.GetRoot();
  Program moved(std::move(source));
  // The same address, not just the same shape, shows that no node was copied. The emptied source
  // leaves the tree with a single owner.
  EXPECT_EQ(moved.GetRoot(), root);
  EXPECT_EQ(source.GetRoot(), nullptr);  // NOLINT(bugprone-use-after-move): documented state

  // This target already has a tree of its own, unlike the one built by the move constructor above.
  Program target = ProgramFrom({1, 4, 5});
  target = std::move(moved);
  EXPECT_EQ(target.GetRoot(), root);
  EXPECT_EQ(Shape(target.GetRoot()), "PROC2(SR,MR)");
}

TEST(ProgramTest, FixDepthsRenumbersFromTheRoot) {
  Program program = ProgramFrom({2, 0, 6, 3, 0, 1, 7});
  for (const TreeNode* node : NodesOf(program.GetRoot())) {
    // NodesOf yields pointers to const, though the nodes themselves are not const. 99 is no
    // correct depth in this tree, so a node that FixDepths missed would stand out in the listing.
    const_cast<TreeNode*>(node)->SetDepth(99);
  }
  program.FixDepths();
  EXPECT_EQ(Listing(program),
            "0 - PROC2\n 1 - IBR\n  2 - SR\n  2 - IAE\n   3 - MR\n   3 - ML\n 1 - SR\n");

  Program leaf = ProgramFrom({4});
  leaf.GetRoot()->SetDepth(7);
  leaf.FixDepths();
  EXPECT_EQ(leaf.GetRoot()->GetDepth(), 0);
}

TEST(ProgramTest, SetDepthRenumbersOnlyTheSubtree) {
  Program program = ProgramFrom({2, 0, 6, 3, 0, 1, 7});
  // The given node gets 5 and its descendants 6 and 7. The root and its second child keep 0 and 1.
  // The listing indents each node by its depth.
  Program::SetDepth(program.GetRoot()->GetChild(0), 5);
  EXPECT_EQ(Listing(program),
            "0 - PROC2\n     5 - IBR\n      6 - SR\n      6 - IAE\n"
            "       7 - MR\n       7 - ML\n 1 - SR\n");
}

TEST(ProgramTest, SetRootTakesThePointerAndReleasesNothing) {
  Program program = ProgramFrom({2, 6, 4});
  TreeNode* old_root = program.GetRoot();
  TreeNode* new_root = Generate({6}).release();
  // The program now holds the new tree, and the old one is still intact and readable. Whoever
  // replaces a root has to delete the former one, as this test does below.
  program.SetRoot(new_root);
  EXPECT_EQ(program.GetRoot(), new_root);
  EXPECT_EQ(Shape(old_root), "PROC2(SR,MR)");
  delete old_root;
}

// Branch kinds run with child 0 = SR and child 1 = MR, so the outcome shows
// which child ran: a swap at the cursor, or a cursor move.
struct PassCase {
  const char* name;
  // Script for the tree: the node's own kind, then its children if it has any.
  std::vector<int> draws;
  std::vector<int> list;
  int location;
  std::vector<int> after_list;
  int after_location;
};

TEST(ReadNodeTest, EachKindOverTheRing) {
  // After the kind come 6 for SR and 4 for MR. In {1, 2} at 0, IBR finds the right neighbour
  // greater and runs SR, giving {2, 1} with the cursor still at 0. In {3, 3} the neighbour is not
  // greater, so MR moves the cursor to 1.
  const std::vector<int> ibr = {0, 6, 4}, ibl = {1, 6, 4}, iae = {3, 6, 4};
  const PassCase cases[] = {
      {"IBR right greater", ibr, {1, 2}, 0, {2, 1}, 0},
      {"IBR right smaller", ibr, {2, 1}, 0, {2, 1}, 1},
      {"IBR equal", ibr, {3, 3}, 0, {3, 3}, 1},
      {"IBR signed", ibr, {-1, 0}, 0, {0, -1}, 0},
      {"IBR last compares with first, smaller", ibr, {0, 1, 2, 3, 4}, 4, {0, 1, 2, 3, 4}, 0},
      {"IBR last compares with first, greater", ibr, {4, 1, 2, 3, 0}, 4, {0, 1, 2, 3, 4}, 4},
      {"IBR one element", ibr, {5}, 0, {5}, 0},
      {"IBL first compares with last, greater", ibl, {3, 1, 2, 0, 4}, 0, {1, 3, 2, 0, 4}, 0},
      {"IBL first compares with last, smaller", ibl, {3, 1, 4, 0, 2}, 0, {3, 1, 4, 0, 2}, 1},
      {"IBL last", ibl, {0, 1, 2, 3, 4}, 4, {0, 1, 2, 3, 4}, 0},
      {"IBL equal", ibl, {2, 2}, 1, {2, 2}, 0},
      {"IBL signed", ibl, {-1, 0}, 1, {-1, 0}, 0},
      {"IAE last", iae, {0, 1, 2, 3, 4}, 4, {4, 1, 2, 3, 0}, 4},
      {"IAE first", iae, {0, 1, 2, 3, 4}, 0, {0, 1, 2, 3, 4}, 1},
      {"IAE one element", iae, {7}, 0, {7}, 0},
      {"IAE two elements, last", iae, {1, 0}, 1, {0, 1}, 1},
      {"MR wraps", {4}, {0, 1, 2, 3, 4}, 4, {0, 1, 2, 3, 4}, 0},
      {"MR steps", {4}, {0, 1, 2, 3, 4}, 0, {0, 1, 2, 3, 4}, 1},
      {"MR one element", {4}, {0}, 0, {0}, 0},
      {"ML wraps", {5}, {0, 1, 2, 3, 4}, 0, {0, 1, 2, 3, 4}, 4},
      {"ML steps", {5}, {0, 1, 2, 3, 4}, 4, {0, 1, 2, 3, 4}, 3},
      {"ML one element", {5}, {0}, 0, {0}, 0},
      {"SR first", {6}, {0, 1, 2, 3, 4}, 0, {1, 0, 2, 3, 4}, 0},
      {"SR last swaps with first", {6}, {0, 1, 2, 3, 4}, 4, {4, 1, 2, 3, 0}, 4},
      {"SR two elements", {6}, {0, 1}, 1, {1, 0}, 1},
      {"SR one element", {6}, {3}, 0, {3}, 0},
      {"PROC2 swap then move", {2, 6, 4}, {2, 0, 1}, 0, {0, 2, 1}, 1},
      {"PROC2 move then swap", {2, 4, 6}, {2, 0, 1}, 0, {2, 1, 0}, 1},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Tree and state are new for each row, so no row depends on the one before it.
    TreePtr tree = Generate(c.draws);
    State state(c.location, c.list);
    // ReadNode works on the state it is handed. For "PROC2 move then swap", the cursor goes from 0
    // to 1, then the elements at 1 and 2 change places: {2, 0, 1} becomes {2, 1, 0}.
    Program::ReadNode(tree.get(), state);
    EXPECT_EQ(state.list, c.after_list);
    EXPECT_EQ(state.location, c.after_location);
  }
}

TEST(UpdateStateTest, PassesContinueFromThePreviousState) {
  Program sorter = ProgramFrom({2, 6, 4});
  sorter.ProgramState = State(0, {2, 0, 1});
  // Each pass swaps at the cursor and then moves right. {2, 0, 1} at 0 becomes {0, 2, 1} at 1,
  // then {0, 1, 2} at 2. The third pass swaps the last element with the first, giving {2, 1, 0},
  // and the cursor wraps to 0.
  const std::vector<std::vector<int>> lists = {{0, 2, 1}, {0, 1, 2}, {2, 1, 0}};
  const int locations[] = {1, 2, 0};
  for (int pass = 0; pass < 3; ++pass) {
    sorter.UpdateState();
    EXPECT_EQ(sorter.ProgramState.list, lists[pass]) << "pass " << pass;
    EXPECT_EQ(sorter.ProgramState.location, locations[pass]) << "pass " << pass;
  }

  Program mover = ProgramFrom({4});
  mover.ProgramState = State(0, {0, 1, 2, 3, 4});
  mover.UpdateState();
  mover.UpdateState();
  EXPECT_EQ(mover.ProgramState.location, 2);
  // Two passes brought the cursor to 2; three more make five steps over five elements, which is
  // back at 0.
  for (int pass = 0; pass < 3; ++pass) {
    mover.UpdateState();
  }
  EXPECT_EQ(mover.ProgramState.location, 0);
}

}  // namespace
