#include "report/HypothesisTests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "report/Statistics.h"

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

// 2 (1 - Phi(z)) of the standard normal, at most 1; erfc avoids the
// cancellation of 1 - Phi(z) for large z.
double TwoSidedNormalP(double z) { return std::min(1.0, std::erfc(z / std::sqrt(2.0))); }

// A running sum of binomial coefficients is rescaled by 2^-kRescaleBits
// whenever it passes 2^kRescaleBits, so it stays finite for any n.
constexpr int kRescaleBits = 500;

// What the signed-rank test needs of a sample of differences.
struct SignedRanks {
  std::int64_t count = 0;           // the nonzero differences
  std::int64_t twice_positive = 0;  // twice the positive ones' rank sum: exact with mean ranks
  double tie_term = 0;              // sum of t^3 - t over the groups of equal |difference|
};

// The nonzero differences as 2 |d| + (d > 0), sorted, so that equal
// absolute values sit together and the low bit tells a positive one.
std::vector<std::uint64_t> SortedSignedKeys(const std::vector<std::int64_t>& differences) {
  std::vector<std::uint64_t> keys;
  keys.reserve(differences.size());
  for (const std::int64_t d : differences) {
    if (d != 0) {
      const auto size = static_cast<std::uint64_t>(d < 0 ? -d : d);
      keys.push_back(size << 1 | (d > 0 ? 1u : 0u));
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

SignedRanks RankBySize(const std::vector<std::int64_t>& differences) {
  const std::vector<std::uint64_t> keys = SortedSignedKeys(differences);
  SignedRanks ranks;
  ranks.count = static_cast<std::int64_t>(keys.size());
  std::size_t first = 0;
  while (first < keys.size()) {
    std::size_t end = first;
    std::int64_t positive = 0;
    for (; end < keys.size() && keys[end] >> 1 == keys[first] >> 1; ++end) {
      positive += static_cast<std::int64_t>(keys[end] & 1);
    }
    // The group holds ranks first + 1 to end, whose mean is (first + 1 + end) / 2.
    ranks.twice_positive += positive * static_cast<std::int64_t>(first + 1 + end);
    const auto t = static_cast<double>(end - first);
    ranks.tie_term += t * t * t - t;
    first = end;
  }
  return ranks;
}

// Up to this many values on a side, and no ties, the rank tests count their
// statistic's whole null distribution instead of approximating it.
constexpr std::int64_t kMaxExactRanks = 50;

// Two-sided: twice the smaller tail of `counts` at `observed`, each tail
// taking in the observed value, over their total; at most 1.
template <class Count>
double TwoSidedTail(const std::vector<Count>& counts, std::size_t observed) {
  double lower = 0;
  double upper = 0;
  double all = 0;
  for (std::size_t value = 0; value < counts.size(); ++value) {
    const auto count = static_cast<double>(counts[value]);
    all += count;
    lower += value <= observed ? count : 0;
    upper += value >= observed ? count : 0;
  }
  return std::min(1.0, 2 * std::min(lower, upper) / all);
}

// The number of the 2^n subsets of the ranks 1 to n whose sum is s, for
// every s from 0 to n (n + 1) / 2: under the null each sign pattern, so each
// sum of positive ranks, is equally likely. Exact for n up to 62.
std::vector<std::uint64_t> RankSubsetSums(std::int64_t n) {
  const auto most = static_cast<std::size_t>(n * (n + 1) / 2);
  std::vector<std::uint64_t> ways(most + 1, 0);
  ways[0] = 1;
  for (std::size_t rank = 1; rank <= static_cast<std::size_t>(n); ++rank) {
    for (std::size_t sum = most; sum >= rank; --sum) {
      ways[sum] += ways[sum - rank];
    }
  }
  return ways;
}

// The number of the C(m + n, m) orders of m values of A and n of B in which
// exactly u of the m n pairs have A's value above B's, for every u from 0 to
// m n, by f(u; i, j) = f(u; i, j - 1) + f(u - j; i - 1, j): the last value
// is either B's, above no A, or A's, above all j of B's. Held in doubles:
// the counts pass 2^64, and only sums of them are formed.
std::vector<double> OrderCounts(std::int64_t m, std::int64_t n) {
  const auto most = static_cast<std::size_t>(m * n);
  // rows[i][u] = f(u; i, j) for the j reached so far; at j = 0 only u = 0.
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(m + 1),
                                        std::vector<double>(most + 1, 0));
  for (std::vector<double>& row : rows) {
    row[0] = 1;
  }
  for (std::size_t j = 1; j <= static_cast<std::size_t>(n); ++j) {
    for (std::size_t i = 1; i < rows.size(); ++i) {
      for (std::size_t u = j; u <= most; ++u) {
        rows[i][u] += rows[i - 1][u - j];
      }
    }
  }
  return rows.back();
}

// Half of what a 95% interval leaves out, on each side.
constexpr double kIntervalTail = 0.025;

// A sample of whole numbers as its distinct values, ascending, each with
// how many times it occurs.
struct ValueRun {
  std::int64_t value;
  std::int64_t count;
};

std::vector<ValueRun> DistinctValues(std::vector<std::int64_t> values) {
  std::sort(values.begin(), values.end());
  std::vector<ValueRun> runs;
  for (const std::int64_t value : values) {
    if (runs.empty() || runs.back().value != value) {
      runs.push_back({value, 0});
    }
    ++runs.back().count;
  }
  return runs;
}

// The Walsh sums d_i + d_j, i <= j, that are at most `sum`: half of the
// ordered pairs (i, j) at most `sum` and of the i with 2 d_i <= sum, which
// the ordered pairs count once where the others are counted twice.
std::int64_t WalshSumsAtMost(const std::vector<ValueRun>& runs, std::int64_t sum) {
  std::int64_t ordered = 0;
  std::int64_t diagonal = 0;
  // runs[0, partners) are those whose value added to the current one's is
  // at most `sum`, `below` their count; they shrink as the value grows.
  std::size_t partners = runs.size();
  std::int64_t below = 0;
  for (const ValueRun& run : runs) {
    below += run.count;
  }
  for (const ValueRun& run : runs) {
    while (partners > 0 && run.value + runs[partners - 1].value > sum) {
      --partners;
      below -= runs[partners].count;
    }
    ordered += run.count * below;
    diagonal += 2 * run.value <= sum ? run.count : 0;
  }
  return (ordered + diagonal) / 2;
}

// The k-th smallest Walsh sum, from 1: the least sum that at least k reach.
// REQUIRES: 1 <= k <= n (n + 1) / 2 for the n values of `runs`.
std::int64_t KthWalshSum(const std::vector<ValueRun>& runs, std::int64_t k) {
  std::int64_t low = 2 * runs.front().value;
  std::int64_t high = 2 * runs.back().value;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (WalshSumsAtMost(runs, middle) >= k) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// k of the signed-rank interval of n differences (see HodgesLehmann).
std::int64_t IntervalRank(std::int64_t n) {
  if (n <= kMaxExactRanks) {
    const std::vector<std::uint64_t> ways = RankSubsetSums(n);
    const double all = std::ldexp(1.0, static_cast<int>(n));
    double at_most = 0;  // exact: the counts stay below 2^53
    std::int64_t t = 0;
    for (; t < static_cast<std::int64_t>(ways.size()); ++t) {
      at_most += static_cast<double>(ways[static_cast<std::size_t>(t)]);
      if (at_most / all > kIntervalTail) {
        break;
      }
    }
    // t is the first sum past the tail, so the largest within it is t - 1.
    return std::max<std::int64_t>(1, t);
  }
  const auto size = static_cast<double>(n);
  const double mean = size * (size + 1) / 4;
  const double sigma = std::sqrt(size * (size + 1) * (2 * size + 1) / 24);
  const auto t = static_cast<std::int64_t>(std::floor(mean - 0.5 - kZ95 * sigma));
  return std::max<std::int64_t>(1, t + 1);
}

}  // namespace

ShiftEstimate HodgesLehmann(const std::vector<std::int64_t>& differences) {
  const std::vector<ValueRun> runs = DistinctValues(differences);
  const auto n = static_cast<std::int64_t>(differences.size());
  const std::int64_t walsh = n * (n + 1) / 2;
  const auto average = [&runs](std::int64_t k) {
    return static_cast<double>(KthWalshSum(runs, k)) / 2;
  };
  const double median =
      walsh % 2 == 1 ? average((walsh + 1) / 2) : (average(walsh / 2) + average(walsh / 2 + 1)) / 2;
  const std::int64_t k = IntervalRank(n);
  return {median, average(k), average(walsh + 1 - k)};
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

double MannWhitneyTest(const ValueCounts& a, const ValueCounts& b) {
  const auto n_a = static_cast<double>(a.Count());
  const auto n_b = static_cast<double>(b.Count());
  const double n = n_a + n_b;
  const double tie_term = TieTerm(a, b);
  const PairCounts pairs = CountPairs(a, b);
  if (tie_term == 0 && a.Count() <= kMaxExactRanks && b.Count() <= kMaxExactRanks) {
    const std::int64_t higher = a.Count() * b.Count() - pairs.lower;
    return TwoSidedTail(OrderCounts(a.Count(), b.Count()), static_cast<std::size_t>(higher));
  }
  const double variance = n_a * n_b / 12 * ((n + 1) - tie_term / (n * (n - 1)));
  if (!(variance > 0)) {
    return 1;
  }
  // U counts the pairs where A scores higher, a tie as half; |U - n_a n_b /
  // 2| is then |n_a n_b - 2 lower - tied| / 2, exact in integers.
  const std::int64_t twice = a.Count() * b.Count() - 2 * pairs.lower - pairs.tied;
  const double z = (std::abs(static_cast<double>(twice)) / 2 - 0.5) / std::sqrt(variance);
  return TwoSidedNormalP(z);
}

double VarghaDelaneyLower(const ValueCounts& a, const ValueCounts& b) {
  const PairCounts pairs = CountPairs(a, b);
  const auto all = static_cast<double>(a.Count()) * static_cast<double>(b.Count());
  return (static_cast<double>(pairs.lower) + static_cast<double>(pairs.tied) / 2) / all;
}

double McNemarExactTest(std::int64_t only_a, std::int64_t only_b) {
  const std::int64_t n = only_a + only_b;
  const std::int64_t last = std::min(only_a, only_b);
  // C(n, i) from C(n, i - 1) by the factor (n - i + 1) / i; both the
  // coefficient and the sum are held times 2^-scale.
  double coefficient = 1;
  double sum = 1;
  int scale = 0;
  for (std::int64_t i = 1; i <= last; ++i) {
    coefficient *= static_cast<double>(n - i + 1) / static_cast<double>(i);
    sum += coefficient;
    if (sum > std::ldexp(1.0, kRescaleBits)) {
      coefficient = std::ldexp(coefficient, -kRescaleBits);
      sum = std::ldexp(sum, -kRescaleBits);
      scale += kRescaleBits;
    }
  }
  return std::min(1.0, std::ldexp(sum, scale + 1 - static_cast<int>(n)));
}

double WilcoxonSignedRankTest(const std::vector<std::int64_t>& differences) {
  const SignedRanks ranks = RankBySize(differences);
  if (ranks.count == 0) {
    return 1;
  }
  if (ranks.tie_term == 0 && ranks.count <= kMaxExactRanks) {
    // Without ties every rank is whole, so W is half of an even number.
    return TwoSidedTail(RankSubsetSums(ranks.count),
                        static_cast<std::size_t>(ranks.twice_positive / 2));
  }
  // Positive for every n >= 1: n (n + 1)^2 / 16 at least, when all are tied.
  const auto n = static_cast<double>(ranks.count);
  const double variance = n * (n + 1) * (2 * n + 1) / 24 - ranks.tie_term / 48;
  // |W - n (n + 1) / 4| is |4 W - n (n + 1)| / 4, exact in integers.
  const std::int64_t four_w_off = 2 * ranks.twice_positive - ranks.count * (ranks.count + 1);
  const double z = (std::abs(static_cast<double>(four_w_off)) / 4 - 0.5) / std::sqrt(variance);
  return TwoSidedNormalP(z);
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
