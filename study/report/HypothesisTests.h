#ifndef QUORVANE_STUDY_REPORT_HYPOTHESISTESTS_H_
#define QUORVANE_STUDY_REPORT_HYPOTHESISTESTS_H_

#include <cstdint>
#include <vector>

#include "report/ValueCounts.h"

namespace study {

// The tests that compare two studies, as plain functions of counts: success
// counts for Fisher's exact test, and the counts of each score (how many
// runs ended a generation with each best score, a ValueCounts) for the rank
// tests, which follow from two such counts exactly, so no run's records
// need to be kept. The paired tests compare two setups run on the same
// seeds: McNemar's from the counts of discordant seeds, Wilcoxon's from the
// per-seed differences of scores.

// Fisher's exact test, two-sided, of successes_a out of trials_a against
// successes_b out of trials_b: the sum of the hypergeometric probabilities of
// every 2x2 table with the observed margins that is no more likely than the
// observed one, a table within a relative 1e-7 of it counting as equally
// likely, as common statistics packages do; at most 1.
// REQUIRES: 0 <= successes <= trials and trials >= 1 for both.
double FisherExactTest(std::int64_t successes_a, std::int64_t trials_a, std::int64_t successes_b,
                       std::int64_t trials_b);

// The Mann-Whitney U test, two-sided. Exact when no two scores of either
// sample or across them are equal and each counts at most 50 runs: twice the
// smaller tail, each taking in the observed U, of U's distribution over
// every order of the runs, at most 1. Otherwise by the normal approximation
// with a continuity correction and the tie-corrected variance: z = (|U - n1 n2 / 2|
// - 0.5) / sigma, sigma^2 = n1 n2 / 12 ((n + 1) - sum(t^3 - t) / (n (n - 1)))
// over the sizes t of the groups of tied scores, p = 2 (1 - Phi(z)) at most
// 1, and 1 when sigma is 0 (every score the same).
// REQUIRES: both count at least one run.
double MannWhitneyTest(const ValueCounts& a, const ValueCounts& b);

// The Vargha-Delaney effect size A12 with lower scores as better: the
// probability that a run of A has a lower score than a run of B, a tie
// counting half. 0.5 means neither tends to score lower.
// REQUIRES: both count at least one run.
double VarghaDelaneyLower(const ValueCounts& a, const ValueCounts& b);

// McNemar's exact test, two-sided, of paired successes: with only_a the
// pairs where A alone succeeded and only_b those where B alone did, p = 2
// sum_{i <= min(only_a, only_b)} C(n, i) / 2^n at most 1, n = only_a +
// only_b, and 1 when n is 0. Costs O(min(only_a, only_b)); a p-value below
// the smallest double comes back as 0.
// REQUIRES: only_a >= 0, only_b >= 0, only_a + only_b < 2^31.
double McNemarExactTest(std::int64_t only_a, std::int64_t only_b);

// The Wilcoxon signed-rank test, two-sided, of paired scores given as their
// differences (A's minus B's; the sign convention does not change p): zero
// differences are dropped, the n others ranked by absolute value with tied
// values given their mean rank, and W is the rank sum of the positive ones.
// Exact when n is at most 50 and no two absolute values are equal: twice the
// smaller tail, each taking in the observed W, of W's distribution over the
// 2^n sign patterns, at most 1. Otherwise z = (|W - n (n + 1) / 4| - 0.5) / sigma, sigma^2 = n (n +
// 1) (2n + 1) / 24 - sum(t^3 - t) / 48 over the sizes t of the groups of tied absolute values, p =
// 2 (1 - Phi(z)) at most 1; 1 when n is 0. Costs a sort of the differences, and O(n^3) when exact.
// REQUIRES: every |difference| < 2^62.
double WilcoxonSignedRankTest(const std::vector<std::int64_t>& differences);

// The Hodges-Lehmann estimate of the centre of paired differences (A's
// minus B's): the median of the n (n + 1) / 2 Walsh averages (d_i + d_j) / 2,
// i <= j, over every difference, zeros included, with the distribution-free
// 95% interval from the signed-rank distribution: from the k-th smallest
// Walsh average to the k-th largest, k - 1 the largest t with P(W <= t) <=
// 0.025 for the signed-rank statistic W of n differences, counted exactly
// when n is at most 50 and otherwise by the normal approximation with a
// continuity correction, t the largest with t <= n (n + 1) / 4 - 0.5 -
// z sqrt(n (n + 1) (2n + 1) / 24). k is at least 1, so below n = 6, where no
// t qualifies, the interval spans every Walsh average and holds with less
// than 95%. Ties and zeros make the interval conservative. Costs a sort of
// the differences and O(D log R) for D distinct differences spanning R.
// REQUIRES: `differences` is not empty; every |difference| < 2^61; fewer
// than 2^31 of them.
struct ShiftEstimate {
  double value;
  double low;
  double high;
};
ShiftEstimate HodgesLehmann(const std::vector<std::int64_t>& differences);

// Holm's step-down adjustment of a family of p-values, in their order: the
// i-th smallest of m becomes the largest of (m - j + 1) p_(j) over j <= i,
// at most 1, so the adjusted values keep the order of the raw ones.
std::vector<double> HolmAdjust(const std::vector<double>& p);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_HYPOTHESISTESTS_H_
