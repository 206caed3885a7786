#ifndef QUORVANE_TREENODE_H_
#define QUORVANE_TREENODE_H_

#include <cstddef>
#include <string>
#include <string_view>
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

// Every kind, in the kinds' order: by value.
constexpr Nodes kAllKinds[] = {IBR, IBL, PROC2, IAE, MR, ML, SR};

// True for the kinds that always have two children.
inline bool IsInner(Nodes kind) { return kind <= IAE; }

// The number of inner kinds, which come first in `Nodes`.
constexpr int kInnerKinds = IAE + 1;

// The depth below which generation may draw an inner node, by default.
constexpr int kDefaultTreeDepth = 3;

// The kind's name as the tree listing writes it, "PROC2" for PROC2.
const char* KindName(Nodes kind);
// The kind whose name is `name`; false, `*kind` unchanged, for any other text.
bool KindNamed(std::string_view name, Nodes* kind);

// A set of node kinds: the kinds a search may build its trees of. A plain
// value of one bit per kind's value.
class KindSet {
 public:
  // The empty set.
  constexpr KindSet() = default;
  static constexpr KindSet All() { return KindSet((1U << (SR + 1)) - 1); }

  constexpr bool Has(Nodes kind) const { return (Bits & Bit(kind)) != 0; }
  constexpr KindSet With(Nodes kind) const { return KindSet(Bits | Bit(kind)); }
  // Whether it holds a kind with children, and one without.
  constexpr bool HasInner() const { return (Bits & kInnerBits) != 0; }
  constexpr bool HasLeaf() const { return (Bits & ~kInnerBits) != 0; }

  constexpr bool operator==(KindSet other) const { return Bits == other.Bits; }
  constexpr bool operator!=(KindSet other) const { return Bits != other.Bits; }

 private:
  static constexpr unsigned kInnerBits = (1U << kInnerKinds) - 1;
  static constexpr unsigned Bit(Nodes kind) { return 1U << static_cast<unsigned>(kind); }
  explicit constexpr KindSet(unsigned bits) : Bits(bits) {}

  unsigned Bits = 0;
};

// How a random subtree grows below a node under its limit: grow draws any
// kind, so a branch may end early; full draws only inner kinds, so every
// branch reaches the limit.
enum class TreeMethod { kGrow, kFull };

// How random trees and subtrees are grown: the limit every node but a
// subtree's root is drawn against, the method, and the kinds that may be
// drawn. A plain value; the default is the rule of the trees Quorvane grows.
//
// A node's kind comes from one draw: each kind has a weight, and the draw is
// `rand()` % the sum of the allowed kinds' weights, counted off the allowed
// kinds in the kinds' order, each taking its weight. Below its limit a grown
// node weighs IBR, IBL, PROC2, IAE, MR and ML 1 each and SR 4, and a full
// one the inner kinds 1 each; at or beyond the limit a node weighs MR 1, ML 1
// and SR 3. With every kind allowed these are `rand() % 10`, `rand() % 4`
// and the leaf draw `rand() % 5 + 4` mapped to kinds by value, SR taking
// every value above ML.
// REQUIRES, wherever it is used: `kinds` holds an inner and a leaf kind.
struct GrowthRule {
  int depth_limit = kDefaultTreeDepth;
  TreeMethod method = TreeMethod::kGrow;
  KindSet kinds = KindSet::All();
};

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
  // The same with the children generated by `rule`, against its limit.
  TreeNode(Nodes nt, int d, const GrowthRule& rule);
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
// The same grown by `rule`: the root drawn against `max_depth`, its
// descendants against the rule's limit. REQUIRES: `rule` as GrowthRule states.
TreeNode* GenerateTreeNode(int depth, int max_depth, const GrowthRule& rule);
// Makes exactly the draws of GenerateTreeNode with the same arguments, for a
// tree that would be overwritten at once, and builds nothing.
void SkipTreeDraws(int depth, int max_depth, const GrowthRule& rule);

// The number of nodes in `node`'s subtree. REQUIRES: `node` is not null.
int CountNodes(const TreeNode* node);
// Appends one character per node of `node`'s subtree to `*codes`, in
// pre-order, '0' plus the kind's value: since every kind has a fixed number
// of children, two trees have the same codes exactly when they have the same
// listing. REQUIRES: `node` is not null.
void AppendKindCodes(const TreeNode* node, std::string* codes);

#endif  // QUORVANE_TREENODE_H_
