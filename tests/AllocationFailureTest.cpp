// Fails the k-th allocation of an operation, for every k it makes, and checks
// that the failure propagates as std::bad_alloc, that nothing leaks and that
// no half-changed result is left behind. An allocation is a block from the
// free store or a cell of the node arena, counted alike. This executable
// replaces the global allocation functions and hooks the arena, so it is
// kept apart from the other tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "Evolution.h"
#include "NodeArena.h"
#include "Program.h"
#include "ScriptedRand.h"
#include "TestSupport.h"
#include "TreeNode.h"

namespace {

long g_live = 0;        // free-store blocks allocated and not yet freed
long g_until_fail = 0;  // allocations left before the failing one; 0: never fail

void CountDownToFailure() {
  if (g_until_fail > 0 && --g_until_fail == 0) {
    throw std::bad_alloc();
  }
}

const bool g_arena_hooked = [] {
  NodeArena::SetFailureHook(CountDownToFailure);
  return true;
}();

// Free-store blocks and arena cells held.
long Live() { return g_live + NodeArena::LiveCells(); }

}  // namespace

void* operator new(std::size_t size) {
  CountDownToFailure();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  ++g_live;
  return block;
}

void operator delete(void* block) noexcept {
  if (block != nullptr) {
    --g_live;
    std::free(block);
  }
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

// Runs `attempt` with its k-th allocation failing, for k = 1, 2, ... until
// it succeeds, which proves every allocation point was covered. `attempt`
// sets up its own inputs, then calls `arm` right before the operation. After
// each failure nothing may have leaked, and `check_unchanged` confirms what
// the operation promised to leave alone.
void ForEveryAllocationFailure(
    const std::function<void(const std::function<void()>& arm)>& attempt,
    const std::function<void()>& check_unchanged = [] {}) {
  for (long k = 1;; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k);
    ASSERT_TRUE(g_arena_hooked);
    const long live_before = Live();
    bool failed = false;
    try {
      attempt([k] { g_until_fail = k; });
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    const bool armed_but_unused = g_until_fail > 0;
    g_until_fail = 0;
    if (!failed) {
      EXPECT_TRUE(armed_but_unused);
      EXPECT_GT(k, 1) << "the operation allocates nothing";
      return;
    }
    EXPECT_EQ(Live(), live_before) << "leaked blocks or cells";
    check_unchanged();
  }
}

TEST(AllocationFailureTest, GeneratingATreeLeaksNothing) {
  scripted_rand::Always(0);
  ForEveryAllocationFailure([](const std::function<void()>& arm) {
    arm();
    delete GenerateTreeNode(0, 3);
  });
}

TEST(AllocationFailureTest, CopyingATreeLeaksNothing) {
  scripted_rand::Always(0);
  TreePtr source(GenerateTreeNode(0, 3));
  ForEveryAllocationFailure([&](const std::function<void()>& arm) {
    arm();
    delete new TreeNode(*source);
  });
}

TEST(AllocationFailureTest, FailedTreeAssignmentLeavesTheTargetUnchanged) {
  scripted_rand::Always(0);
  TreePtr source(GenerateTreeNode(0, 3));
  TreePtr target = Generate({2, 0, 6, 3, 0, 1, 7});
  const std::string before = Listing(target.get());
  ForEveryAllocationFailure(
      [&](const std::function<void()>& arm) {
        arm();
        *target = *source;
      },
      [&] { EXPECT_EQ(Listing(target.get()), before); });
}

TEST(AllocationFailureTest, BuildingAndCopyingProgramsLeaksNothing) {
  scripted_rand::Always(0);
  ForEveryAllocationFailure([](const std::function<void()>& arm) {
    arm();
    Program program;
  });
  Program source;
  source.ProgramState = State(2, {4, 3, 2, 1, 0});
  ForEveryAllocationFailure([&](const std::function<void()>& arm) {
    arm();
    Program copy(source);  // NOLINT(performance-unnecessary-copy-initialization): under test
  });
}

TEST(AllocationFailureTest, FailedProgramAssignmentLeavesTheTargetUnchanged) {
  scripted_rand::Always(0);
  Program source;
  source.ProgramState = State(2, {4, 3, 2, 1, 0});
  source.Fitness = 5;
  scripted_rand::Script({2, 0, 6, 3, 0, 1, 7});
  Program target;
  target.ProgramState = State(1, {1, 0});
  const std::string before = Listing(target);
  ForEveryAllocationFailure(
      [&](const std::function<void()>& arm) {
        arm();
        target = source;
      },
      [&] {
        EXPECT_EQ(Listing(target), before);
        EXPECT_EQ(target.Fitness, 0);
        EXPECT_EQ(target.ProgramState.location, 1);
        EXPECT_EQ(target.ProgramState.list, (std::vector<int>{1, 0}));
      });
}

// Always(0) makes both walks stop at the roots and both slots 0.
TEST(AllocationFailureTest, FailedCrossoverLeaksNothingAndSparesTheParents) {
  scripted_rand::Always(0);
  Program dad;
  Program mom;
  const std::string dad_listing = Listing(dad);
  const std::string mom_listing = Listing(mom);
  ForEveryAllocationFailure(
      [&](const std::function<void()>& arm) {
        Program baby1;
        Program baby2;
        arm();
        Evolution::Crossover(dad, mom, baby1, baby2);
      },
      [&] {
        EXPECT_EQ(Listing(dad), dad_listing);
        EXPECT_EQ(Listing(mom), mom_listing);
      });
}

TEST(AllocationFailureTest, FailedMutationLeavesTheProgramUnchanged) {
  scripted_rand::Always(0);
  Program inner;
  Program leaf;
  delete leaf.GetRoot();
  leaf.SetRoot(Generate({9}).release());
  scripted_rand::Always(0);
  for (Program* program : {&inner, &leaf}) {
    const std::string before = Listing(*program);
    ForEveryAllocationFailure(
        [&](const std::function<void()>& arm) {
          arm();
          Evolution::Mutate(*program);
        },
        [&] { EXPECT_EQ(Listing(*program), before); });
  }
}

// A node costs one cell, an inner node one more for its child list.
long CellsOf(const TreeNode* node) {
  long cells = 0;
  for (const TreeNode* n : NodesOf(node)) {
    cells += n->Children.empty() ? 1 : 2;
  }
  return cells;
}

TEST(AllocationCountTest, MutationReleasesExactlyTheSubtreeItReplaces) {
  const struct {
    const char* name;
    std::vector<int> tree_draws;
    std::vector<int> mutate_draws;
    long grown;     // cells of the new subtree
    long released;  // cells of the subtree it replaces
  } cases[] = {
      // PROC2(IBR(SR, IAE(MR, ML)), SR): walk to the IBR, grow one leaf there
      // and put it in slot 1, over the IAE.
      {"inner root", {2, 0, 6, 3, 0, 1, 7}, {5, 0, 0, 2, 1}, 1, 4},
      // An SR root gives way to a whole new PROC2(MR, ML).
      {"leaf root", {6}, {2, 4, 5}, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program program = ProgramFrom(c.tree_draws);
    const long old_cells = CellsOf(program.GetRoot());
    scripted_rand::Script(c.mutate_draws);
    const long live_before = Live();
    Evolution::Mutate(program);
    EXPECT_EQ(scripted_rand::Remaining(), 0);
    EXPECT_EQ(Live() - live_before, c.grown - c.released);
    EXPECT_EQ(CellsOf(program.GetRoot()), old_cells + c.grown - c.released);
  }
}

// Any allocation while armed throws and fails the test. The hand-run passes
// must score what the rescoring adds.
TEST(AllocationCountTest, PassesCountsAndRescoringAllocateNothing) {
  scripted_rand::Always(0);
  Program program;
  const std::vector<int> input = {3, 8, 1, 6, 0, 4, 7, 2, 5};
  program.ProgramState = State(0, input);
  const long live_before = Live();
  g_until_fail = 1;
  int min_count = 1000000;
  for (int pass = 0; pass < 100; ++pass) {
    program.UpdateState();
    min_count = std::min(min_count, Evolution::EvaluateList(program.ProgramState.list));
  }
  Evolution::CalculateFitness(program, input);
  g_until_fail = 0;
  EXPECT_EQ(Live(), live_before);
  EXPECT_EQ(program.Fitness, min_count);
}

}  // namespace
