#include "NodeArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Evolution.h"
#include "ScriptedRand.h"
#include "TestSupport.h"
#include "TreeNode.h"

namespace {

struct Cell {
  std::uintptr_t start;
  std::size_t size;
};

// The cells of `node`'s subtree in pre-order, each node followed by its child
// list when it has one.
void AppendCells(const TreeNode* node, std::vector<Cell>* cells) {
  cells->push_back({reinterpret_cast<std::uintptr_t>(node), sizeof(TreeNode)});
  if (!node->Children.empty()) {
    const auto start = reinterpret_cast<std::uintptr_t>(node->Children.data());
    const auto end =
        reinterpret_cast<std::uintptr_t>(node->Children.data() + node->Children.capacity());
    cells->push_back({start, end - start});
  }
  for (const TreeNode* child : node->Children) {
    AppendCells(child, cells);
  }
}

// How often a cell does not start where the one before it ends.
int Gaps(const std::vector<Cell>& cells) {
  int gaps = 0;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    gaps += cells[i].start == cells[i - 1].start + cells[i - 1].size ? 0 : 1;
  }
  return gaps;
}

// A tree of a few hundred bytes may straddle the end of a block, once.
TEST(NodeArenaTest, GeneratedAndCopiedTreesLieInPreorderCellAfterCell) {
  scripted_rand::Always(0);
  const TreePtr generated(GenerateTreeNode(0, 3));
  const TreePtr copied = std::make_unique<TreeNode>(*generated);
  for (const TreeNode* tree : {generated.get(), copied.get()}) {
    std::vector<Cell> cells;
    AppendCells(tree, &cells);
    ASSERT_EQ(cells.size(), 15U + 7U);
    EXPECT_LE(Gaps(cells), 1);
  }
}

TEST(NodeArenaTest, CellsOfEverySizeAreAlignedUsableAndGivenBack) {
  const long live_before = NodeArena::LiveCells();
  std::vector<std::pair<void*, std::size_t>> cells;
  for (const std::size_t size : {1, 7, 8, 40, 1000, 1024, 1025, 70000}) {
    void* cell = NodeArena::Allocate(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cell) % NodeArena::kCellAlignment, 0U) << size;
    std::memset(cell, 0xab, size);
    cells.emplace_back(cell, size);
  }
  EXPECT_EQ(NodeArena::LiveCells(), live_before + static_cast<long>(cells.size()));
  for (const auto& [cell, size] : cells) {
    NodeArena::Release(cell, size);
  }
  NodeArena::Release(nullptr, sizeof(TreeNode));
  EXPECT_EQ(NodeArena::LiveCells(), live_before);
}

// Breeding after the copies empties the blocks they were copied from and
// fills them again; a copy whose cells were reused would list differently.
TEST(NodeArenaTest, CopiesHandedOutOutliveThePopulationTheyCameFrom) {
  const long live_before = NodeArena::LiveCells();
  {
    scripted_rand::Free(7);
    auto evolution = std::make_unique<Evolution>(60);
    for (int generation = 0; generation < 3; ++generation) {
      evolution->UpdatePopulation();
    }
    const Program best = evolution->GetBestProgram();
    const Program selected = evolution->TournamentSelect(5);
    const std::string best_listing = Listing(best);
    const std::string selected_listing = Listing(selected);
    for (int generation = 0; generation < 5; ++generation) {
      evolution->UpdatePopulation();
    }
    evolution.reset();
    Evolution next(60);
    next.UpdatePopulation();
    EXPECT_EQ(Listing(best), best_listing);
    EXPECT_EQ(Listing(selected), selected_listing);
  }
  EXPECT_EQ(NodeArena::LiveCells(), live_before);
}

// Every generation is drawn from a seed of its own, so that an engine's run
// does not depend on what another does in between: only their memory meets.
TEST(NodeArenaTest, TwoEnginesAliveBreedAsEachWouldAlone) {
  const auto run = [](bool with_other) {
    scripted_rand::Free(11);
    Evolution engine(40);
    std::unique_ptr<Evolution> other;
    if (with_other) {
      scripted_rand::Free(12);
      other = std::make_unique<Evolution>(40);
    }
    for (int generation = 1; generation <= 4; ++generation) {
      if (other != nullptr) {
        scripted_rand::Free(100 + generation);
        other->UpdatePopulation();
      }
      if (generation == 2) {
        other.reset();
      }
      scripted_rand::Free(generation);
      engine.UpdatePopulation();
    }
    return Listing(engine.GetBestProgram()) + " average " + std::to_string(engine.GetAverage());
  };
  EXPECT_EQ(run(true), run(false));
}

}  // namespace
