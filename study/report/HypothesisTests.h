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
// need to be kept.

// Fisher's exact test, two-sided, of successes_a out of trials_a against
// successes_b out of trials_b: the sum of the hypergeometric probabilities of
// every 2x2 table with the observed margins that is no more likely than the
// observed one, a table within a relative 1e-7 of it counting as equally
// likely, as common statistics packages do; at most 1.
// REQUIRES: 0 <= successes <= trials and trials >= 1 for both.
double FisherExactTest(std::int64_t successes_a, std::int64_t trials_a, std::int64_t successes_b,
                       std::int64_t trials_b);

// The Mann-Whitney U test, two-sided, by the normal approximation with a
// continuity correction and the tie-corrected variance: z = (|U - n1 n2 / 2|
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

// Holm's step-down adjustment of a family of p-values, in their order: the
// i-th smallest of m becomes the largest of (m - j + 1) p_(j) over j <= i,
// at most 1, so the adjusted values keep the order of the raw ones.
std::vector<double> HolmAdjust(const std::vector<double>& p);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_HYPOTHESISTESTS_H_
