#ifndef QUORVANE_TREENODE_H_
#define QUORVANE_TREENODE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "NodeArena.h"

// The seven kinds of node a program tree is built from. The values are
// fixed: generation maps a reduced draw to a kind by value.
enum Nodes {
  IBR = 0,    // branch: right neighbour greater than the element here?
  IBL = 1,    // branch: left neighbour greater than the element here?
  PROC2 = 2,  // run the first child, then the second
  IAE = 3,    // branch: cursor on the last position?
  MR = 4,     // move the cursor right, wrapping to the first position
  ML = 5,     // move the cursor left, wrapping to the last position
  SR = 6,     // swap the element here with its right neighbour
};

// True for the kinds that always have two children.
inline bool IsInner(Nodes kind) { return kind <= IAE; }

// The number of inner kinds, which come first in `Nodes`.
constexpr int kInnerKinds = IAE + 1;

// How a random subtree grows below a node under its limit: grow draws any
// kind, so a branch may end early; full draws only inner kinds, so every
// branch reaches the limit.
enum class TreeMethod { kGrow, kFull };

// The kind's name as the tree listing writes it, "PROC2" for PROC2.
const char* KindName(Nodes kind);

// One node of a program tree. A node owns its children and releases them
// when destroyed; every node is allocated on its own with `new`, and each has
// exactly one owner: a parent's `Children` entry or a single holder of the
// root. Copies are deep: no two trees share a node. Nodes and their child
// lists are cells of NodeArena, so a tree lies where it was built or copied,
// in pre-order, each node followed by its child list.
//
// Inner kinds always have exactly two non-null children, leaf kinds none.
// `NumChildren` always equals `Children.size()`; no one but the constructors
// and the assignment writes it. Callers may exchange the pointers held in
// `Children` (moving whole subtrees between trees), but never add or remove
// entries.
//
// `Depth` is bookkeeping for the listing and for the variation operators:
// generation sets it, a moved subtree keeps its old values until the owning
// program renumbers it, and running a tree never reads it.
class TreeNode {
 private:
  int NumChildren;
  int Depth;

 public:
  std::vector<TreeNode*, NodeAllocator<TreeNode*>> Children;
  Nodes NodeType;

  static void* operator new(std::size_t size) { return NodeArena::Allocate(size); }
  static void operator delete(void* cell, std::size_t size) noexcept {
    NodeArena::Release(cell, size);
  }

  // A node of kind `nt` at depth `d`. An inner kind grows two random
  // children at depth `d` + 1, the first entirely before the second, each
  // generated with the limit 3.
  TreeNode(Nodes nt, int d);
  // The same with the children generated against `child_limit`.
  TreeNode(Nodes nt, int d, int child_limit);
  // The same with the children grown by `method`.
  TreeNode(Nodes nt, int d, int child_limit, TreeMethod method);
  TreeNode(const TreeNode& other);
  ~TreeNode();

  // Copy and swap: the copy of `rhs` is complete before the old subtrees are
  // released, so `rhs` may be this node or lie inside its subtree. If the
  // copy fails, this node is unchanged.
  TreeNode& operator=(const TreeNode& rhs);

  // The child at `index`, or null when `index` is outside `Children`. The
  // node keeps ownership.
  TreeNode* GetChild(int index) const;

  int GetNumChildren() const { return NumChildren; }
  int GetDepth() const { return Depth; }
  // Sets this node's depth only; the children keep theirs.
  void SetDepth(int d) { Depth = d; }

  // Writes this subtree's listing to standard output in pre-order, one
  // flushed line per node: `Depth` spaces, `Depth`, " - " and the kind.
  void PrintNode() const;

 private:
  void ReleaseChildren() noexcept;
};

// Builds a random subtree whose root is at `depth` and returns it; the caller
// owns it. The root's kind comes from one draw made before anything is
// allocated: `rand() % 10` while `depth` < `max_depth`, else the leaf draw
// `rand() % 5 + 4`. Descendants are drawn in pre-order against the limit 3.
TreeNode* GenerateTreeNode(int depth, int max_depth);
// The same draw, with the descendants drawn against `child_limit`.
TreeNode* GenerateTreeNode(int depth, int max_depth, int child_limit);
// The same grown by `method`: under kFull a node below its limit draws
// `rand() % kInnerKinds` instead, an inner kind by its value; the leaf draw
// at the limit is the same.
TreeNode* GenerateTreeNode(int depth, int max_depth, int child_limit, TreeMethod method);
// Makes exactly the draws of GenerateTreeNode with the same arguments, for a
// tree that would be overwritten at once, and builds nothing.
void SkipTreeDraws(int depth, int max_depth, int child_limit, TreeMethod method);

// The number of nodes in `node`'s subtree. REQUIRES: `node` is not null.
int CountNodes(const TreeNode* node);
// Appends one character per node of `node`'s subtree to `*codes`, in
// pre-order, '0' plus the kind's value: since every kind has a fixed number
// of children, two trees have the same codes exactly when they have the same
// listing. REQUIRES: `node` is not null.
void AppendKindCodes(const TreeNode* node, std::string* codes);

#endif  // QUORVANE_TREENODE_H_
