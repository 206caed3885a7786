#ifndef QUORVANE_STUDY_REPORT_STATISTICS_H_
#define QUORVANE_STUDY_REPORT_STATISTICS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace study {

// The statistics a study reports, as plain functions of counts and samples.

// The study's one quantile rule, over n sorted values of which `at(i)` is
// the one at position i from 0: interpolating linearly between the order
// statistics, position h = (n - 1) q lies between the values at floor(h)
// and floor(h) + 1 (numpy's and R's default). Every quantile the study
// reports is this one, whatever holds its sample.
// REQUIRES: n >= 1; 0 <= q <= 1.
double SortedQuantile(std::int64_t n, double q, const std::function<double(std::int64_t)>& at);

// SortedQuantile of `sample` once sorted.
// REQUIRES: `sample` is not empty; 0 <= q <= 1.
double Quantile(std::vector<double> sample, double q);

struct Interval {
  double low;
  double high;
};

// z for a two-sided 95% interval: the 0.975 quantile of the normal law.
constexpr double kZ95 = 1.959963984540054;

// The Wilson score interval at 95% for `successes` out of `trials`: exactly
// 0 below when nothing succeeded and exactly 1 above when everything did.
// REQUIRES: 0 <= successes <= trials; trials >= 1.
Interval WilsonInterval(int successes, int trials);

// The difference p_a - p_b of two proportions measured on the same n
// pairs, with Newcombe's hybrid score interval at 95% for matched pairs
// (his method 10): from the Wilson intervals [l, u] of both proportions
// and the phi coefficient of the 2x2 table of pairs (0 when a margin is
// empty), p_a - p_b - sqrt((p_a - l_a)^2 - 2 phi (p_a - l_a)(u_b - p_b) +
// (u_b - p_b)^2) to p_a - p_b + sqrt((u_a - p_a)^2 - 2 phi (u_a - p_a)(p_b -
// l_b) + (p_b - l_b)^2), within [-1, 1]. The pairs are counted as those where
// both succeeded, A alone, B alone, and neither.
struct Estimate {
  double value;
  Interval interval;
};
// REQUIRES: every count >= 0, their sum >= 1 and below 2^31.
Estimate PairedProportionDifference(std::int64_t both, std::int64_t only_a, std::int64_t only_b,
                                    std::int64_t neither);

// R(z) for z = 0.99, ceil(ln(1 - z) / ln(1 - p)): the independent runs
// needed to succeed at least once with probability 0.99 when one run
// succeeds with probability p; 1 when p = 1, none when p = 0. A quotient
// within a relative 1e-12 of an integer counts as that integer, so an exact
// integer that rounding lifts above itself does not add a whole run; the
// margin is thousands of times the logarithms' rounding, yet a small part
// of one run even for the largest quotients a study can meet.
// REQUIRES: 0 <= p <= 1.
std::optional<std::int64_t> RunsRequiredAt(double p);

// RunsRequiredAt(successes / trials).
// REQUIRES: 0 <= successes <= trials; trials >= 1.
std::optional<std::int64_t> RunsRequired(int successes, int trials);

// Koza's computational effort I(M, i, z) for z = 0.99: the programs evaluated
// by the runs required to succeed by generation i, M (i + 1) R(z); none when
// no run has succeeded by then.
// REQUIRES: as for RunsRequired; population >= 1; generation >= 0.
std::optional<std::int64_t> KozaEffort(int population, int generation, int successes, int trials);

// The interval for Koza's effort that the 95% Wilson interval [p_low,
// p_high] of the success rate gives: M (i + 1) R(p_high) to M (i + 1)
// R(p_low). A bound is none where its R is: there is no upper bound while
// no run has succeeded. The interval holds for generation i alone; it does
// not account for choosing i as the generation of the minimum effort.
struct EffortInterval {
  std::optional<std::int64_t> low;
  std::optional<std::int64_t> high;
};
// REQUIRES: as for KozaEffort.
EffortInterval KozaEffortInterval(int population, int generation, int successes, int trials);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_STATISTICS_H_
