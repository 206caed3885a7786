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

// The score at 0-based position `index` of the sorted scores.
int ScoreAt(const Histogram& histogram, std::int64_t index) {
  std::int64_t seen = 0;
  for (const auto& [score, runs] : histogram) {
    seen += runs;
    if (index < seen) {
      return score;
    }
  }
  return histogram.rbegin()->first;
}

// Of the n_a n_b pairs of a run of A and a run of B: those where A's score
// is lower, and those where the two are equal. Exact in integers.
struct PairCounts {
  std::int64_t lower = 0;
  std::int64_t tied = 0;
};

PairCounts CountPairs(const Histogram& a, const Histogram& b) {
  PairCounts pairs;
  std::int64_t b_at_or_below = 0;  // runs of B with a score up to the current one of A
  auto next_b = b.begin();
  const std::int64_t b_runs = RunCount(b);
  for (const auto& [score, runs] : a) {
    std::int64_t equal = 0;
    while (next_b != b.end() && next_b->first <= score) {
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
double TieTerm(const Histogram& a, const Histogram& b) {
  Histogram both = a;
  for (const auto& [score, runs] : b) {
    both[score] += runs;
  }
  double sum = 0;
  for (const auto& entry : both) {
    const auto t = static_cast<double>(entry.second);
    sum += t * t * t - t;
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

std::int64_t RunCount(const Histogram& histogram) {
  std::int64_t runs = 0;
  for (const auto& entry : histogram) {
    runs += entry.second;
  }
  return runs;
}

double HistogramQuantile(const Histogram& histogram, double q) {
  const std::int64_t runs = RunCount(histogram);
  const double position = static_cast<double>(runs - 1) * q;
  const auto below = static_cast<std::int64_t>(std::floor(position));
  const double low = ScoreAt(histogram, below);
  if (below + 1 >= runs) {
    return low;
  }
  const double fraction = position - static_cast<double>(below);
  return low + fraction * (ScoreAt(histogram, below + 1) - low);
}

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

double MannWhitneyTest(const Histogram& a, const Histogram& b) {
  const auto n_a = static_cast<double>(RunCount(a));
  const auto n_b = static_cast<double>(RunCount(b));
  const double n = n_a + n_b;
  const double variance = n_a * n_b / 12 * ((n + 1) - TieTerm(a, b) / (n * (n - 1)));
  if (!(variance > 0)) {
    return 1;
  }
  // U counts the pairs where A scores higher, a tie as half; |U - n_a n_b /
  // 2| is then |n_a n_b - 2 lower - tied| / 2, exact in integers.
  const PairCounts pairs = CountPairs(a, b);
  const std::int64_t twice = RunCount(a) * RunCount(b) - 2 * pairs.lower - pairs.tied;
  const double z = (std::abs(static_cast<double>(twice)) / 2 - 0.5) / std::sqrt(variance);
  // 2 (1 - Phi(z)) = erfc(z / sqrt 2), without cancellation for large z.
  return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

double VarghaDelaneyLower(const Histogram& a, const Histogram& b) {
  const PairCounts pairs = CountPairs(a, b);
  const auto all = static_cast<double>(RunCount(a)) * static_cast<double>(RunCount(b));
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
