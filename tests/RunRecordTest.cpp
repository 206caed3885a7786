#include "record/RunRecord.h"

#include <gtest/gtest.h>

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

// PROC2 at the root (draw 2), then IBR (0) over SR (6) and ML (5), then MR
// (4): five draws, five nodes.
TreePtr SmallTree() { return Generate({2, 0, 6, 5, 4}); }

TEST(RunRecordTest, CountsATreesNodes) {
  const TreePtr tree = SmallTree();
  ASSERT_EQ(Shape(tree.get()), "PROC2(IBR(SR,ML),MR)");
  EXPECT_EQ(CountNodes(tree.get()), 5);
  const TreePtr leaf = Generate({9});
  EXPECT_EQ(CountNodes(leaf.get()), 1);
}

// For each length, the suite's lists that the naive check finds `root`
// sorts.
GeneralityCounts NaiveCounts(const GeneralitySuite& suite, const TreeNode* root) {
  GeneralityCounts counts{};
  const GeneralityCounts totals = suite.Totals();
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
    for (int list = 0; list < totals[i]; ++list) {
      counts[i] += SortsNaive(root, suite.List(length, list)) ? 1 : 0;
    }
  }
  return counts;
}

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
  ASSERT_EQ(seen.size(), 4U);
  for (const bool measured : {false, true}) {
    SCOPED_TRACE(measured ? "measured" : "not measured");
    scripted_rand::Free(11);
    const RunRecord record = RecordRun(11, 30, 3, measured ? &suite : nullptr);
    EXPECT_EQ(record.seed, 11U);
    ASSERT_EQ(record.generations.size(), 4U);
    for (std::size_t g = 0; g < seen.size(); ++g) {
      SCOPED_TRACE(g);
      EXPECT_EQ(record.generations[g].average, seen[g].average);
      EXPECT_EQ(record.generations[g].best, seen[g].best);
      EXPECT_EQ(static_cast<std::size_t>(record.generations[g].size), seen[g].size);
      EXPECT_EQ(record.generations[g].sorted, measured ? seen[g].sorted : GeneralityCounts{});
    }
    EXPECT_EQ(record.final_tree, seen.back().kinds);
  }
}

// A population of 10, 2 generations bred, 1000 lists of each length.
const StudySettings kSampleSettings = SettingsOf(10, 2, 1000);

RunRecord SampleRecord() {
  RunRecord record;
  record.seed = 4294967295U;
  record.generations.resize(3);
  record.generations[0] = {60, 20, 17, {}};
  record.generations[1] = {54, 4, 9, {}};
  record.generations[2] = {41, 0, 3, {}};
  record.generations[2].sorted[10] = 1000;
  record.final_tree = "PROC2 SR MR";
  return record;
}

TEST(RunRecordTest, ADecodedRecordEqualsTheEncodedOne) {
  const RunRecord sent = SampleRecord();
  const std::string text = EncodeRunRecord(sent);
  RunRecord received;
  ASSERT_TRUE(DecodeRunRecord(text, sent.seed, kSampleSettings, &received)) << text;
  EXPECT_EQ(received.seed, sent.seed);
  ASSERT_EQ(received.generations.size(), sent.generations.size());
  for (std::size_t g = 0; g < sent.generations.size(); ++g) {
    EXPECT_EQ(received.generations[g].average, sent.generations[g].average);
    EXPECT_EQ(received.generations[g].best, sent.generations[g].best);
    EXPECT_EQ(received.generations[g].size, sent.generations[g].size);
    EXPECT_EQ(received.generations[g].sorted, sent.generations[g].sorted);
  }
  EXPECT_EQ(received.final_tree, sent.final_tree);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(RunRecordTest, RefusesAnyOtherText) {
  const std::string good = EncodeRunRecord(SampleRecord());
  const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"without its last end of line", good.substr(0, good.size() - 1)},
      {"something after the end", good + "x"},
      {"another seed", Replaced(good, "run 4294967295", "run 1")},
      {"another generation count", Replaced(good, "4294967295 3", "4294967295 4")},
      {"a generation missing", Replaced(good, "54 4 9" + zeros, "")},
      {"a negative score", Replaced(good, "54 4 9", "54 -4 9")},
      {"a number with a sign", Replaced(good, "54 4 9", "54 +4 9")},
      {"a number too large", Replaced(good, "54 4 9", "54 4294967296 9")},
      {"a letter", Replaced(good, "54 4 9", "54 4x 9")},
      {"a leading zero", Replaced(good, "54 4 9", "54 04 9")},
      {"a field missing", Replaced(good, "54 4 9 0", "54 4 9")},
      {"a field too many", Replaced(good, "54 4 9", "54 4 9 0")},
      {"more lists of length 2 sorted than there are", Replaced(good, "41 0 3 0", "41 0 3 3")},
      {"a broken tree", Replaced(good, "tree PROC2 SR MR", "tree PROC2 SR")},
      {"a tree of another size", Replaced(good, "tree PROC2 SR MR", "tree SR")},
      {"no tree line", Replaced(good, "tree PROC2 SR MR\n", "")},
      {"no end line", Replaced(good, "end\n", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecord record;
    EXPECT_FALSE(DecodeRunRecord(c.text, 4294967295U, kSampleSettings, &record)) << c.text;
  }
}

const StudySettings kSimplifiedSettings = SettingsOf(10, 2, 1000, true);

RunRecord SimplifiedSample() {
  RunRecord record = SampleRecord();
  record.simplified_tree = "SR";
  record.simplified_sorted = record.generations.back().sorted;
  record.simplified_sorted[8] = 7;  // length 10, beyond the equivalence
  return record;
}

TEST(RunRecordTest, ASimplifiedProgramTravelsWithItsRecord) {
  const RunRecord sent = SimplifiedSample();
  const std::string text = EncodeRunRecord(sent);
  EXPECT_NE(text.find("\nsimplified 0 0 0 0 0 0 0 0 7 0 1000 SR\nend\n"), std::string::npos)
      << text;
  RunRecord received;
  ASSERT_TRUE(DecodeRunRecord(text, sent.seed, kSimplifiedSettings, &received)) << text;
  EXPECT_EQ(received.simplified_tree, "SR");
  EXPECT_EQ(received.simplified_sorted, sent.simplified_sorted);
  EXPECT_FALSE(DecodeRunRecord(text, sent.seed, kSampleSettings, &received))
      << "a simplified program where the study simplifies none";
  EXPECT_FALSE(
      DecodeRunRecord(EncodeRunRecord(SampleRecord()), sent.seed, kSimplifiedSettings, &received))
      << "no simplified program where the study simplifies";
  const std::string line = "simplified 0 0 0 0 0 0 0 0 7 0 1000 SR";
  for (const std::string& bad :
       {std::string("simplified 0 0 0 0 0 0 1 0 7 0 1000 SR"),  // length 8 differs
        std::string("simplified 0 0 0 0 0 0 0 0 7 0 1000 PROC2 SR"),
        std::string("simplified 0 0 0 0 0 0 0 0 7 0 1000 PROC2 SR PROC2 SR MR"),  // too large
        std::string("simplified 0 0 0 0 0 0 0 0 1001 0 1000 SR"),
        std::string("simplified 0 0 0 0 0 0 0 0 7 0 1000"), std::string("simplified SR")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(
        DecodeRunRecord(Replaced(text, line, bad), sent.seed, kSimplifiedSettings, &received));
  }
}

// Equivalence holds for every list of lengths 2 to 8, so the simplified
// program sorts the same test lists of those lengths as the final tree.
TEST(RunRecordTest, TheSimplifiedProgramSortsWhatTheFinalTreeSortsUpToLengthEight) {
  const GeneralitySuite suite(200);
  std::size_t smaller = 0;
  for (const unsigned seed : {3U, 8U, 21U}) {
    SCOPED_TRACE(seed);
    RunRecord record = RecordRun(seed, 60, 5, &suite);
    AddSimplifiedProgram(&record, &suite);
    std::vector<Nodes> kinds;
    ASSERT_TRUE(ParsePreorderKinds(record.simplified_tree, &kinds)) << record.simplified_tree;
    const TreePtr simplified = TreeFromKinds(kinds);
    const GeneralityCounts naive = NaiveCounts(suite, simplified.get());
    EXPECT_EQ(record.simplified_sorted, naive);
    for (int length = 2; length <= 8; ++length) {
      const auto i = static_cast<std::size_t>(length - kMinGeneralityLength);
      EXPECT_EQ(record.simplified_sorted[i], record.generations.back().sorted[i]) << length;
    }
    smaller += kinds.size() < static_cast<std::size_t>(record.generations.back().size) ? 1 : 0;
  }
  EXPECT_GT(smaller, 0U);
}

}  // namespace
}  // namespace study
