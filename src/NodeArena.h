#ifndef QUORVANE_NODEARENA_H_
#define QUORVANE_NODEARENA_H_

#include <cstddef>
#include <type_traits>

// Where program trees live: every node and every child list is a cell carved
// in order from a large block, so a tree that is built or copied in one go
// lies in one stretch of memory, in the order it is walked, and the trees
// bred one after another lie side by side.
//
// Cells are still taken and given back one at a time, by the owners that
// the trees already have. A block counts its live cells and is reused whole
// once the last of them is given back, which happens when the generation that
// filled it is replaced; a cell given back earlier is not reused before that.
// Nothing but its live cells keeps a block: a copy handed out keeps its
// cells, and its block, for as long as its holder keeps it, whatever becomes
// of the population it was copied from.
//
// Process-wide and single-threaded, like the engine: nodes are made and
// released on one thread, with no lock.
class NodeArena {
 public:
  // The alignment of every cell: enough for a node and for a child list.
  static constexpr std::size_t kCellAlignment = alignof(void*);

  // A cell of `size` bytes, aligned to kCellAlignment. Throws std::bad_alloc
  // when memory is exhausted or the failure hook asks for it; nothing is
  // taken then.
  static void* Allocate(std::size_t size);
  // Gives back a cell from Allocate with the same `size`. `cell` may be null.
  static void Release(void* cell, std::size_t size) noexcept;

  // The cells taken and not yet given back.
  static long LiveCells();

  // Called before every cell is taken; may throw std::bad_alloc, as
  // exhausted memory would. For the tests that make allocation fail; null,
  // the default, calls nothing.
  using FailureHook = void (*)();
  static void SetFailureHook(FailureHook hook);
};

// A standard allocator over NodeArena, for the child lists of nodes. It holds
// nothing, so a container that uses it is laid out as with the default one,
// and any two compare equal.
template <typename T>
class NodeAllocator {
 public:
  using value_type = T;
  using is_always_equal = std::true_type;

  NodeAllocator() = default;
  template <typename U>
  NodeAllocator(const NodeAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(NodeArena::Allocate(n * kSize)); }
  void deallocate(T* cell, std::size_t n) noexcept { NodeArena::Release(cell, n * kSize); }

 private:
  static_assert(alignof(T) <= NodeArena::kCellAlignment, "a cell is not aligned for T");
  // The size of one element, a pointer in the child lists.
  static constexpr std::size_t kSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)
};

template <typename T, typename U>
bool operator==(const NodeAllocator<T>& /*a*/, const NodeAllocator<U>& /*b*/) {
  return true;
}

template <typename T, typename U>
bool operator!=(const NodeAllocator<T>& /*a*/, const NodeAllocator<U>& /*b*/) {
  return false;
}

#endif  // QUORVANE_NODEARENA_H_
