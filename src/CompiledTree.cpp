#include "CompiledTree.h"

#include <utility>

namespace {

std::size_t CountSteps(const TreeNode* node) {
  std::size_t count = node->NodeType == PROC2 ? 0 : 1;
  for (const TreeNode* child : node->Children) {
    count += CountSteps(child);
  }
  return count;
}

}  // namespace

CompiledTree::CompiledTree(const TreeNode* root) {
  steps_.reserve(CountSteps(root));
  entry_ = Compile(root, kEnd);
}

CompiledTree::CompiledTree(const std::vector<Nodes>& kinds) : node_entries_(kinds.size(), kEnd) {
  steps_.reserve(kinds.size());
  entry_ = Compile(kinds, SubtreeEnds(kinds), 0, kEnd);
}

int CompiledTree::Compile(const TreeNode* node, int after) {
  if (node->NodeType == PROC2) {
    return Compile(node->GetChild(0), Compile(node->GetChild(1), after));
  }
  Step step{node->NodeType, after, kEnd};
  if (IsInner(node->NodeType)) {
    step.first = Compile(node->GetChild(0), after);
    step.second = Compile(node->GetChild(1), after);
  }
  steps_.push_back(step);
  return static_cast<int>(steps_.size()) - 1;
}

int CompiledTree::Compile(const std::vector<Nodes>& kinds, const std::vector<std::size_t>& ends,
                          std::size_t node, int after) {
  const Nodes kind = kinds[node];
  int entry = kEnd;
  if (kind == PROC2) {
    entry = Compile(kinds, ends, node + 1, Compile(kinds, ends, ends[node + 1], after));
  } else {
    Step step{kind, after, kEnd};
    if (IsInner(kind)) {
      step.first = Compile(kinds, ends, node + 1, after);
      step.second = Compile(kinds, ends, ends[node + 1], after);
    }
    steps_.push_back(step);
    entry = static_cast<int>(steps_.size()) - 1;
  }
  node_entries_[node] = entry;
  return entry;
}

std::vector<std::size_t> SubtreeEnds(const std::vector<Nodes>& kinds) {
  std::vector<std::size_t> ends(kinds.size());
  // Inner nodes still missing children, with how many they miss.
  std::vector<std::pair<std::size_t, int>> open;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (IsInner(kinds[i])) {
      open.emplace_back(i, 2);
      continue;
    }
    ends[i] = i + 1;
    while (!open.empty() && --open.back().second == 0) {
      ends[open.back().first] = i + 1;
      open.pop_back();
    }
  }
  return ends;
}
