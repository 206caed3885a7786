#include "record/Equivalence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "Program.h"
#include "ScriptedRand.h"
#include "TestSupport.h"
#include "record/TreeText.h"

namespace study {
namespace {

// The plain check: the engine's interpreter runs both trees once from every
// permutation of 0 to L - 1, L from 2 to 8, at every cursor position.
bool ReferenceEquivalent(const std::vector<Nodes>& a, const std::vector<Nodes>& b) {
  const TreePtr first = TreeFromKinds(a);
  const TreePtr second = TreeFromKinds(b);
  for (int length = 2; length <= 8; ++length) {
    std::vector<int> list(length);
    std::iota(list.begin(), list.end(), 0);
    do {
      for (int cursor = 0; cursor < length; ++cursor) {
        State one(cursor, list);
        State other(cursor, list);
        Program::ReadNode(first.get(), one);
        Program::ReadNode(second.get(), other);
        if (one.location != other.location || one.list != other.list) {
          return false;
        }
      }
    } while (std::next_permutation(list.begin(), list.end()));
  }
  return true;
}

struct Pair {
  const char* what;
  std::string a;
  std::string b;
  bool equivalent;  // worked out by hand
};

// The bubble sorter: on the last position it wraps to the first; elsewhere
// it steps right over an ascending pair and swaps a descending one.
constexpr const char* kBubbleSorter = "IAE(MR,IBR(MR,SR))";

// `moves` steps right, each in a sequence with the rest, and then `last`.
std::string StepsRightThen(int moves, const std::string& last) {
  std::string shape;
  for (int i = 0; i < moves; ++i) {
    shape += "PROC2(MR,";
  }
  return shape + last + std::string(static_cast<std::size_t>(moves), ')');
}

TEST(EquivalenceTest, AgreesWithThePlainCheckOnHandMadePairs) {
  const Pair pairs[] = {
      {"an inner test decided by the same outer one", "IBR(IBR(SR,ML),MR)", "IBR(SR,MR)", true},
      {"a last-position test decided by the outer one", "IAE(IAE(MR,SR),ML)", "IAE(MR,ML)", true},
      {"SR twice does nothing", "PROC2(MR,PROC2(SR,SR))", "MR", true},
      {"SR twice before the move", "PROC2(PROC2(SR,SR),MR)", "MR", true},
      {"but doing nothing is no leaf", "PROC2(SR,SR)", "MR", false},
      {"MR then ML does nothing", "PROC2(SR,PROC2(MR,ML))", "SR", true},
      {"ML then MR neither", "PROC2(PROC2(ML,MR),SR)", "SR", true},
      {"the two moves agree on two elements only", "MR", "ML", false},
      {"the two neighbours are one on two elements only", "IBR(SR,MR)", "IBL(SR,MR)", false},
      {"a tree is its own equivalent", kBubbleSorter, kBubbleSorter, true},
      {"the bubble sorter without its last-position test", kBubbleSorter, "IBR(MR,SR)", false},
      {"with a swap for the wrap", kBubbleSorter, "IAE(SR,IBR(MR,SR))", false},
      {"with a step left for the wrap", kBubbleSorter, "IAE(ML,IBR(MR,SR))", false},
      {"without its swap", kBubbleSorter, "IAE(MR,MR)", false},
      {"swapping where it steps", kBubbleSorter, "IAE(MR,IBR(SR,SR))", false},
      {"stepping where it swaps", kBubbleSorter, "IAE(MR,IBR(MR,MR))", false},
      {"stepping left where it steps right", kBubbleSorter, "IAE(MR,IBR(ML,SR))", false},
      {"with its test the other way round", kBubbleSorter, "IAE(MR,IBL(MR,SR))", false},
      // 420 is the least common multiple of 2 to 7: only lists of 8 tell
      // these apart, where 420 steps go round 52 times and 4 places on.
      {"420 steps right go round every list shorter than 8", StepsRightThen(420, "SR"), "SR",
       false},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
    const std::vector<Nodes> a = ShapeKinds(pair.a);
    const std::vector<Nodes> b = ShapeKinds(pair.b);
    EXPECT_EQ(ReferenceEquivalent(a, b), pair.equivalent) << "the hand-worked answer";
    EXPECT_EQ(Equivalent(a, b), pair.equivalent);
    EXPECT_EQ(Equivalent(b, a), pair.equivalent);
    EXPECT_EQ(Behaviour(a).Fingerprint() == Behaviour(b).Fingerprint(), pair.equivalent);
  }
}

// Random trees and their random one-node changes: most differ, a few do
// not, and the fast check must say which every time.
TEST(EquivalenceTest, AgreesWithThePlainCheckOnRandomTreesAndTheirVariants) {
  int equivalent = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    scripted_rand::Free(seed);
    const TreePtr tree(GenerateTreeNode(0, 3));
    const std::vector<Nodes> kinds = ShapeKinds(Shape(tree.get()));
    std::vector<Nodes> variant = kinds;
    const std::size_t at = seed % kinds.size();
    if (!IsInner(variant[at])) {
      variant[at] = static_cast<Nodes>(MR + (variant[at] - MR + 1) % 3);
    } else {
      variant[at] = variant[at] == IBR ? IBL : variant[at] == IBL ? IAE : IBR;
    }
    const bool expected = ReferenceEquivalent(kinds, variant);
    EXPECT_EQ(Equivalent(kinds, variant), expected) << ShapeOf(kinds) << " " << ShapeOf(variant);
    equivalent += expected ? 1 : 0;
  }
  EXPECT_GT(equivalent, 0) << "the table should hold equivalent variants too";
  EXPECT_LT(equivalent, 24);
}

TEST(EquivalenceTest, ReachedNodesLeaveOutTheSideOfADecidedTest) {
  const struct {
    const char* shape;
    std::vector<bool> reached;
  } cases[] = {
      {"IBR(IBR(SR,ML),MR)", {true, true, true, false, true}},
      {"IAE(IAE(MR,SR),ML)", {true, true, true, false, true}},
      {"IBL(IBR(SR,IBR(MR,ML)),ML)", {true, true, true, true, false, true, true}},
      {kBubbleSorter, {true, true, true, true, true}},
      {"PROC2(MR,PROC2(SR,SR))", {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(ReachedNodes(ShapeKinds(c.shape)), c.reached);
  }
}

}  // namespace
}  // namespace study
