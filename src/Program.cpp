#include "Program.h"

#include <iostream>
#include <utility>

namespace {

constexpr int kRootDepth = 0;
constexpr int kRootLimit = 3;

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

Program::Program() : Fitness(0), RootNode(nullptr) {
  GenerateProgram();
}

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

// Swapping hands this program's old tree to `rhs`, which releases it.
Program& Program::operator=(Program&& rhs) noexcept {
  std::swap(RootNode, rhs.RootNode);
  std::swap(ProgramState, rhs.ProgramState);
  Fitness = rhs.Fitness;
  return *this;
}

Program::~Program() {
  delete RootNode;
}

void Program::GenerateProgram() {
  RootNode = GenerateTreeNode(kRootDepth, kRootLimit);
}

void Program::SetDepth(TreeNode* node, int d) {
  node->SetDepth(d);
  for (TreeNode* child : node->Children) {
    SetDepth(child, d + 1);
  }
}

void Program::FixDepths() {
  SetDepth(RootNode, kRootDepth);
}

void Program::PrintProgram() const {
  RootNode->PrintNode();
}

// The ring positions are computed afresh on every call, so the second child
// of a PROC2 sees the cursor and list its first child left.
void Program::ReadNode(const TreeNode* node, State& state) {
  std::vector<int>& list = state.list;
  const int size = static_cast<int>(list.size());
  const int here = state.location;
  const int right = here + 1 < size ? here + 1 : 0;
  const int left = here - 1 >= 0 ? here - 1 : size - 1;
  switch (node->NodeType) {
    case IBR:
      ReadNode(node->GetChild(list[right] > list[here] ? 0 : 1), state);
      break;
    case IBL:
      ReadNode(node->GetChild(list[left] > list[here] ? 0 : 1), state);
      break;
    case PROC2:
      ReadNode(node->GetChild(0), state);
      ReadNode(node->GetChild(1), state);
      break;
    case IAE:
      ReadNode(node->GetChild(here == size - 1 ? 0 : 1), state);
      break;
    case MR:
      state.location = right;
      break;
    case ML:
      state.location = left;
      break;
    case SR:
      std::swap(list[here], list[right]);
      break;
  }
}

void Program::UpdateState() {
  ReadNode(RootNode, ProgramState);
}
