#include "report/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace study {

namespace {

// ln(1 - z) / ln(1 - P) is an exact integer for some P, 0.9 among them, where
// rounding can land it just above the integer and add a whole run. A quotient
// within this relative distance of an integer is taken as that integer.
constexpr double kIntegerSlack = 1e-12;

// The programs that `runs` runs of generations 0 to `generation` evaluate.
std::optional<std::int64_t> Programs(int population, int generation,
                                     std::optional<std::int64_t> runs) {
  if (!runs) {
    return std::nullopt;
  }
  return std::int64_t{population} * (std::int64_t{generation} + 1) * *runs;
}

}  // namespace

double SortedQuantile(std::int64_t n, double q, const std::function<double(std::int64_t)>& at) {
  const double position = static_cast<double>(n - 1) * q;
  const auto below = static_cast<std::int64_t>(std::floor(position));
  const double low = at(below);
  if (below + 1 >= n) {
    return low;
  }
  const double fraction = position - static_cast<double>(below);
  return low + fraction * (at(below + 1) - low);
}

double Quantile(std::vector<double> sample, double q) {
  std::sort(sample.begin(), sample.end());
  return SortedQuantile(static_cast<std::int64_t>(sample.size()), q,
                        [&sample](std::int64_t i) { return sample[static_cast<std::size_t>(i)]; });
}

Interval WilsonInterval(int successes, int trials) {
  const double n = trials;
  const double p = successes / n;
  const double z2 = kZ95 * kZ95;
  const double denominator = 1 + z2 / n;
  const double centre = (p + z2 / (2 * n)) / denominator;
  const double half = kZ95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denominator;
  return {successes == 0 ? 0 : std::max(0.0, centre - half),
          successes == trials ? 1 : std::min(1.0, centre + half)};
}

Estimate PairedProportionDifference(std::int64_t both, std::int64_t only_a, std::int64_t only_b,
                                    std::int64_t neither) {
  const std::int64_t pairs = both + only_a + only_b + neither;
  const auto n = static_cast<double>(pairs);
  const double p_a = static_cast<double>(both + only_a) / n;
  const double p_b = static_cast<double>(both + only_b) / n;
  const Interval a = WilsonInterval(static_cast<int>(both + only_a), static_cast<int>(pairs));
  const Interval b = WilsonInterval(static_cast<int>(both + only_b), static_cast<int>(pairs));
  // The margins' product, in doubles: it passes 2^63 for large n.
  const double margins = static_cast<double>(both + only_a) *
                         static_cast<double>(only_b + neither) *
                         static_cast<double>(both + only_b) * static_cast<double>(only_a + neither);
  const double cross = static_cast<double>(both) * static_cast<double>(neither) -
                       static_cast<double>(only_a) * static_cast<double>(only_b);
  const double phi = margins > 0 ? cross / std::sqrt(margins) : 0;
  const auto spread = [phi](double x, double y) {
    return std::sqrt(std::max(0.0, x * x - 2 * phi * x * y + y * y));
  };
  const double difference = p_a - p_b;
  return {difference,
          {std::max(-1.0, difference - spread(p_a - a.low, b.high - p_b)),
           std::min(1.0, difference + spread(a.high - p_a, p_b - b.low))}};
}

std::optional<std::int64_t> RunsRequiredAt(double p) {
  if (p <= 0) {
    return std::nullopt;
  }
  if (p >= 1) {
    return 1;
  }
  // log1p keeps ln(1 - p) exact to rounding for the tiny p of a Wilson limit.
  const double quotient = std::log(0.01) / std::log1p(-p);
  const double nearest = std::round(quotient);
  const bool integer = std::abs(quotient - nearest) <= kIntegerSlack * nearest;
  return static_cast<std::int64_t>(integer ? nearest : std::ceil(quotient));
}

std::optional<std::int64_t> RunsRequired(int successes, int trials) {
  return RunsRequiredAt(static_cast<double>(successes) / trials);
}

std::optional<std::int64_t> KozaEffort(int population, int generation, int successes, int trials) {
  return Programs(population, generation, RunsRequired(successes, trials));
}

EffortInterval KozaEffortInterval(int population, int generation, int successes, int trials) {
  const Interval p = WilsonInterval(successes, trials);
  return {Programs(population, generation, RunsRequiredAt(p.high)),
          Programs(population, generation, RunsRequiredAt(p.low))};
}

}  // namespace study
