#include "Program.h"

#include <iostream>
#include <utility>

namespace {

constexpr int kRootDepth = 0;

int RightOf(int here, int size) { return here + 1 < size ? here + 1 : 0; }
int LeftOf(int here, int size) { return here > 0 ? here - 1 : size - 1; }

// Runs `node`'s subtree over `list` with the cursor at `here` and returns
// where the cursor ends. The ring positions are computed from the current
// cursor at every node, so a PROC2's second child starts where its first
// left off. Only the first child of a PROC2 recurses; every other step into
// a child is a loop iteration. The cursor travels by value so that stores
// into the list cannot alias it, and the three branch kinds choose their
// child with one select instead of a jump per kind, which the processor
// predicts far better.
int Run(const TreeNode* node, int* list, int size, int here) {
  for (;;) {
    const Nodes type = node->NodeType;
    if (type == PROC2) {
      here = Run(node->GetChild(0), list, size, here);
      node = node->GetChild(1);
      continue;
    }
    if (IsInner(type)) {
      const int right = RightOf(here, size);
      const int left = LeftOf(here, size);
      const bool first = type == IBR   ? list[right] > list[here]
                         : type == IBL ? list[left] > list[here]
                                       : here == size - 1;
      node = node->GetChild(first ? 0 : 1);
      continue;
    }
    if (type == SR) {
      std::swap(list[here], list[RightOf(here, size)]);
      return here;
    }
    return type == MR ? RightOf(here, size) : LeftOf(here, size);
  }
}

}  // namespace

State::State() : location(0) {}

State::State(int lo, const std::vector<int>& li) : location(lo), list(li) {}

void State::PrintState() const {
  std::cout << "location: " << location << "     list: ";
  for (int element : list) {
    std::cout << element << ' ';
  }
  std::cout << std::endl;
}

Program::Program() : Program(GrowthRule()) {}

Program::Program(const GrowthRule& rule) : Fitness(0), RootNode(nullptr) { GenerateProgram(rule); }

// Members are built in declaration order, so if copying the tree fails the
// already copied state is released with it.
Program::Program(const Program& other)
    : Fitness(other.Fitness),
      ProgramState(other.ProgramState),
      RootNode(other.RootNode == nullptr ? nullptr : new TreeNode(*other.RootNode)) {}

Program::Program(Program&& other) noexcept
    : Fitness(other.Fitness),
      ProgramState(std::move(other.ProgramState)),
      RootNode(std::exchange(other.RootNode, nullptr)) {}

Program& Program::operator=(const Program& rhs) {
  Program other(rhs);
  return *this = std::move(other);
}

// Swapping hands this program's old tree and state to `rhs`, to be released
// with it.
Program& Program::operator=(Program&& rhs) noexcept {
  std::swap(RootNode, rhs.RootNode);
  std::swap(ProgramState, rhs.ProgramState);
  Fitness = rhs.Fitness;
  return *this;
}

Program::~Program() { delete RootNode; }

void Program::GenerateProgram() { GenerateProgram(GrowthRule()); }

void Program::GenerateProgram(const GrowthRule& rule) {
  RootNode = GenerateTreeNode(kRootDepth, rule.depth_limit, rule);
}

void Program::SetDepth(TreeNode* node, int d) {
  node->SetDepth(d);
  for (TreeNode* child : node->Children) {
    SetDepth(child, d + 1);
  }
}

void Program::FixDepths() { SetDepth(RootNode, kRootDepth); }

void Program::PrintProgram() const { RootNode->PrintNode(); }

void Program::ReadNode(const TreeNode* node, State& state) {
  state.location =
      Run(node, state.list.data(), static_cast<int>(state.list.size()), state.location);
}

void Program::UpdateState() { ReadNode(RootNode, ProgramState); }
