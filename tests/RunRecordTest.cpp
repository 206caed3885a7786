/*
 * Compares run records with figures the tests gather for themselves. A run is first watched
 * through RunEvolution's callback, then made again as a record, and the two are matched generation
 * by generation. Both take their draws from one process-wide rand() sequence, so such a pair
 * starts each half with scripted_rand::Free on the same seed; otherwise the second half would
 * carry on where the first stopped. Counts of sorted lists are redone one list at a time by the
 * naive check.
 */
#include "record/RunRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Run.h"
#include "ScriptedRand.h"
#include "StudySupport.h"
#include "TestSupport.h"
#include "record/Generality.h"
#include "record/TreeText.h"

namespace study {
namespace {

// For each length, the suite's lists that the naive check finds `root`
// sorts.
GeneralityCounts NaiveCounts(const GeneralitySuite& suite, const TreeNode* root) {
  GeneralityCounts counts{};
  const GeneralityCounts totals = suite.Totals();
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    // Slot 0 stands for kMinGeneralityLength, so a length's slot is its distance from that
    // minimum.
    const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
    for (int list = 0; list < totals[i]; ++list) {
      counts[i] += SortsNaive(root, suite.List(length, list)) ? 1 : 0;
    }
  }
  return counts;
}

// Holds values and text, no pointer into the program, since the observer gets `best` by reference
// for the length of the call.
struct Seen {
  int average;
  int best;
  std::size_t size;
  std::string kinds;
  GeneralityCounts sorted;
};

// What the run's observer sees, counted independently.
std::vector<Seen> Observe(unsigned seed, int population, int generations,
                          const GeneralitySuite& suite) {
  std::vector<Seen> seen;
  scripted_rand::Free(seed);
  // The generation number is ignored: an entry's position in `seen` stands for it.
  RunEvolution(seed, population, generations, [&](int, int average, const Program& best) {
    seen.push_back({average, best.Fitness, NodesOf(best.GetRoot()).size(),
                    PreorderKinds(best.GetRoot()), NaiveCounts(suite, best.GetRoot())});
  });
  return seen;
}

// Without a suite nothing is measured; with one, every generation's best is.
TEST(RunRecordTest, RecordsWhatTheRunReportsInEveryGeneration) {
  const GeneralitySuite suite(50);
  const std::vector<Seen> seen = Observe(11, 30, 3, suite);
  // Asking for 3 generations gives 4 reports, one more than the argument.
  ASSERT_EQ(seen.size(), 4U);
  for (const bool measured : {false, true}) {
    SCOPED_TRACE(measured ? "measured" : "not measured");
    // Observe and the previous turn of this loop have used up draws, so the sequence goes back to
    // its start.
    scripted_rand::Free(11);
    const RunRecord record = RecordRun(11, 30, 3, measured ? &suite : nullptr);
    EXPECT_EQ(record.seed, 11U);
    ASSERT_EQ(record.generations.size(), 4U);
    for (std::size_t g = 0; g < seen.size(); ++g) {
      SCOPED_TRACE(g);
      EXPECT_EQ(record.generations[g].average, seen[g].average);
      EXPECT_EQ(record.generations[g].best, seen[g].best);
      EXPECT_EQ(static_cast<std::size_t>(record.generations[g].size), seen[g].size);
      // An unmeasured run has counts of zero, not missing ones.
      EXPECT_EQ(record.generations[g].sorted, measured ? seen[g].sorted : GeneralityCounts{});
    }
    EXPECT_EQ(record.final_tree, seen.back().kinds);
  }
}

// One cache serves runs one after another, as a worker's does: each run's
// record is the one it makes alone, and a run already made measures
// nothing again.
TEST(RunRecordTest, RunsThatShareACacheRecordWhatEachRecordsAlone) {
  const GeneralitySuite suite(50);
  SearchSettings settings;
  settings.population = 30;
  settings.generations = 3;
  GeneralityCache cache(suite);
  // Seed 11 returns after seed 12, so the cache must still hold the first run's results once
  // another run has added its own.
  const struct {
    unsigned seed;
    bool made_before;
  } runs[] = {{11U, false}, {12U, false}, {11U, true}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.seed);
    const std::vector<Seen> seen =
        Observe(run.seed, settings.population, settings.generations, suite);
    // Read just before the recorded run, so the difference afterwards is that run's alone.
    const int measured_before = cache.Measurements();
    scripted_rand::Free(run.seed);
    const RunRecord record = RecordCachedRun(run.seed, settings, &cache);
    ASSERT_EQ(record.generations.size(), seen.size());
    for (std::size_t g = 0; g < seen.size(); ++g) {
      EXPECT_EQ(record.generations[g].sorted, seen[g].sorted) << g;
    }
    EXPECT_EQ(record.final_tree, seen.back().kinds);
    if (run.made_before) {
      EXPECT_EQ(cache.Measurements(), measured_before);
    } else {
      EXPECT_GT(cache.Measurements(), measured_before);
    }
  }
}

// The observer of the population's figures sees the run the plain observer
// sees, with the same draws; the record keeps its figures, the mean to
// hundredths of a node.
TEST(RunRecordTest, ThePopulationsFiguresComeWithoutChangingADraw) {
  SearchSettings settings;
  settings.population = 31;
  settings.generations = 4;
  std::vector<std::string> plain;
  scripted_rand::Free(23);
  RunEvolution(23, settings, [&plain](int, int average, const Program& best) {
    // Average and tree share one string, so a single vector comparison covers both.
    plain.push_back(std::to_string(average) + " " + PreorderKinds(best.GetRoot()));
  });
  // Must be read before the next Free, which sets the count back to 0.
  const int plain_draws = scripted_rand::Draws();
  std::vector<std::string> observed;
  std::vector<PopulationFigures> figures;
  scripted_rand::Free(23);
  const PopulationObserver observe = [&](int, int average, const Program& best,
                                         const PopulationFigures& population) {
    observed.push_back(std::to_string(average) + " " + PreorderKinds(best.GetRoot()));
    figures.push_back(population);
  };
  RunEvolution(23, settings, observe);
  EXPECT_EQ(scripted_rand::Draws(), plain_draws);
  EXPECT_EQ(observed, plain);

  scripted_rand::Free(23);
  const RunRecord record = RecordRun(23, settings, nullptr);
  ASSERT_EQ(record.generations.size(), figures.size());
  for (std::size_t g = 0; g < figures.size(); ++g) {
    SCOPED_TRACE(g);
    const std::optional<PopulationFigures>& recorded = record.generations[g].population;
    ASSERT_TRUE(recorded.has_value());
    // The comparison is exact, so the expected mean is rounded too: 12.346 becomes 1234.6, then
    // 1235, then 12.35.
    EXPECT_EQ(recorded->mean_size, std::round(figures[g].mean_size * 100) / 100);
    EXPECT_EQ(recorded->largest_size, figures[g].largest_size);
    EXPECT_EQ(recorded->distinct_trees, figures[g].distinct_trees);
    // The best program belongs to the population, so the largest size cannot be below its size.
    EXPECT_GE(recorded->largest_size, record.generations[g].size);
    EXPECT_LE(recorded->distinct_trees, 32);
  }
}

// Equivalence holds for every list of lengths 2 to 8, so the simplified
// program sorts the same test lists of those lengths as the final tree.
TEST(RunRecordTest, TheSimplifiedProgramSortsWhatTheFinalTreeSortsUpToLengthEight) {
  const GeneralitySuite suite(200);
  // Counts the seeds whose tree really shrank; without it, a simplifier that returned its input
  // would pass.
  std::size_t smaller = 0;
  for (const unsigned seed : {3U, 8U, 21U}) {
    SCOPED_TRACE(seed);
    RunRecord record = RecordRun(seed, 60, 5, &suite);
    AddSimplifiedProgram(&record, &suite);
    std::vector<Nodes> kinds;
    // The tree is rebuilt from the recorded text, so the counts below test that text as well. A
    // failed parse stops here, before the kinds are used.
    ASSERT_TRUE(ParsePreorderKinds(record.simplified_tree, &kinds)) << record.simplified_tree;
    const TreePtr simplified = TreeFromKinds(kinds);
    const GeneralityCounts naive = NaiveCounts(suite, simplified.get());
    EXPECT_EQ(record.simplified_sorted, naive);
    // The counts above are checked at every length, but agreement with the final tree is asked
    // only up to 8, where equivalence holds.
    for (int length = 2; length <= 8; ++length) {
      const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
      EXPECT_EQ(record.simplified_sorted[i], record.generations.back().sorted[i]) << length;
    }
    // There is one kind per node, so the number of kinds is the tree's size.
    smaller += kinds.size() < static_cast<std::size_t>(record.generations.back().size) ? 1 : 0;
  }
  EXPECT_GT(smaller, 0U);
}

}  // namespace
}  // namespace study
