#include "TreeNode.h"

#include <cstdlib>
#include <iostream>

namespace {

constexpr int kInnerChildren = 2;

// The kinds' weights in a draw, by the kind's value: growing below the
// limit, full below the limit, and at or beyond it.
constexpr int kGrowWeights[] = {1, 1, 1, 1, 1, 1, 4};
constexpr int kFullWeights[] = {1, 1, 1, 1, 0, 0, 0};
constexpr int kLimitWeights[] = {0, 0, 0, 0, 1, 1, 3};

constexpr const char* kKindNames[] = {"IBR", "IBL", "PROC2", "IAE", "MR", "ML", "SR"};

// The one draw of a node's kind, made before anything of the node exists.
// Every rule allows a kind of positive weight in each of the three draws.
Nodes DrawKind(int depth, int max_depth, const GrowthRule& rule) {
  const int* weights = depth >= max_depth                 ? kLimitWeights
                       : rule.method == TreeMethod::kFull ? kFullWeights
                                                          : kGrowWeights;
  int total = 0;
  for (const Nodes kind : kAllKinds) {
    total += rule.kinds.Has(kind) ? weights[kind] : 0;
  }
  int random = rand() % total;
  for (const Nodes kind : kAllKinds) {
    const int weight = rule.kinds.Has(kind) ? weights[kind] : 0;
    if (random < weight) {
      return kind;
    }
    random -= weight;
  }
  return SR;
}

}  // namespace

const char* KindName(Nodes kind) { return kKindNames[kind]; }

bool KindNamed(std::string_view name, Nodes* kind) {
  for (const Nodes candidate : kAllKinds) {
    if (name == kKindNames[candidate]) {
      *kind = candidate;
      return true;
    }
  }
  return false;
}

TreeNode* GenerateTreeNode(int depth, int max_depth) {
  return GenerateTreeNode(depth, max_depth, GrowthRule());
}

TreeNode* GenerateTreeNode(int depth, int max_depth, const GrowthRule& rule) {
  return new TreeNode(DrawKind(depth, max_depth, rule), depth, rule);
}

void SkipTreeDraws(int depth, int max_depth, const GrowthRule& rule) {
  if (IsInner(DrawKind(depth, max_depth, rule))) {
    for (int i = 0; i < kInnerChildren; ++i) {
      SkipTreeDraws(depth + 1, rule.depth_limit, rule);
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

// Only a first child recurses; the walk goes on to a second child in the loop.
void AppendKindCodes(const TreeNode* node, std::string* codes) {
  for (;;) {
    codes->push_back(static_cast<char>('0' + node->NodeType));
    if (node->Children.empty()) {
      return;
    }
    AppendKindCodes(node->Children.front(), codes);
    node = node->Children.back();
  }
}

// A constructor that throws never runs its destructor, so the children built
// so far are released here before the failure moves on.
TreeNode::TreeNode(Nodes nt, int d) : TreeNode(nt, d, GrowthRule()) {}

TreeNode::TreeNode(Nodes nt, int d, const GrowthRule& rule)
    : NumChildren(0), Depth(d), NodeType(nt) {
  if (!IsInner(nt)) {
    return;
  }
  NumChildren = kInnerChildren;
  Children.reserve(kInnerChildren);
  try {
    for (int i = 0; i < kInnerChildren; ++i) {
      Children.push_back(GenerateTreeNode(d + 1, rule.depth_limit, rule));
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

// Each `delete` runs the child's destructor, which comes back here for the next level down.
void TreeNode::ReleaseChildren() noexcept {
  for (TreeNode* child : Children) {
    delete child;
  }
  Children.clear();
}
