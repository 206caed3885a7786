#ifndef QUORVANE_STUDY_RECORD_TREETEXT_H_
#define QUORVANE_STUDY_RECORD_TREETEXT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "TreeNode.h"

namespace study {

// Text forms of a program tree that outlive the run that grew it. The
// pre-order kinds ("PROC2 SR MR") are enough to rebuild a tree's shape, since
// every inner kind has exactly two children and every leaf none; a per-run
// file records them and a merge reads them back. The Graphviz graph is drawn
// from the kinds alone, so a study and a merge of its files write the same
// bytes.

// The kinds of `root`'s subtree in pre-order, separated by single spaces.
// REQUIRES: `root` is not null.
std::string PreorderKinds(const TreeNode* root);

// Reads `text` as the pre-order kinds of exactly one whole tree: kind names
// separated by single spaces, with no other token, no leading or trailing
// space, and neither a node missing nor one left over. Sets `*kinds` and
// returns true when it is; returns false and leaves `*kinds` unchanged
// otherwise. Empty text is no tree.
bool ParsePreorderKinds(const std::string& text, std::vector<Nodes>* kinds);

// The tree written with its children in brackets, as the docs write
// programs: "IAE(MR,IBR(MR,SR))" for the kinds "IAE MR IBR MR SR". Walks the
// kinds without recursion. REQUIRES: `kinds` is one whole tree in pre-order.
std::string BracketedKinds(const std::vector<Nodes>& kinds);

// The most levels a tree read from a file may have, a lone leaf being one
// level. Compiling, simplifying and drawing a tree recurse once per level,
// so a deeper tree could exhaust the call stack; best trees are at most a
// few dozen levels deep.
constexpr std::size_t kMaxTreeLevels = 1000;

// The levels of a whole tree in pre-order: the nodes on its longest path
// from the root. Walks the kinds without recursion, so any depth is
// measured. REQUIRES: `kinds` is one whole tree in pre-order.
std::size_t TreeLevels(const std::vector<Nodes>& kinds);

// A Graphviz digraph of the tree: one node per tree node labelled with its
// kind, children in order with the first on the left. The first line is
// "// " and `comment`, with every control character of `comment` (a newline
// among them) written as a space, so the comment stays one line.
// REQUIRES: `kinds` is a whole tree in pre-order, as ParsePreorderKinds
// accepts it.
std::string DotGraph(const std::vector<Nodes>& kinds, const std::string& comment);

// One digraph with two trees side by side, each in a box with its title
// and node count: `original` on the left, `simplified` on the right.
// REQUIRES: both are whole trees in pre-order.
std::string DotGraph(const std::vector<Nodes>& original, const std::vector<Nodes>& simplified,
                     const std::string& comment);

// The same graph for `root`'s subtree. REQUIRES: `root` is not null.
std::string DotGraph(const TreeNode* root, const std::string& comment);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_TREETEXT_H_
