#include "Lexicase.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>

namespace {

// Below this many groups a list's filter costs less than remembering it.
constexpr std::size_t kRememberedGroups = 16;

}  // namespace

Lexicase::Lexicase(const std::vector<std::vector<int>>& list_scores, std::size_t programs)
    : lists_(static_cast<int>(list_scores.size())), order_(list_scores.size()) {
  // A program's scores as bytes, the key of its group.
  std::string key(sizeof(int) * list_scores.size(), '\0');
  std::unordered_map<std::string, int> groups;
  groups.reserve(programs);
  for (std::size_t i = 0; i < programs; ++i) {
    for (std::size_t k = 0; k < list_scores.size(); ++k) {
      std::memcpy(&key[k * sizeof(int)], &list_scores[k][i], sizeof(int));
    }
    const auto [entry, first] = groups.try_emplace(key, static_cast<int>(members_.size()));
    if (first) {
      members_.emplace_back();
      for (const std::vector<int>& list : list_scores) {
        scores_.push_back(list[i]);
      }
    }
    members_[static_cast<std::size_t>(entry->second)].push_back(static_cast<int>(i));
  }
  Kept all(members_.size());
  std::iota(all.begin(), all.end(), 0);
  nodes_.push_back(std::move(all));
}

// Filtering on the lists in turn stops at one group, since the programs of
// a group cannot be told apart; after every list one group is left, since
// groups that tie on every list are one.
int Lexicase::Select() {
  std::iota(order_.begin(), order_.end(), 0);
  for (int i = lists_ - 1; i >= 1; --i) {
    const int j = rand() % (i + 1);
    std::swap(order_[i], order_[j]);
  }
  int node = 0;
  int k = 0;
  for (; k < lists_ && nodes_[node].size() > kRememberedGroups; ++k) {
    node = Child(node, order_[k]);
  }
  left_ = nodes_[node];
  for (; k < lists_ && left_.size() > 1; ++k) {
    Filter(order_[k], &left_);
  }
  const std::vector<int>& programs = members_[left_[0]];
  if (programs.size() == 1) {
    return programs[0];
  }
  return programs[rand() % static_cast<int>(programs.size())];
}

void Lexicase::Filter(int list, Kept* groups) const {
  const auto score = [&](int group) {
    return scores_[static_cast<std::size_t>(group) * lists_ + list];
  };
  int lowest = INT_MAX;
  for (const int group : *groups) {
    lowest = std::min(lowest, score(group));
  }
  groups->erase(std::remove_if(groups->begin(), groups->end(),
                               [&](int group) { return score(group) != lowest; }),
                groups->end());
}

// A list that keeps every group leaves the node as it was, so the orders
// that differ only by such lists share what follows.
int Lexicase::Child(int node, int list) {
  const long long key = static_cast<long long>(node) * lists_ + list;
  const auto found = children_.find(key);
  if (found != children_.end()) {
    return found->second;
  }
  Kept kept = nodes_[node];
  Filter(list, &kept);
  int child = node;
  if (kept.size() < nodes_[node].size()) {
    child = static_cast<int>(nodes_.size());
    nodes_.push_back(std::move(kept));
  }
  children_.emplace(key, child);
  return child;
}
