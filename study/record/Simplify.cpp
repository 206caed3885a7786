#include "record/Simplify.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

#include "CompiledTree.h"
#include "record/Equivalence.h"

namespace study {

namespace {

bool IsBranch(Nodes kind) { return IsInner(kind) && kind != PROC2; }

// Appends the subtree at `node` to `out`, each branch that only one side
// of is ever reached replaced by that side. Every pass takes the same path
// through the result as through the tree, so the two are equivalent.
void EmitReached(const std::vector<Nodes>& kinds, const std::vector<std::size_t>& ends,
                 const std::vector<bool>& reached, std::size_t node, std::vector<Nodes>* out) {
  for (;;) {
    const std::size_t first = node + 1;
    if (IsBranch(kinds[node]) && !(reached[first] && reached[ends[first]])) {
      node = reached[first] ? first : ends[first];
      continue;
    }
    out->push_back(kinds[node]);
    if (IsInner(kinds[node])) {
      EmitReached(kinds, ends, reached, first, out);
      node = ends[first];
      continue;
    }
    return;
  }
}

// `kinds` with the subtree [node, end) replaced by [first, last).
std::vector<Nodes> Spliced(const std::vector<Nodes>& kinds, std::size_t node, std::size_t end,
                           const Nodes* first, const Nodes* last) {
  std::vector<Nodes> spliced(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(node));
  spliced.insert(spliced.end(), first, last);
  spliced.insert(spliced.end(), kinds.begin() + static_cast<std::ptrdiff_t>(end), kinds.end());
  return spliced;
}

// A tree laid out for passes that start and stop at any of its nodes: step
// i is node i in pre-order, so a pass takes its steps in increasing order,
// and each step names the step that follows it, a sequence's steps passed
// over. The meaning of each kind is CompiledTree's, and the tests hold the
// simplifications made with it to those checked with Behaviour.
class Steps {
 public:
  static constexpr int kEnd = std::numeric_limits<int>::max();

  explicit Steps(const std::vector<Nodes>& kinds)
      : kinds_(kinds), ends_(SubtreeEnds(kinds)), entry_(kinds.size()), after_(kinds.size()) {
    for (std::size_t node = kinds.size(); node-- > 0;) {
      entry_[node] = kinds[node] == PROC2 ? entry_[node + 1] : static_cast<int>(node);
    }
    after_[0] = kEnd;
    for (std::size_t node = 0; node < kinds.size(); ++node) {
      if (IsInner(kinds[node])) {
        const std::size_t second = ends_[node + 1];
        after_[node + 1] = kinds[node] == PROC2 ? entry_[second] : after_[node];
        after_[second] = after_[node];
      }
    }
  }

  Nodes Kind(std::size_t node) const { return kinds_[node]; }
  std::size_t End(std::size_t node) const { return ends_[node]; }
  int Entry(std::size_t node) const { return entry_[node]; }
  // The step a pass takes once `node`'s subtree is done.
  int After(std::size_t node) const { return after_[node]; }

  // Takes the steps from `next` on while they lie before `stop`, and returns
  // the first that does not (kEnd once the pass is over).
  int Run(unsigned char* list, int size, int* here, int next, int stop) const {
    int at = *here;
    while (next < stop) {
      const auto node = static_cast<std::size_t>(next);
      const Nodes kind = kinds_[node];
      if (IsInner(kind)) {
        const int right = at + 1 < size ? at + 1 : 0;
        const int left = at > 0 ? at - 1 : size - 1;
        const bool first = kind == IBR   ? list[right] > list[at]
                           : kind == IBL ? list[left] > list[at]
                                         : at == size - 1;
        next = first ? entry_[node + 1] : entry_[ends_[node + 1]];
        continue;
      }
      at = Act(kind, list, size, at);
      next = after_[node];
    }
    *here = at;
    return next;
  }

  // The leaf `kind`'s effect; returns the cursor.
  static int Act(Nodes kind, unsigned char* list, int size, int here) {
    const int right = here + 1 < size ? here + 1 : 0;
    if (kind == SR) {
      std::swap(list[here], list[right]);
      return here;
    }
    return kind == MR ? right : here > 0 ? here - 1 : size - 1;
  }

 private:
  std::vector<Nodes> kinds_;
  std::vector<std::size_t> ends_;
  std::vector<int> entry_;
  std::vector<int> after_;
};

// What replaces the subtree of a node in a step: a leaf of `leaf`'s kind,
// or, when `subtree` is not 0, the node's descendant `subtree`.
struct Replacement {
  Nodes leaf;
  std::size_t subtree;
};

// Says whether a step keeps the tree equivalent to the tree it started from,
// with the same answer as Behaviour::Matches on the stepped tree, faster:
// the states that told the last steps apart are tried first; then only the
// states whose pass reaches the replaced node are run, from where they
// reach it, saved for the next steps at that node and below it.
class StepCheck {
 public:
  // The first witnesses are the shortest lists' states, which tell most
  // trees that differ apart.
  explicit StepCheck(const std::vector<Nodes>& original)
      : states_(EquivalenceStates()), witnesses_(kWitnesses) {
    std::iota(witnesses_.begin(), witnesses_.end(), 0);
    const Steps steps(original);
    outcomes_.reserve(states_.size());
    for (const StartState& state : states_) {
      unsigned char list[8];
      std::memcpy(list, &state.list, sizeof list);
      int here = state.cursor;
      steps.Run(list, state.length, &here, steps.Entry(0), Steps::kEnd);
      outcomes_.push_back(OutcomeOf(list, here));
    }
  }

  // REQUIRES: `tree` is equivalent to the original tree.
  void SetTree(const std::vector<Nodes>& tree) { steps_ = std::make_unique<Steps>(tree); }

  // Whether the tree set, with `node`'s subtree replaced by `by`, is
  // equivalent to the original tree. The nodes asked of between two sweeps
  // come in increasing order. REQUIRES: SetTree was called since the last
  // accepted step.
  bool Keeps(std::size_t node, const Replacement& by) {
    for (std::size_t i = 0; i < witnesses_.size(); ++i) {
      const std::size_t state = witnesses_[i];
      Reached from{static_cast<std::uint32_t>(state), 0, 0};
      from.list = states_[state].list;
      from.here = static_cast<std::uint8_t>(states_[state].cursor);
      if (!Agrees(from, steps_->Entry(0), node, by)) {
        std::rotate(witnesses_.begin(), witnesses_.begin() + static_cast<std::ptrdiff_t>(i),
                    witnesses_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return false;
      }
    }
    const std::uint32_t told = Differing(node, by);
    if (told == kNone) {
      return true;
    }
    if (witnesses_.size() == kWitnesses) {
      witnesses_.pop_back();
    }
    witnesses_.insert(witnesses_.begin(), told);
    return false;
  }

  // Forgets the states saved at nodes below the root: a new sweep starts.
  void NewSweep() { saved_.resize(std::min<std::size_t>(saved_.size(), 1)); }

 private:
  static constexpr std::size_t kWitnesses = 16;
  static constexpr std::size_t kSavedStates = std::size_t{2} << 20;
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // A state a pass from state `state` reaches a node in.
  struct Reached {
    std::uint32_t state;
    std::uint64_t list;
    std::uint8_t here;
  };

  struct Saved {
    std::size_t node;
    std::shared_ptr<const std::vector<Reached>> reached;
  };

  // Whether the pass from `from`, at step `next`, of the stepped tree
  // leaves the original tree's outcome.
  bool Agrees(const Reached& from, int next, std::size_t node, const Replacement& by) const {
    unsigned char list[8];
    std::memcpy(list, &from.list, sizeof list);
    const int size = states_[from.state].length;
    int here = from.here;
    next = steps_->Run(list, size, &here, next, static_cast<int>(node));
    if (static_cast<std::size_t>(next) < steps_->End(node)) {
      return Replaced(from, list, here, node, by);
    }
    steps_->Run(list, size, &here, next, Steps::kEnd);
    return OutcomeOf(list, here) == outcomes_[from.state];
  }

  bool Replaced(const Reached& from, std::size_t node, const Replacement& by) const {
    unsigned char list[8];
    std::memcpy(list, &from.list, sizeof list);
    return Replaced(from, list, from.here, node, by);
  }

  // Whether the stepped tree, entering `node` in `list` with the cursor at
  // `here`, leaves the original tree's outcome of `from.state`.
  bool Replaced(const Reached& from, unsigned char* list, int here, std::size_t node,
                const Replacement& by) const {
    const int size = states_[from.state].length;
    if (by.subtree == 0) {
      here = Steps::Act(by.leaf, list, size, here);
    } else {
      steps_->Run(list, size, &here, steps_->Entry(by.subtree),
                  static_cast<int>(steps_->End(by.subtree)));
    }
    steps_->Run(list, size, &here, steps_->After(node), Steps::kEnd);
    return OutcomeOf(list, here) == outcomes_[from.state];
  }

  // The first state whose outcome the step changes, or kNone. The states in
  // which passes reach `node` are found from the nearest node above it whose
  // states are saved (the root's are every state), and saved once every one
  // agrees.
  std::uint32_t Differing(std::size_t node, const Replacement& by) {
    if (saved_.empty()) {
      auto all = std::make_shared<std::vector<Reached>>();
      all->reserve(states_.size());
      for (std::size_t state = 0; state < states_.size(); ++state) {
        all->push_back({static_cast<std::uint32_t>(state), states_[state].list,
                        static_cast<std::uint8_t>(states_[state].cursor)});
      }
      saved_.push_back({0, std::move(all)});
    }
    while (!(saved_.back().node <= node && node < steps_->End(saved_.back().node))) {
      saved_.pop_back();
    }
    if (saved_.back().node == node) {
      for (const Reached& from : *saved_.back().reached) {
        if (!Replaced(from, node, by)) {
          return from.state;
        }
      }
      return kNone;
    }
    // The states are also saved at each side of a test on the way down,
    // where they split, once every one agrees.
    std::vector<std::size_t> levels;
    for (std::size_t above = saved_.back().node, child = ChildTowards(above, node); child != node;
         above = child, child = ChildTowards(child, node)) {
      if (IsBranch(steps_->Kind(above))) {
        levels.push_back(child);
      }
    }
    levels.push_back(node);
    std::vector<std::vector<Reached>> reached(levels.size());
    const Saved& above = saved_.back();
    for (const Reached& from : *above.reached) {
      unsigned char list[8];
      std::memcpy(list, &from.list, sizeof list);
      int here = from.here;
      int next = steps_->Entry(above.node);
      for (std::size_t level = 0; level < levels.size(); ++level) {
        next = steps_->Run(list, states_[from.state].length, &here, next,
                           static_cast<int>(levels[level]));
        if (static_cast<std::size_t>(next) >= steps_->End(levels[level])) {
          break;
        }
        Reached at{from.state, 0, static_cast<std::uint8_t>(here)};
        std::memcpy(&at.list, list, sizeof list);
        reached[level].push_back(at);
        if (level + 1 == levels.size() && !Replaced(at, node, by)) {
          return at.state;
        }
      }
    }
    for (std::size_t level = 0; level < levels.size(); ++level) {
      Save(levels[level], std::make_shared<const std::vector<Reached>>(std::move(reached[level])));
    }
    return kNone;
  }

  // The child of `above`, a node above `node`, whose subtree holds `node`.
  std::size_t ChildTowards(std::size_t above, std::size_t node) const {
    return node < steps_->End(above + 1) ? above + 1 : steps_->End(above + 1);
  }

  // Saves the states found at `node`, below the nodes saved, forgetting the
  // highest saved beneath the root's, the largest, once they hold more than
  // kSavedStates.
  void Save(std::size_t node, std::shared_ptr<const std::vector<Reached>> reached) {
    saved_.push_back({node, std::move(reached)});
    const auto held = [this] {
      std::size_t states = 0;
      for (std::size_t i = 1; i < saved_.size(); ++i) {
        states += saved_[i].reached != saved_[i - 1].reached ? saved_[i].reached->size() : 0;
      }
      return states;
    };
    while (saved_.size() > 2 && held() > kSavedStates) {
      saved_.erase(saved_.begin() + 1);
    }
  }

  const std::vector<StartState>& states_;
  std::vector<std::uint64_t> outcomes_;  // the original tree's, per state
  std::unique_ptr<Steps> steps_;
  std::vector<std::uint32_t> witnesses_;  // the last told apart first
  std::vector<Saved> saved_;              // for nodes on one path down
};

// Takes the first step at `node` that keeps `*tree` equivalent to the tree
// `check` started from, and says whether there was one.
bool SimplifyAt(StepCheck* check, std::size_t node, std::vector<Nodes>* tree) {
  const std::vector<Nodes>& kinds = *tree;
  if (!IsInner(kinds[node])) {
    return false;
  }
  const std::vector<std::size_t> ends = SubtreeEnds(kinds);
  const std::size_t end = ends[node];
  for (const Nodes leaf : {MR, ML, SR}) {
    if (check->Keeps(node, {leaf, 0})) {
      *tree = Spliced(kinds, node, end, &leaf, &leaf + 1);
      check->SetTree(*tree);
      return true;
    }
  }
  std::vector<std::size_t> inner;
  for (std::size_t d = node + 1; d < end; ++d) {
    if (IsInner(kinds[d])) {
      inner.push_back(d);
    }
  }
  std::stable_sort(inner.begin(), inner.end(),
                   [&ends](std::size_t a, std::size_t b) { return ends[a] - a < ends[b] - b; });
  for (const std::size_t d : inner) {
    if (check->Keeps(node, {MR, d})) {
      *tree = Spliced(kinds, node, end, kinds.data() + d, kinds.data() + ends[d]);
      check->SetTree(*tree);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<Nodes> WithoutDecidedBranches(const std::vector<Nodes>& kinds) {
  std::vector<Nodes> out;
  out.reserve(kinds.size());
  EmitReached(kinds, SubtreeEnds(kinds), ReachedNodes(kinds), 0, &out);
  return out;
}

std::vector<Nodes> Simplify(const std::vector<Nodes>& kinds) {
  return Simplify(kinds, [](const SimplifyPlace&) {});
}

std::vector<Nodes> Simplify(const std::vector<Nodes>& kinds, const SimplifyObserver& observe) {
  StepCheck check(kinds);
  std::vector<Nodes> tree = WithoutDecidedBranches(kinds);
  check.SetTree(tree);
  bool changed = true;
  for (int sweep = 1; changed; ++sweep) {
    changed = false;
    check.NewSweep();
    for (std::size_t node = 0; node < tree.size(); ++node) {
      observe({sweep, node, tree.size()});
      while (SimplifyAt(&check, node, &tree)) {
        changed = true;
      }
    }
  }
  return tree;
}

}  // namespace study
