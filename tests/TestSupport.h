#ifndef QUORVANE_TESTS_TESTSUPPORT_H_
#define QUORVANE_TESTS_TESTSUPPORT_H_

#include <functional>
#include <memory>
#include <optional>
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

// The tree as kinds with their children, "PROC2(SR,MR)", ignoring depths.
std::string Shape(const TreeNode* node);

// Every node of the subtree, in pre-order.
std::vector<const TreeNode*> NodesOf(const TreeNode* node);
std::set<const TreeNode*> NodeSet(const TreeNode* node);

// The kinds of the subtree's nodes, sorted: what a regrouping must preserve.
std::multiset<int> KindsOf(const TreeNode* node);

// What `print` writes to standard output, with the text written before each
// flush recorded in `flushed_prefixes` when given.
std::string CaptureStdout(const std::function<void()>& print,
                          std::vector<std::string>* flushed_prefixes = nullptr);

// A new empty directory under the test's temporary directory, removed with
// everything in it when destroyed.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::string& path() const { return path_; }
  // The path of the entry `name` in this directory.
  std::string File(const std::string& name) const;
  // Writes `contents` to the file `name` in this directory; returns its path.
  std::string Write(const std::string& name, const std::string& contents) const;
  // The names of the entries in this directory.
  std::set<std::string> Entries() const;

 private:
  std::string path_;
};

// The whole content of the file at `path`; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// Sets the environment variable `name` to `value`, or unsets it for no
// value, and restores its former state when destroyed.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Makes `dir` the working directory and goes back to the former one when
// destroyed.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& dir);
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  ~ScopedWorkingDirectory();

 private:
  std::string saved_;
};

#endif  // QUORVANE_TESTS_TESTSUPPORT_H_
