#include "Lexicase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedRand.h"

namespace {

// Lexicase as first written, over every program: the lists shuffled, then
// each list in turn keeping the candidates with its lowest score, then one
// draw among those left if more than one is. The reference that filtering
// groups must match draw for draw.
int ReferenceWinner(const std::vector<std::vector<int>>& list_scores, std::size_t programs) {
  const int lists = static_cast<int>(list_scores.size());
  std::vector<int> order(list_scores.size());
  std::iota(order.begin(), order.end(), 0);
  for (int i = lists - 1; i >= 1; --i) {
    const int j = rand() % (i + 1);
    std::swap(order[i], order[j]);
  }
  std::vector<int> candidates(programs);
  std::iota(candidates.begin(), candidates.end(), 0);
  for (std::size_t k = 0; k < order.size() && candidates.size() > 1; ++k) {
    const std::vector<int>& scores = list_scores[order[k]];
    int lowest = INT_MAX;
    for (const int candidate : candidates) {
      lowest = std::min(lowest, scores[candidate]);
    }
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](int candidate) { return scores[candidate] != lowest; }),
                     candidates.end());
  }
  if (candidates.size() == 1) {
    return candidates[0];
  }
  return candidates[rand() % static_cast<int>(candidates.size())];
}

// [list][program] scores of `programs` programs, each a copy of one of
// `vectors` random score vectors with values below `values`: many programs
// share a vector, and vectors drawn apart may still coincide.
std::vector<std::vector<int>> SharedScores(int lists, int programs, int vectors, int values,
                                           unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<int>> drawn(static_cast<std::size_t>(vectors));
  for (std::vector<int>& vector : drawn) {
    for (int k = 0; k < lists; ++k) {
      vector.push_back(static_cast<int>(random() % static_cast<unsigned>(values)));
    }
  }
  std::vector<std::vector<int>> scores(static_cast<std::size_t>(lists),
                                       std::vector<int>(static_cast<std::size_t>(programs)));
  for (int i = 0; i < programs; ++i) {
    const std::vector<int>& vector = drawn[random() % static_cast<unsigned>(vectors)];
    for (int k = 0; k < lists; ++k) {
      scores[k][i] = vector[k];
    }
  }
  return scores;
}

// Many selections from one Lexicase, which remembers what the lists keep,
// against the reference from the same generator state: the same winner and
// the same number of draws after every selection.
TEST(LexicaseSelectTest, WinnersAndDrawsAreThoseOfFilteringEveryProgram) {
  const struct {
    const char* name;
    int lists;
    int programs;
    int vectors;
    int values;
  } cases[] = {
      {"one list, few vectors", 1, 60, 4, 3},       {"every program alike", 5, 40, 1, 1},
      {"two lists of two values", 2, 300, 50, 2},   {"ten lists, few groups", 10, 2000, 12, 4},
      {"ten lists, many groups", 10, 2000, 400, 3}, {"ten lists, wide values", 10, 1500, 600, 37},
      {"mostly distinct", 4, 500, 5000, 1000},      {"thirty lists", 30, 800, 200, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<int>> scores =
        SharedScores(c.lists, c.programs, c.vectors, c.values, 17);
    const auto programs = static_cast<std::size_t>(c.programs);
    constexpr int kSelections = 3000;
    std::vector<std::pair<int, int>> expected;
    scripted_rand::Free(5);
    for (int s = 0; s < kSelections; ++s) {
      const int winner = ReferenceWinner(scores, programs);
      expected.emplace_back(winner, scripted_rand::Draws());
    }
    scripted_rand::Free(5);
    Lexicase lexicase(scores, programs);
    for (int s = 0; s < kSelections; ++s) {
      const int winner = lexicase.Select();
      ASSERT_EQ(std::make_pair(winner, scripted_rand::Draws()), expected[s])
          << "selection " << s << ": (winner, draws so far)";
    }
  }
}

}  // namespace
