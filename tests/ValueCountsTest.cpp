#include "report/ValueCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "StudySupport.h"
#include "report/Statistics.h"

namespace study {
namespace {

// Samples of every size from 1 up, drawn from few values so that ties are
// the rule, and past the batch size so that batches are merged several
// times; each quantile must be the very double Quantile gives on the whole
// sample.
TEST(ValueCountsTest, QuantilesAreThoseOfTheWholeSample) {
  std::mt19937 draw(17);
  for (const std::size_t size : {1U, 2U, 3U, 4U, 5U, 8U, 9U, 100U, 1025U, 5000U}) {
    for (const int spread : {1, 3, 40, 100000}) {
      SCOPED_TRACE(testing::Message() << size << " values of " << spread);
      std::vector<double> sample;
      ValueCounts counts;
      for (std::size_t i = 0; i < size; ++i) {
        const double value = static_cast<double>(draw() % static_cast<unsigned>(spread)) / 7;
        sample.push_back(value);
        counts.Add(value);
      }
      EXPECT_EQ(counts.Count(), static_cast<std::int64_t>(size));
      for (const double q : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        EXPECT_EQ(counts.Quantile(q), Quantile(sample, q)) << q;
      }
      EXPECT_EQ(counts.Min(), Quantile(sample, 0));
      EXPECT_EQ(counts.Max(), Quantile(sample, 1));
    }
  }
}

// Worked by hand: 1 1 1 4 4 9; the median lies halfway between the third
// and fourth values, q1 at position 1.25 and q3 at 3.75.
TEST(ValueCountsTest, HoldsOneCountPerDistinctValue) {
  ValueCounts counts;
  for (const double value : {4.0, 1.0, 9.0, 1.0, 4.0, 1.0}) {
    counts.Add(value);
  }
  EXPECT_EQ(counts.Distinct(), 3U);
  EXPECT_EQ(counts.Quantile(0.5), 2.5);
  EXPECT_EQ(counts.Quantile(0.25), 1);
  EXPECT_EQ(counts.Quantile(0.75), 4);
}

// The worked cases of the one rule, added in the order given, ties
// included, as a study's scores have them.
TEST(ValueCountsTest, QuantilesFollowTheOneRuleOnWorkedCases) {
  for (const WorkedQuantile& c : kWorkedQuantiles) {
    SCOPED_TRACE(testing::PrintToString(c.sample) + " q=" + std::to_string(c.q));
    ValueCounts counts;
    for (const double value : c.sample) {
      counts.Add(value);
    }
    EXPECT_DOUBLE_EQ(counts.Quantile(c.q), c.expected);
    EXPECT_DOUBLE_EQ(Quantile(c.sample, c.q), c.expected);
  }
}

// The counts the rank tests read: one pair per distinct value, ascending,
// however the values were added; and the quantiles of the expanded sample.
TEST(ValueCountsTest, CountsAreTheDistinctValuesAscendingWithTheirQuantiles) {
  const std::map<double, std::int64_t> samples[] = {
      {{7, 1}},         {{0, 3}, {10, 1}},           {{0, 150}, {1, 20}, {3, 20}, {7, 10}},
      {{2, 1}, {9, 1}}, {{0, 45}, {4, 5}, {30, 50}},
  };
  for (const std::map<double, std::int64_t>& sample : samples) {
    SCOPED_TRACE(testing::PrintToString(sample));
    std::vector<double> values;
    for (auto value = sample.rbegin(); value != sample.rend(); ++value) {
      values.insert(values.end(), static_cast<std::size_t>(value->second), value->first);
    }
    ValueCounts counts;
    for (const double value : values) {
      counts.Add(value);
    }
    EXPECT_EQ(counts.Count(), static_cast<std::int64_t>(values.size()));
    EXPECT_EQ(counts.Counts(),
              (std::vector<std::pair<double, std::int64_t>>(sample.begin(), sample.end())));
    for (const double q : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      EXPECT_DOUBLE_EQ(counts.Quantile(q), Quantile(values, q)) << q;
    }
  }
}

}  // namespace
}  // namespace study
