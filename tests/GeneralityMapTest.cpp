/*
 * Checks the steps from recorded runs to the drawn generality map. Runs are added one at a time
 * and reduced to a median share per generation and list length, a long study's generations are
 * thinned to a readable number of columns, and the medians are drawn as SVG. The picture is read
 * back with a regular expression, so both the numbers and the colours are compared.
 */
#include "report/GeneralityMap.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "StudySupport.h"
#include "report/Summary.h"

namespace study {
namespace {

// Generality 6: 2 lists of length 2, 6 of every longer length.
const StudySettings kSettings = SettingsOf(60, 1, 6);

// Gives a run two generations and sets three counts of sorted lists; the lengths left alone are
// expected to have a median of 0.
RunRecord RunWith(unsigned seed, int length2, int length3, int length12) {
  RunRecord run;
  run.seed = seed;
  run.generations.resize(2);
  run.generations[0].sorted[GeneralityIndex(2)] = length2;
  run.generations[0].sorted[GeneralityIndex(3)] = length3;
  run.generations[1].sorted[GeneralityIndex(12)] = length12;
  return run;
}

// Worked by hand. Generation 0, length 2: shares 1, 0, 1/2 (and 1); length
// 3: 1, 1/2, 1/2 (and 0). Generation 1, length 12: 1/6, 5/6, 1 (and 1).
// Medians of three take the middle share, of four the mean of the middle two.
TEST(GeneralityMapTest, MediansPerGenerationAndLengthFollowEachAddedRun) {
  GeneralityMedians medians(kSettings);
  medians.Add(RunWith(1, 2, 6, 1));
  medians.Add(RunWith(2, 0, 3, 5));
  medians.Add(RunWith(3, 1, 3, 6));
  std::vector<GeneralityShares> three = medians.Medians();
  ASSERT_EQ(three.size(), 2U);
  EXPECT_DOUBLE_EQ(three[0][GeneralityIndex(2)], 0.5);
  EXPECT_DOUBLE_EQ(three[0][GeneralityIndex(3)], 0.5);
  EXPECT_DOUBLE_EQ(three[1][GeneralityIndex(12)], 5.0 / 6);
  EXPECT_DOUBLE_EQ(three[0][GeneralityIndex(12)], 0);

  // Added after medians were already read, so the earlier result must not be final. Length 2 now
  // has shares 0, 1/2, 1, 1, whose middle two average 0.75; length 12 has 1/6, 5/6, 1, 1, giving
  // 11/12.
  medians.Add(RunWith(4, 2, 0, 6));
  EXPECT_EQ(medians.Runs(), 4);
  const std::vector<GeneralityShares> four = medians.Medians();
  EXPECT_DOUBLE_EQ(four[0][GeneralityIndex(2)], 0.75);
  EXPECT_DOUBLE_EQ(four[0][GeneralityIndex(3)], 0.5);
  EXPECT_DOUBLE_EQ(four[1][GeneralityIndex(12)], 11.0 / 12);
  EXPECT_DOUBLE_EQ(four[1][GeneralityIndex(2)], 0);
}

TEST(GeneralityMapTest, ManyGenerationsAreThinnedKeepingTheFirstAndTheLast) {
  struct Case {
    int count;
    std::size_t columns;
    int second;
    int before_last;
  };
  // The step fits count / 100 rounded up. 101 generations step by 2 and end on 100 by themselves,
  // making 51 columns; 102 also step to 100, then add 101 as an extra last column, making 52.
  for (const Case& c : {Case{21, 21, 1, 19}, Case{100, 100, 1, 98}, Case{101, 51, 2, 98},
                        Case{102, 52, 2, 100}, Case{250, 84, 3, 246}}) {
    const std::vector<int> generations = MapGenerations(c.count);
    ASSERT_EQ(generations.size(), c.columns) << c.count;
    EXPECT_EQ(generations[0], 0);
    EXPECT_EQ(generations[1], c.second) << c.count;
    EXPECT_EQ(generations[generations.size() - 2], c.before_last) << c.count;
    EXPECT_EQ(generations.back(), c.count - 1);
  }
  // Kept out of the loop, which reads a second column that a single generation lacks.
  EXPECT_EQ(MapGenerations(1), std::vector<int>{0});
}

TEST(GeneralityMapTest, EveryCellHasItsExactShareInATitleAndTheLegendSpansZeroToOne) {
  std::vector<GeneralityShares> medians(2);
  medians[0].fill(0);
  medians[1].fill(1);
  medians[1][GeneralityIndex(7)] = 0.853333;
  const std::string svg = GeneralityMapSvg(medians, "scale-a");
  const std::regex cell(
      "fill=\"(#[0-9a-f]{6})\"><title>generation (\\d+), length (\\d+): ([0-9.]+)</title>");
  // (generation, length) -> (fill, share)
  std::map<std::pair<int, int>, std::pair<std::string, std::string>> cells;
  const auto at = [&cells](int generation, int length) { return cells[{generation, length}]; };
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator();
       ++it) {
    cells[{std::stoi((*it)[2]), std::stoi((*it)[3])}] = {(*it)[1], (*it)[4]};
  }
  // Must precede the lookups, because `at` inserts an empty entry for a cell that was not drawn.
  // The map's keys also merge repeats, so this counts distinct cells.
  ASSERT_EQ(cells.size(), 2U * kGeneralityLengths);
  EXPECT_EQ(at(0, 2), std::make_pair(std::string("#2b1a5e"), FormatFraction(0)));
  EXPECT_EQ(at(1, 12), std::make_pair(std::string("#f4e63d"), FormatFraction(1)));
  EXPECT_EQ(at(1, 7).second, "0.853333");
  EXPECT_NE(at(1, 7).first, at(1, 12).first);
  // The caller's id has to appear both on the gradient and in the reference to it.
  EXPECT_NE(svg.find("<linearGradient id=\"scale-a\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"url(#scale-a)\""), std::string::npos);
}

}  // namespace
}  // namespace study
