/*
 * Helpers for tests on program trees: they build trees from chosen kinds or scripted random draws,
 * turn trees into text or collections that are easy to compare, and capture what is printed. The
 * builders set the scripted random source before they construct anything, because construction
 * draws from it. Failed checks inside the helpers are reported with EXPECT, so the calling test
 * carries on.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <utility>

#include "ScriptedRand.h"

namespace {

// Collects what is written and remembers the text present at every flush.
class RecordingBuf : public std::streambuf {
 public:
  // `flushes` may be null, in which case only the text is kept; otherwise it belongs to the caller
  // and must outlive the buffer.
  explicit RecordingBuf(std::vector<std::string>* flushes) : flushes_(flushes) {}
  const std::string& text() const { return text_; }

 protected:
  // No put area is ever set, so each single character arrives here at once and the text is
  // complete without a flush.
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) {
      text_.push_back(traits_type::to_char_type(ch));
    }
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  // Stores the whole text so far, not just the new part: writing a, flushing, writing b and
  // flushing gives "a" and "ab".
  int sync() override {
    if (flushes_ != nullptr) {
      flushes_->push_back(text_);
    }
    return 0;
  }

 private:
  std::string text_;
  std::vector<std::string>* flushes_;
};

// A node comes before its children, the order in which BuildSubtree also reads its kinds.
void AppendNodes(const TreeNode* node, std::vector<const TreeNode*>& out) {
  out.push_back(node);
  for (const TreeNode* child : node->Children) {
    AppendNodes(child, out);
  }
}

// Builds the subtree that starts at `kinds[*next]` and moves `*next` past
// it. An inner node grows scripted leaves, which the built children replace.
TreePtr BuildSubtree(const std::vector<Nodes>& kinds, std::size_t* next, int depth) {
  scripted_rand::Always(4);
  // The entry is used up before any child is built, so the children read the ones after it. The
  // constructor decides how many children there are; the list must hold a kind for each.
  TreePtr node = std::make_unique<TreeNode>(kinds[(*next)++], depth);
  for (TreeNode*& child : node->Children) {
    // The node holds its children as raw pointers, so the grown leaf is deleted first and
    // release() hands the new subtree over to the node.
    delete child;
    child = BuildSubtree(kinds, next, depth + 1).release();
  }
  return node;
}

}  // namespace

TreePtr TreeFromKinds(const std::vector<Nodes>& kinds) {
  std::size_t next = 0;
  TreePtr tree = BuildSubtree(kinds, &next, 0);
  // Kinds left over mean that the list does not describe one whole tree.
  EXPECT_EQ(next, kinds.size());
  return tree;
}

TreePtr Generate(std::vector<int> draws, int depth, int max_depth) {
  // Counted before the move, which may leave `draws` empty. The check below then fails if the tree
  // took fewer or more draws than scripted.
  const std::size_t count = draws.size();
  scripted_rand::Script(std::move(draws));
  TreePtr tree(GenerateTreeNode(depth, max_depth));
  EXPECT_EQ(scripted_rand::Draws(), static_cast<int>(count));
  return tree;
}

Program ProgramFrom(std::vector<int> draws) {
  const int count = static_cast<int>(draws.size());
  scripted_rand::Script(std::move(draws));
  Program program;
  EXPECT_EQ(scripted_rand::Draws(), count);
  return program;
}

std::string Listing(const TreeNode* node) {
  return CaptureStdout([&] { node->PrintNode(); });
}

std::string Listing(const Program& program) {
  return CaptureStdout([&] { program.PrintProgram(); });
}

// Writes a leaf as its name and an inner node as its name with the children in brackets, such as
// A(B,C).
std::string Shape(const TreeNode* node) {
  std::string shape = KindName(node->NodeType);
  if (!node->Children.empty()) {
    shape += '(';
    for (std::size_t i = 0; i < node->Children.size(); ++i) {
      shape += (i == 0 ? "" : ",") + Shape(node->Children[i]);
    }
    shape += ')';
  }
  return shape;
}

// Reads back the kinds from the text of Shape, in the order TreeFromKinds expects. Brackets and
// commas only end a name.
std::vector<Nodes> ShapeKinds(const std::string& shape) {
  std::vector<Nodes> kinds;
  std::string name;
  // Runs one step past the end so that a name with nothing after it, as in a tree of one leaf, is
  // still added.
  for (std::size_t i = 0; i <= shape.size(); ++i) {
    if (i < shape.size() && shape[i] != '(' && shape[i] != ',' && shape[i] != ')') {
      name += shape[i];
      continue;
    }
    if (!name.empty()) {
      Nodes kind = MR;
      EXPECT_TRUE(KindNamed(name, &kind)) << name << " in " << shape;
      kinds.push_back(kind);
      name.clear();
    }
  }
  return kinds;
}

// The temporary tree lives until the whole expression is done, so the pointer stays valid
// throughout Shape.
std::string ShapeOf(const std::vector<Nodes>& kinds) { return Shape(TreeFromKinds(kinds).get()); }

std::vector<const TreeNode*> NodesOf(const TreeNode* node) {
  std::vector<const TreeNode*> nodes;
  AppendNodes(node, nodes);
  return nodes;
}

std::set<const TreeNode*> NodeSet(const TreeNode* node) {
  const std::vector<const TreeNode*> nodes = NodesOf(node);
  return {nodes.begin(), nodes.end()};
}

// Keeps repeated kinds but not their places, so two trees with the same nodes arranged differently
// compare equal.
std::multiset<int> KindsOf(const TreeNode* node) {
  std::multiset<int> kinds;
  for (const TreeNode* n : NodesOf(node)) {
    kinds.insert(n->NodeType);
  }
  return kinds;
}

std::string CaptureStdout(const std::function<void()>& print,
                          std::vector<std::string>* flushed_prefixes) {
  RecordingBuf buf(flushed_prefixes);
  std::streambuf* saved = std::cout.rdbuf(&buf);
  print();
  // `buf` ends with this function, so std::cout must have its own buffer back before the return.
  std::cout.rdbuf(saved);
  return buf.text();
}

// Replaces the first match only. Without a match the test fails and the text comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The search resumes one character after each match, so overlapping ones count: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}
