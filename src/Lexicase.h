#ifndef QUORVANE_LEXICASE_H_
#define QUORVANE_LEXICASE_H_

#include <cstddef>
#include <unordered_map>
#include <vector>

// Lexicase selection over one scoring: each selection shuffles the scoring's
// lists, keeps the programs with the lowest score on each list in turn, and
// draws among those left if more than one is.
//
// Programs with the same score on every list are kept or dropped together,
// so the filter works on groups, one per distinct vector of scores, and a
// selection costs what its groups cost whatever the population. What each
// order's first lists keep of many groups is remembered, since every
// selection that starts with the same lists keeps the same groups. Keeps
// its own copy of the groups' scores; only `Select` changes it, and only
// what it remembers.
class Lexicase {
 public:
  // `list_scores` is [list][program], as a lexicase scoring keeps it.
  // REQUIRES: `programs` >= 1; every row has `programs` entries.
  Lexicase(const std::vector<std::vector<int>>& list_scores, std::size_t programs);

  // The index of one selection's winner. Draws, in order: for each place i
  // of the lists' order from the last down to 1, rand() % (i + 1), the place
  // it swaps with (Fisher-Yates); then, if more than one program is left
  // after every list, rand() % their number, the programs in index order.
  int Select();

 private:
  // The groups that a start of an order of lists keeps, in the order of
  // their first programs.
  using Kept = std::vector<int>;

  // Keeps of `groups` those with the lowest score on `list`.
  void Filter(int list, Kept* groups) const;
  // What `list` keeps of `node`'s groups, as a node, made once.
  int Child(int node, int list);

  int lists_;
  // The lists' order of the selection under way.
  std::vector<int> order_;
  // For each group, its programs in index order.
  std::vector<std::vector<int>> members_;
  // [group * lists_ + list]: each group's score on each list.
  std::vector<int> scores_;
  // Node 0 keeps every group; the others are made by `Child` as needed.
  std::vector<Kept> nodes_;
  // Node * lists_ + list: the node that list makes of that node.
  std::unordered_map<long long, int> children_;
  // The groups the selection under way keeps once too few are left to
  // remember what each list keeps of them.
  Kept left_;
};

#endif  // QUORVANE_LEXICASE_H_
