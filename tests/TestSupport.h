#ifndef QUORVANE_TESTS_TESTSUPPORT_H_
#define QUORVANE_TESTS_TESTSUPPORT_H_

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Program.h"
#include "TreeNode.h"

// Owns a tree handed out by the code under test.
using TreePtr = std::unique_ptr<TreeNode>;

// Generates a tree from exactly the scripted `draws`; a test fails if the
// generator takes more or fewer.
TreePtr Generate(std::vector<int> draws, int depth = 0, int max_depth = 3);

// A program whose tree comes from exactly the scripted `draws`.
Program ProgramFrom(std::vector<int> draws);

// The tree listing of a subtree or of a program's tree.
std::string Listing(const TreeNode* node);
std::string Listing(const Program& program);

// The tree whose kinds in pre-order are `kinds`, depths numbered from 0.
// REQUIRES: `kinds` is one whole tree.
TreePtr TreeFromKinds(const std::vector<Nodes>& kinds);

// The tree as kinds with their children, "PROC2(SR,MR)", ignoring depths.
std::string Shape(const TreeNode* node);
// The pre-order kinds of a shape text: its kind names in the order written.
std::vector<Nodes> ShapeKinds(const std::string& shape);
// The shape text of the whole tree `kinds` in pre-order.
std::string ShapeOf(const std::vector<Nodes>& kinds);

// Every node of the subtree, in pre-order.
std::vector<const TreeNode*> NodesOf(const TreeNode* node);
std::set<const TreeNode*> NodeSet(const TreeNode* node);

// The kinds of the subtree's nodes, sorted: what a regrouping must preserve.
std::multiset<int> KindsOf(const TreeNode* node);

// What `print` writes to standard output, with the text written before each
// flush recorded in `flushed_prefixes` when given.
std::string CaptureStdout(const std::function<void()>& print,
                          std::vector<std::string>* flushed_prefixes = nullptr);

// The text with the first `from` in it replaced by `to`; a test fails if
// there is no `from`, and the text comes back as it was.
std::string Replaced(std::string text, const std::string& from, const std::string& to);
// How many times `what` stands in the text, overlapping ones included.
int Count(const std::string& text, const std::string& what);

#endif  // QUORVANE_TESTS_TESTSUPPORT_H_
