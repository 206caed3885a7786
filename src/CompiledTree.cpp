#include "CompiledTree.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr char kFirstCode = '0';

// What a pass knows, at a point of a tree, of the outcome of each test kind
// (IBR, IBL, IAE): nothing, true or false. Tests change nothing, so what one
// found holds until a leaf runs: a move makes every outcome unknown again,
// and a swap those of the comparisons (on a one-element list it changes
// nothing, so a flipped comparison cannot be assumed).
class Facts {
 public:
  bool Known(Nodes test) const { return outcome_[Index(test)] != kUnknown; }
  // REQUIRES: Known(test).
  bool Outcome(Nodes test) const { return outcome_[Index(test)] == kTrue; }
  Facts With(Nodes test, bool outcome) const {
    Facts facts = *this;
    facts.outcome_[Index(test)] = outcome ? kTrue : kFalse;
    return facts;
  }
  Facts After(Nodes leaf) const {
    Facts facts;
    if (leaf == SR) {
      facts.outcome_[Index(IAE)] = outcome_[Index(IAE)];
    }
    return facts;
  }
  // What holds whichever of two ways a pass took.
  Facts Meet(const Facts& other) const {
    Facts facts;
    for (int i = 0; i < kTests; ++i) {
      facts.outcome_[i] = outcome_[i] == other.outcome_[i] ? outcome_[i] : kUnknown;
    }
    return facts;
  }

 private:
  enum State : signed char { kUnknown, kTrue, kFalse };
  static constexpr int kTests = 3;
  static int Index(Nodes test) { return test == IAE ? 2 : test; }

  State outcome_[kTests] = {kUnknown, kUnknown, kUnknown};
};

// Appends the pass codes of `node`'s subtree, run where `facts` hold, and
// returns what holds after it.
Facts AppendPassCodes(const TreeNode* node, const Facts& facts, std::string* codes) {
  const Nodes kind = node->NodeType;
  if (!IsInner(kind)) {
    codes->push_back(static_cast<char>(kFirstCode + kind));
    return facts.After(kind);
  }
  if (kind == PROC2) {
    codes->push_back(static_cast<char>(kFirstCode + kind));
    const Facts between = AppendPassCodes(node->GetChild(0), facts, codes);
    return AppendPassCodes(node->GetChild(1), between, codes);
  }
  if (facts.Known(kind)) {
    return AppendPassCodes(node->GetChild(facts.Outcome(kind) ? 0 : 1), facts, codes);
  }
  const std::size_t test = codes->size();
  codes->push_back(static_cast<char>(kFirstCode + kind));
  const Facts after_first = AppendPassCodes(node->GetChild(0), facts.With(kind, true), codes);
  const std::size_t second = codes->size();
  const Facts after_second = AppendPassCodes(node->GetChild(1), facts.With(kind, false), codes);
  // Both ways run the same code, each where it is right: the test decides
  // nothing.
  const std::size_t first_size = second - test - 1;
  if (codes->size() - second == first_size &&
      codes->compare(test + 1, first_size, *codes, second, first_size) == 0) {
    codes->resize(second);
    codes->erase(test, 1);
  }
  return after_first.Meet(after_second);
}

std::vector<Nodes> KindsOfCodes(const std::string& codes) {
  std::vector<Nodes> kinds;
  kinds.reserve(codes.size());
  for (const char code : codes) {
    kinds.push_back(static_cast<Nodes>(code - kFirstCode));
  }
  return kinds;
}

}  // namespace

std::string PassCodes(const TreeNode* root) {
  std::string codes;
  AppendPassCodes(root, Facts(), &codes);
  return codes;
}

CompiledTree::CompiledTree(const TreeNode* root) : CompiledTree(KindsOfCodes(PassCodes(root))) {}

CompiledTree::CompiledTree(const std::string& pass_codes)
    : CompiledTree(KindsOfCodes(pass_codes)) {}

CompiledTree::CompiledTree(const std::vector<Nodes>& kinds) : node_entries_(kinds.size(), kEnd) {
  steps_.reserve(kinds.size());
  entry_ = Compile(kinds, SubtreeEnds(kinds), 0, kEnd);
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

int SwapChange(const unsigned char* list, int here, int right) {
  const int a = list[here];
  const int b = list[right];
  if (right == here + 1) {
    return a > b ? -1 : 1;
  }
  if (right == here) {
    return 0;
  }
  // The last element (`a`) and the first (`b`) change places across every
  // middle one; each whose value lies between theirs turns two more pairs.
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  int between = 0;
  for (int i = 1; i < here; ++i) {
    between += static_cast<int>(list[i] > low) & static_cast<int>(list[i] < high);
  }
  return (b > a ? -1 : 1) * (1 + 2 * between);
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
