#ifndef QUORVANE_PROGRAM_H_
#define QUORVANE_PROGRAM_H_

#include <vector>

#include "TreeNode.h"

// The interpreter's working memory: a list read as a ring and a cursor into
// it. A plain value; whoever runs a pass over it keeps `list` non-empty and
// `location` within it.
class State {
 public:
  int location;
  std::vector<int> list;

  State();
  // `li` is copied; the caller's list is never changed.
  State(int lo, const std::vector<int>& li);

  // Diagnostic: writes "location: N     list: " and each element followed by
  // a space, as one flushed line on standard output.
  void PrintState() const;
};

// One individual of the search: a tree, the state it runs over and its score
// (an error measure; lower is better). All members are public so the
// variation operators can splice trees through `RootNode`.
//
// The program owns its whole tree through `RootNode`. Copies are deep, and
// assignment is copy and swap, so self-assignment is safe, a failed
// assignment leaves the target unchanged, and node pointers taken before an
// assignment no longer belong to the program after it. A moved-from program
// has a null `RootNode`.
class Program {
 public:
  int Fitness;
  State ProgramState;
  TreeNode* RootNode;

  // A fresh random tree (one `GenerateTreeNode(0, 3)`), `Fitness` 0 and an
  // empty state.
  Program();
  // The same grown by `rule`, the root and every child against its limit.
  explicit Program(const GrowthRule& rule);
  Program(const Program& other);
  Program(Program&& other) noexcept;
  Program& operator=(const Program& rhs);
  Program& operator=(Program&& rhs) noexcept;
  ~Program();

  // Sets `RootNode` to a new random tree without releasing any tree present.
  void GenerateProgram();
  // The same grown by `rule`, the root against its limit too.
  void GenerateProgram(const GrowthRule& rule);

  TreeNode* GetRoot() const { return RootNode; }
  // Takes ownership of `n` and drops the old root without releasing it: the
  // caller must give the old root another owner.
  void SetRoot(TreeNode* n) { RootNode = n; }

  // Renumbers `node`'s subtree in pre-order, `node` at depth `d`.
  // REQUIRES: `node` is not null.
  static void SetDepth(TreeNode* node, int d);
  // Renumbers the whole tree from 0 at the root. REQUIRES: a tree.
  void FixDepths();
  // Writes the tree listing, and nothing else. REQUIRES: a tree.
  void PrintProgram() const;

  // Runs `node`'s subtree once over `state`, in place. Allocates nothing.
  // REQUIRES: `node` is not null; `state.list` is non-empty and
  // `state.location` lies within it.
  static void ReadNode(const TreeNode* node, State& state);
  // One pass of this program's tree over its own state, continuing from
  // wherever the previous pass left it.
  void UpdateState();
};

#endif  // QUORVANE_PROGRAM_H_
