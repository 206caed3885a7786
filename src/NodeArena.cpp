#include "NodeArena.h"

#include <cstdint>
#include <new>

// Under AddressSanitizer a cell is poisoned from the moment it is given back
// until it is taken again, so a use after release is still caught inside a
// block the sanitizer sees as one live allocation.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_POISON_CELLS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_POISON_CELLS 1
#endif
#endif

#ifdef QUORVANE_POISON_CELLS
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Blocks are aligned to their size, so a cell finds its block's header by
// masking its address.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;
// Larger cells, which no tree asks for, come from the free store one by one.
constexpr std::size_t kLargestCell = 1024;
// Empty blocks kept for reuse: the last generations of a default run fill
// about thirty, and breeding holds two generations at once.
constexpr int kKeptBlocks = 64;

struct Block {
  long live;    // cells taken from this block and not yet given back
  Block* next;  // the next kept block, while this one is kept empty
};

constexpr std::size_t RoundUp(std::size_t size) {
  return (size + NodeArena::kCellAlignment - 1) & ~(NodeArena::kCellAlignment - 1);
}

constexpr std::size_t kHeaderSize = RoundUp(sizeof(Block));

// Constant-initialised and trivially destructible, so cells may be taken and
// given back by static objects built before or destroyed after this unit's.
struct ArenaState {
  Block* current;  // the block cells are carved from; null before the first
  char* next;      // its first uncarved byte
  char* end;       // one past its last byte
  Block* kept;     // empty blocks kept for reuse
  int kept_count;
  bool closing;  // the process is ending: empty blocks go back at once
  long live_cells;
  NodeArena::FailureHook hook;
};

ArenaState state = {};

char* FirstCell(Block* block) { return reinterpret_cast<char*>(block) + kHeaderSize; }

Block* BlockOf(void* cell) {
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(cell) & (kBlockSize - 1);
  return reinterpret_cast<Block*>(static_cast<char*>(cell) - offset);
}

#ifdef QUORVANE_POISON_CELLS
void Poison(void* start, std::size_t size) { ASAN_POISON_MEMORY_REGION(start, size); }
void Unpoison(void* start, std::size_t size) { ASAN_UNPOISON_MEMORY_REGION(start, size); }
#else
void Poison(void* /*start*/, std::size_t /*size*/) {}
void Unpoison(void* /*start*/, std::size_t /*size*/) {}
#endif

void FreeBlock(Block* block) {
  Unpoison(block, kBlockSize);
  ::operator delete (block, std::align_val_t{kBlockSize});
}

Block* TakeBlock() {
  if (state.kept != nullptr) {
    Block* block = state.kept;
    state.kept = block->next;
    --state.kept_count;
    return block;
  }
  auto* block = static_cast<Block*>(::operator new (kBlockSize, std::align_val_t{kBlockSize}));
  Poison(FirstCell(block), kBlockSize - kHeaderSize);
  return block;
}

// The block the current one filled stays where it is until its last cell is
// given back.
void StartBlock() {
  Block* block = TakeBlock();
  block->live = 0;
  block->next = nullptr;
  state.current = block;
  state.next = FirstCell(block);
  state.end = reinterpret_cast<char*>(block) + kBlockSize;
}

void KeepOrFree(Block* block) {
  if (state.closing || state.kept_count >= kKeptBlocks) {
    FreeBlock(block);
    return;
  }
  block->next = state.kept;
  state.kept = block;
  ++state.kept_count;
}

// Gives the empty blocks back when the process ends, so that no block
// outlives the cells it held.
struct ArenaCloser {
  ArenaCloser() = default;
  ArenaCloser(const ArenaCloser&) = delete;
  ArenaCloser& operator=(const ArenaCloser&) = delete;
  ~ArenaCloser() {
    state.closing = true;
    while (state.kept != nullptr) {
      Block* block = state.kept;
      state.kept = block->next;
      FreeBlock(block);
    }
    state.kept_count = 0;
    if (state.current != nullptr && state.current->live == 0) {
      FreeBlock(state.current);
      state.current = nullptr;
      state.next = nullptr;
      state.end = nullptr;
    }
  }
};

const ArenaCloser closer;

}  // namespace

void* NodeArena::Allocate(std::size_t size) {
  if (state.hook != nullptr) {
    state.hook();
  }
  if (size > kLargestCell) {
    void* cell = ::operator new(size);
    ++state.live_cells;
    return cell;
  }
  const std::size_t cell_size = RoundUp(size);
  if (state.current == nullptr || static_cast<std::size_t>(state.end - state.next) < cell_size) {
    StartBlock();
  }
  char* cell = state.next;
  state.next += cell_size;
  ++state.current->live;
  ++state.live_cells;
  Unpoison(cell, cell_size);
  return cell;
}

// A block emptied while cells are still carved from it starts again from its
// first cell; any other emptied block is kept or freed.
void NodeArena::Release(void* cell, std::size_t size) noexcept {
  if (cell == nullptr) {
    return;
  }
  --state.live_cells;
  if (size > kLargestCell) {
    ::operator delete(cell);
    return;
  }
  Poison(cell, RoundUp(size));
  Block* block = BlockOf(cell);
  if (--block->live > 0) {
    return;
  }
  if (block != state.current) {
    KeepOrFree(block);
  } else if (state.closing) {
    FreeBlock(block);
    state.current = nullptr;
    state.next = nullptr;
    state.end = nullptr;
  } else {
    state.next = FirstCell(block);
  }
}

long NodeArena::LiveCells() { return state.live_cells; }

void NodeArena::SetFailureHook(FailureHook hook) { state.hook = hook; }
