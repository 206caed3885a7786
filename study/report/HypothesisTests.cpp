#include "report/HypothesisTests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace study {

namespace {

// Tables whose probabilities differ by less than this relative amount count
// as equally likely, so rounding cannot drop a tie from the p-value.
constexpr double kTieTolerance = 1e-7;

// Of the n_a n_b pairs of a run of A and a run of B: those where A's score
// is lower, and those where the two are equal. Exact in integers.
struct PairCounts {
  std::int64_t lower = 0;
  std::int64_t tied = 0;
};

PairCounts CountPairs(const ValueCounts& a, const ValueCounts& b) {
  PairCounts pairs;
  std::int64_t b_at_or_below = 0;  // runs of B with a score up to the current one of A
  const std::vector<std::pair<double, std::int64_t>>& in_b = b.Counts();
  auto next_b = in_b.begin();
  const std::int64_t b_runs = b.Count();
  for (const auto& [score, runs] : a.Counts()) {
    std::int64_t equal = 0;
    while (next_b != in_b.end() && next_b->first <= score) {
      b_at_or_below += next_b->second;
      if (next_b->first == score) {
        equal = next_b->second;
      }
      ++next_b;
    }
    pairs.lower += runs * (b_runs - b_at_or_below);
    pairs.tied += runs * equal;
  }
  return pairs;
}

// Sum of t^3 - t over the groups of equal scores of both samples together.
// The two samples' counts are merged by ascending score.
double TieTerm(const ValueCounts& a, const ValueCounts& b) {
  const std::vector<std::pair<double, std::int64_t>>& x = a.Counts();
  const std::vector<std::pair<double, std::int64_t>>& y = b.Counts();
  double sum = 0;
  const auto add = [&sum](std::int64_t runs) {
    const auto t = static_cast<double>(runs);
    sum += t * t * t - t;
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < x.size() || j < y.size()) {
    if (j == y.size() || (i < x.size() && x[i].first < y[j].first)) {
      add(x[i++].second);
    } else if (i == x.size() || y[j].first < x[i].first) {
      add(y[j++].second);
    } else {
      add(x[i++].second + y[j++].second);
    }
  }
  return sum;
}

// The 2x2 tables with `successes` in all, `trials_a` trials in A and
// `trials_b` in B are fixed by x, A's successes, from max(0, successes -
// trials_b) to min(successes, trials_a). Their hypergeometric weights in
// that order, relative to the most likely table's, are found from the ratio
// of neighbours, so that no factorial is formed and none overflows.
std::vector<double> TableWeights(std::int64_t successes, std::int64_t trials_a,
                                 std::int64_t trials_b) {
  const std::int64_t first = std::max<std::int64_t>(0, successes - trials_b);
  const std::int64_t last = std::min(successes, trials_a);
  const auto k = static_cast<double>(successes);
  const auto n_a = static_cast<double>(trials_a);
  const auto n_b = static_cast<double>(trials_b);
  const auto ratio_up = [&](std::int64_t table) {  // weight(x + 1) / weight(x)
    const auto x = static_cast<double>(table);
    return (k - x) * (n_a - x) / ((x + 1) * (n_b - k + x + 1));
  };
  const std::int64_t mode =
      std::clamp(static_cast<std::int64_t>((k + 1) * (n_a + 1) / (n_a + n_b + 2)), first, last);
  std::vector<double> weight(static_cast<std::size_t>(last - first + 1));
  const auto at = [&](std::int64_t x) -> double& {
    return weight[static_cast<std::size_t>(x - first)];
  };
  at(mode) = 1;
  for (std::int64_t x = mode; x < last; ++x) {
    at(x + 1) = at(x) * ratio_up(x);
  }
  for (std::int64_t x = mode; x > first; --x) {
    at(x - 1) = at(x) / ratio_up(x - 1);
  }
  return weight;
}

}  // namespace

double FisherExactTest(std::int64_t successes_a, std::int64_t trials_a, std::int64_t successes_b,
                       std::int64_t trials_b) {
  const std::vector<double> weight = TableWeights(successes_a + successes_b, trials_a, trials_b);
  const std::int64_t first = std::max<std::int64_t>(0, successes_a + successes_b - trials_b);
  const double observed = weight[static_cast<std::size_t>(successes_a - first)];
  double as_likely = 0;
  double all = 0;
  for (const double w : weight) {
    all += w;
    as_likely += w <= observed * (1 + kTieTolerance) ? w : 0;
  }
  return std::min(1.0, as_likely / all);
}

double MannWhitneyTest(const ValueCounts& a, const ValueCounts& b) {
  const auto n_a = static_cast<double>(a.Count());
  const auto n_b = static_cast<double>(b.Count());
  const double n = n_a + n_b;
  const double variance = n_a * n_b / 12 * ((n + 1) - TieTerm(a, b) / (n * (n - 1)));
  if (!(variance > 0)) {
    return 1;
  }
  // U counts the pairs where A scores higher, a tie as half; |U - n_a n_b /
  // 2| is then |n_a n_b - 2 lower - tied| / 2, exact in integers.
  const PairCounts pairs = CountPairs(a, b);
  const std::int64_t twice = a.Count() * b.Count() - 2 * pairs.lower - pairs.tied;
  const double z = (std::abs(static_cast<double>(twice)) / 2 - 0.5) / std::sqrt(variance);
  // 2 (1 - Phi(z)) = erfc(z / sqrt 2), without cancellation for large z.
  return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

double VarghaDelaneyLower(const ValueCounts& a, const ValueCounts& b) {
  const PairCounts pairs = CountPairs(a, b);
  const auto all = static_cast<double>(a.Count()) * static_cast<double>(b.Count());
  return (static_cast<double>(pairs.lower) + static_cast<double>(pairs.tied) / 2) / all;
}

std::vector<double> HolmAdjust(const std::vector<double>& p) {
  std::vector<std::size_t> order(p.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&p](std::size_t i, std::size_t j) { return p[i] < p[j]; });
  std::vector<double> adjusted(p.size());
  double running = 0;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const double scaled = static_cast<double>(order.size() - rank) * p[order[rank]];
    running = std::max(running, std::min(1.0, scaled));
    adjusted[order[rank]] = running;
  }
  return adjusted;
}

}  // namespace study
