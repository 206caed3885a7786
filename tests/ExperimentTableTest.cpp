#include "report/ExperimentTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "StudySupport.h"
#include "report/HypothesisTests.h"

namespace study {
namespace {

// Setups built from each seed's bests, which keeps what the results point to.
class Setups {
 public:
  // Takes one row of bests per seed, generation 0 first; row 0 becomes seed 1. Setups given the
  // same number of rows therefore share their seeds, which the paired tests need.
  void Add(const std::string& name, const StudySettings& settings,
           const std::vector<std::vector<int>>& runs) {
    counts_.emplace_back(settings);
    bests_.emplace_back(runs.size(), settings.generations);
    for (std::size_t place = 0; place < runs.size(); ++place) {
      const RunRecord run = RunOfBests(static_cast<unsigned>(place + 1), runs[place]);
      counts_.back().Add(run);
      bests_.back().Add(place, run);
    }
    // Summarize comes after the loop, so that the summary covers every run of the setup.
    results_.push_back({name, &counts_.back(), &bests_.back(), Summarize(counts_.back())});
  }
  const std::vector<SetupResults>& Results() const { return results_; }

 private:
  // A deque leaves its elements in place when it grows at the end; in a vector the next Add could
  // move them and leave the pointers in results_ dangling.
  std::deque<SummaryCounts> counts_;
  std::deque<SetupBests> bests_;
  std::vector<SetupResults> results_;
};

const StudySettings kSettings = SettingsOf(10, 2, 0);

// The control never solves; "solver" solves every seed from generation 1.
const std::vector<std::vector<int>> kControlRuns = {{9, 8, 7}, {6, 6, 5}, {9, 9, 9}, {4, 3, 2}};
const std::vector<std::vector<int>> kSolverRuns = {{9, 0, 0}, {6, 0, 0}, {9, 0, 0}, {4, 0, 0}};

// Returning moves or elides the object, and a moved deque hands over its elements where they are,
// so the pointers in results_ still hold; a copy's would point into its source.
Setups ThreeSetups() {
  Setups setups;
  setups.Add("control", kSettings, kControlRuns);
  setups.Add("copy", kSettings, kControlRuns);
  setups.Add("solver", kSettings, kSolverRuns);
  return setups;
}

TEST(ExperimentTableTest, PassesRunArePopulationTimesGenerationsTimesListsTimesPasses) {
  // Generation 5 is the sixth, as counting starts at 0: 60 programs x 6 generations x 10 lists x
  // 100 passes.
  EXPECT_EQ(PassesRun(SettingsOf(60, 5, 100), 5), 60 * 6 * 10 * 100);
  StudySettings settings = SettingsOf(11, 4, 0);
  settings.test_lists = 3;
  settings.passes = 7;
  EXPECT_EQ(PassesRun(settings, 0), 11 * 3 * 7);
}

// The largest settings: 100,000 programs for 100,000 generations, 1000 lists
// and 100,000 passes; and an effort of 1.7 x 10^11 programs (R = 17 runs at
// the last generation), 1.7 x 10^19 passes, past an int64_t.
TEST(ExperimentTableTest, TheLargestSettingsCostsAndEffortsFitTheirTypes) {
  StudySettings largest = SettingsOf(100000, 100000, 0);
  largest.test_lists = 1000;
  largest.passes = 100000;
  EXPECT_EQ(PassesRun(largest, largest.generations), std::int64_t{100000} * 100001 * 1000 * 100000);
  const std::int64_t effort = std::int64_t{100000} * 100000 * 17;
  EXPECT_DOUBLE_EQ(EffortPasses(effort, largest), 1.7e19);
  EXPECT_DOUBLE_EQ(EffortPasses(20, kSettings), 20 * 10 * 100);
}

TEST(ExperimentTableTest, SummaryHasOneBlockPerSetupWithThePairedTestsAgainstTheControl) {
  const Setups setups = ThreeSetups();
  const ResultTable table = ExperimentSummaryResult(setups.Results());
  const std::vector<std::string> names = ColumnNames(table.columns);
  const auto column = [&names](const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  ASSERT_EQ(table.rows.size(), 9U);
  EXPECT_EQ(names.front(), "setup");
  EXPECT_EQ(names.back(), "hl_best_high");
  const std::size_t p_solved = column("p_solved_paired");
  const std::size_t p_best = column("p_best_paired");
  const std::size_t a12 = column("a12_best");
  for (std::size_t g = 0; g < 3; ++g) {
    EXPECT_EQ(table.rows[g][0], "control");
    EXPECT_EQ(table.rows[g][p_solved], "");
    EXPECT_EQ(table.rows[3 + g][0], "copy");
    EXPECT_EQ(table.rows[3 + g][p_solved], "1");
    EXPECT_EQ(table.rows[3 + g][p_best], "1");
    EXPECT_EQ(table.rows[3 + g][a12], "0.500000");
  }
  // By hand: four seeds solved by the solver alone, 2 C(4,0) / 2^4.
  EXPECT_EQ(table.rows[6][p_solved], "1");
  EXPECT_EQ(table.rows[7][p_solved], "0.125");
  EXPECT_EQ(table.rows[8][a12], "1.000000") << "every solver run scores below every control run";

  // Holm over every setup's rows and generations, 6 tests per family, from
  // the raw p-values computed again here.
  std::vector<double> raw;
  for (const auto* runs : {&kControlRuns, &kSolverRuns}) {
    for (std::size_t g = 0; g < 3; ++g) {
      std::vector<std::int64_t> differences;
      for (std::size_t seed = 0; seed < runs->size(); ++seed) {
        differences.push_back((*runs)[seed][g] - kControlRuns[seed][g]);
      }
      raw.push_back(WilcoxonSignedRankTest(differences));
    }
  }
  const std::vector<double> holm = HolmAdjust(raw);
  for (std::size_t r = 3; r < 9; ++r) {
    EXPECT_NEAR(std::strtod(table.rows[r][column("p_best_paired_holm")].c_str(), nullptr),
                holm[r - 3], 1e-6)
        << r;
  }
  EXPECT_LT(holm[4], 1.0) << "the family holds a test that is not 1";
}

// The references are tests/data/paired_effects.py's newcombe and
// hodges_lehmann of the same seeds: the solver alone solves all four at
// generation 1, and its best scores there are the control's minus 8, 6, 9
// and 3; the copy differs from the control nowhere.
TEST(ExperimentTableTest, SummaryAndTableHoldThePairedEffectSizesWithTheirIntervals) {
  const Setups setups = ThreeSetups();
  const ResultTable summary = ExperimentSummaryResult(setups.Results());
  const ResultTable table = ExperimentResult(setups.Results());
  const auto cell = [](const ResultTable& result, std::size_t row, const std::string& name) {
    const std::vector<std::string> names = ColumnNames(result.columns);
    return result.rows[row][static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                                     names.begin())];
  };
  const struct {
    const ResultTable* result;
    std::size_t row;
    std::vector<std::pair<std::string, std::string>> cells;
  } cases[] = {
      {&summary,
       7,
       {{"solved_only", "4"},
        {"control_only", "0"},
        {"d_solved", "1.000000"},
        {"d_solved_low", "0.307190"},
        {"d_solved_high", "1.000000"},
        {"hl_best", "-6.500000"},
        {"hl_best_low", "-9.000000"},
        {"hl_best_high", "-3.000000"}}},
      {&summary,
       4,
       {{"solved_only", "0"},
        {"d_solved", "0.000000"},
        {"d_solved_low", "-0.489891"},
        {"d_solved_high", "0.489891"},
        {"hl_best", "0.000000"},
        {"hl_best_low", "0.000000"}}},
      {&summary, 0, {{"solved_only", ""}, {"hl_best", ""}}},
      // At generation 2 the solver's best scores are the control's minus 7, 5, 9 and 2.
      {&table, 2, {{"solved_only", "4"}, {"hl_best", "-5.750000"}, {"hl_best_low", "-9.000000"}}},
  };
  for (const auto& c : cases) {
    for (const auto& [name, value] : c.cells) {
      SCOPED_TRACE(name + " of row " + std::to_string(c.row));
      EXPECT_EQ(cell(*c.result, c.row, name), value);
    }
  }
  ASSERT_EQ(ShownParts(table).size(), 2U) << "the scores, then the effect sizes";
  EXPECT_EQ(ColumnNames(ShownParts(table)[1].columns)[1], "solved_only");
}

TEST(ExperimentTableTest, TableRowsCompareEachSetupAtItsLastGenerationHolmOverTheSetups) {
  const Setups setups = ThreeSetups();
  const ResultTable table = ExperimentResult(setups.Results());
  const std::vector<std::string> names = ColumnNames(table.columns);
  const auto cell = [&](std::size_t row, const std::string& name) {
    return table.rows[row][static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                                    names.begin())];
  };
  ASSERT_EQ(table.rows.size(), 3U);
  EXPECT_EQ(cell(0, "settings"), "control");
  EXPECT_EQ(cell(1, "settings"), "");
  EXPECT_EQ(cell(2, "solved"), "4");
  EXPECT_EQ(cell(2, "p_solved"), "1.000000");
  EXPECT_EQ(cell(2, "p_solved_paired"), "0.125");
  EXPECT_EQ(cell(2, "p_solved_paired_holm"), "0.25") << "the smaller of two, times two";
  // The larger p-value of the two is multiplied by one and may not drop below the smaller's
  // result: max(0.25, 1 x 1) = 1.
  EXPECT_EQ(cell(1, "p_solved_paired_holm"), "1");
  // E: every run solved by generation 1, so R = 1 and E = 10 x 2 x 1.
  EXPECT_EQ(cell(2, "effort"), "20");
  EXPECT_EQ(cell(2, "effort_passes"), std::to_string(20 * 10 * 100));
  EXPECT_EQ(cell(0, "effort"), "");
}

TEST(ExperimentTableTest, EqualCostTakesTheFirstGenerationThatCostsAsMuchAsTheControl) {
  Setups setups;
  setups.Add("control", kSettings, kControlRuns);
  setups.Add("double", SettingsOf(20, 2, 0), kSolverRuns);
  setups.Add("half", SettingsOf(5, 2, 0), kSolverRuns);
  const ResultTable table = EqualCostResult(setups.Results());
  ASSERT_EQ(table.rows.size(), 3U);
  const std::vector<std::string> names = ColumnNames(table.columns);
  // The cells below are read by position, so a moved column stops the test here.
  ASSERT_EQ(names[1], "generation");
  ASSERT_EQ(names[2], "passes");
  // The control's 10 x 3 programs are reached by 20 x 2, at generation 1.
  EXPECT_EQ(table.rows[0][1], "2");
  EXPECT_EQ(table.rows[0][2], std::to_string(30 * 10 * 100));
  EXPECT_EQ(table.rows[1][1], "1");
  EXPECT_EQ(table.rows[1][2], std::to_string(40 * 10 * 100));
  EXPECT_EQ(table.rows[1][4], "0.125");
  EXPECT_EQ(table.rows[2][1], "") << "5 x 3 programs never cost as much";
  EXPECT_EQ(table.rows[2][4], "");
}

// A control that solves seeds 1 and 2 at its last generation only, so that
// reading it at any other gives other tests; "short" ends a generation
// earlier, "double" costs as much at generation 1.
TEST(ExperimentTableTest, SetupsOfOtherGenerationsMeetTheControlAtItsLastGeneration) {
  const std::vector<std::vector<int>> late = {{9, 8, 0}, {6, 6, 0}, {9, 9, 9}, {4, 3, 2}};
  const std::vector<std::vector<int>> short_runs = {{9, 0}, {6, 0}, {9, 0}, {4, 0}};
  Setups setups;
  setups.Add("control", kSettings, late);
  setups.Add("short", SettingsOf(10, 1, 0), short_runs);
  setups.Add("double", SettingsOf(20, 2, 0), kSolverRuns);
  const ResultTable table = ExperimentResult(setups.Results());
  const std::vector<std::string> names = ColumnNames(table.columns);
  const auto cell = [&](std::size_t row, const std::string& name) {
    return table.rows[row][static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                                    names.begin())];
  };
  // By hand, against the control's generation 2: seeds 3 and 4 solved by
  // the setup alone, 2 C(2,0) / 2^2; of the 16 pairs of best scores, 8 lower
  // than the control's and 8 equal, (8 + 8 / 2) / 16.
  for (const std::size_t row : {1U, 2U}) {
    SCOPED_TRACE(table.rows[row][0]);
    EXPECT_EQ(cell(row, "p_solved_paired"), "0.5");
    EXPECT_EQ(cell(row, "a12_best"), "0.750000");
    EXPECT_NEAR(std::strtod(cell(row, "p_best_paired").c_str(), nullptr),
                WilcoxonSignedRankTest({0, 0, -9, -2}), 1e-6);
  }
  const ResultTable equal_cost = EqualCostResult(setups.Results());
  ASSERT_EQ(equal_cost.rows.size(), 3U);
  EXPECT_EQ(equal_cost.rows[1][1], "") << "10 x 2 programs never cost as much as 10 x 3";
  EXPECT_EQ(equal_cost.rows[2][1], "1");
  EXPECT_EQ(equal_cost.rows[2][4], "0.5") << "generation 1 against the control's 2";
}

}  // namespace
}  // namespace study
