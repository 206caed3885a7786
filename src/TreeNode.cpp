#include "TreeNode.h"

#include <cstdlib>
#include <iostream>

#include "SearchSettings.h"

namespace {

constexpr int kChildLimit = kDefaultTreeDepth;
constexpr int kInnerChildren = 2;
constexpr int kGrowDraws = 10;  // of these remainders, SR takes those above ML
constexpr int kLeafDraws = 5;   // added to MR: MR, ML and three chances of SR

// The one draw of a node's kind, made before anything of the node exists.
Nodes DrawKind(int depth, int max_depth, TreeMethod method) {
  const int below_limit = method == TreeMethod::kFull ? kInnerKinds : kGrowDraws;
  const int random = depth < max_depth ? rand() % below_limit : rand() % kLeafDraws + MR;
  return random <= ML ? static_cast<Nodes>(random) : SR;
}

}  // namespace

const char* KindName(Nodes kind) {
  switch (kind) {
    case IBR:
      return "IBR";
    case IBL:
      return "IBL";
    case PROC2:
      return "PROC2";
    case IAE:
      return "IAE";
    case MR:
      return "MR";
    case ML:
      return "ML";
    case SR:
      return "SR";
  }
  return "";
}

TreeNode* GenerateTreeNode(int depth, int max_depth) {
  return GenerateTreeNode(depth, max_depth, kChildLimit);
}

TreeNode* GenerateTreeNode(int depth, int max_depth, int child_limit) {
  return GenerateTreeNode(depth, max_depth, child_limit, TreeMethod::kGrow);
}

TreeNode* GenerateTreeNode(int depth, int max_depth, int child_limit, TreeMethod method) {
  return new TreeNode(DrawKind(depth, max_depth, method), depth, child_limit, method);
}

void SkipTreeDraws(int depth, int max_depth, int child_limit, TreeMethod method) {
  if (IsInner(DrawKind(depth, max_depth, method))) {
    for (int i = 0; i < kInnerChildren; ++i) {
      SkipTreeDraws(depth + 1, child_limit, child_limit, method);
    }
  }
}

int CountNodes(const TreeNode* node) {
  int count = 1;
  for (const TreeNode* child : node->Children) {
    count += CountNodes(child);
  }
  return count;
}

void AppendKindCodes(const TreeNode* node, std::string* codes) {
  codes->push_back(static_cast<char>('0' + node->NodeType));
  for (const TreeNode* child : node->Children) {
    AppendKindCodes(child, codes);
  }
}

// A constructor that throws never runs its destructor, so the children built
// so far are released here before the failure moves on.
TreeNode::TreeNode(Nodes nt, int d) : TreeNode(nt, d, kChildLimit) {}

TreeNode::TreeNode(Nodes nt, int d, int child_limit)
    : TreeNode(nt, d, child_limit, TreeMethod::kGrow) {}

TreeNode::TreeNode(Nodes nt, int d, int child_limit, TreeMethod method)
    : NumChildren(0), Depth(d), NodeType(nt) {
  if (!IsInner(nt)) {
    return;
  }
  NumChildren = kInnerChildren;
  Children.reserve(kInnerChildren);
  try {
    for (int i = 0; i < kInnerChildren; ++i) {
      Children.push_back(GenerateTreeNode(d + 1, child_limit, child_limit, method));
    }
  } catch (...) {
    ReleaseChildren();
    throw;
  }
}

TreeNode::TreeNode(const TreeNode& other)
    : NumChildren(other.NumChildren), Depth(other.Depth), NodeType(other.NodeType) {
  Children.reserve(other.Children.size());
  try {
    for (const TreeNode* child : other.Children) {
      Children.push_back(new TreeNode(*child));
    }
  } catch (...) {
    ReleaseChildren();
    throw;
  }
}

TreeNode::~TreeNode() { ReleaseChildren(); }

TreeNode& TreeNode::operator=(const TreeNode& rhs) {
  TreeNode other(rhs);
  Children.swap(other.Children);
  NodeType = other.NodeType;
  NumChildren = other.NumChildren;
  Depth = other.Depth;
  return *this;
}

TreeNode* TreeNode::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(Children.size())) {
    return nullptr;
  }
  return Children[index];
}

void TreeNode::PrintNode() const {
  for (int i = 0; i < Depth; ++i) {
    std::cout << ' ';
  }
  std::cout << Depth << " - " << KindName(NodeType) << std::endl;
  for (const TreeNode* child : Children) {
    child->PrintNode();
  }
}

void TreeNode::ReleaseChildren() noexcept {
  for (TreeNode* child : Children) {
    delete child;
  }
  Children.clear();
}
