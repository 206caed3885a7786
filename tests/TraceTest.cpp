#include "record/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace study {
namespace {

std::vector<int> ListOf(const Trace& trace, int pass) {
  return trace.steps[static_cast<std::size_t>(pass)].list;
}

// The bubble sorter on 2 0 1, worked by hand: at 2 the right neighbour 0 is
// smaller, so pass 1 swaps them; at 0 the neighbour 2 is larger, so pass 2
// steps right; at 2 the neighbour 1 is smaller, so pass 3 swaps them, and
// the list is sorted.
TEST(TraceTest, TheBubbleSorterSortsAHandWorkedList) {
  const Trace trace = TraceSorting(ShapeKinds("IAE(MR,IBR(MR,SR))"), {2, 0, 1});
  EXPECT_EQ(trace.end, TraceEnd::kSorted);
  EXPECT_EQ(TraceText(trace),
            "pass  list     inversions\n"
            "   0  [2] 0 1           2\n"
            "   1  [0] 2 1           1\n"
            "   2  0 [2] 1           1\n"
            "   3  0 [1] 2           0\n"
            "Sorted after pass 3.\n");
  EXPECT_EQ(ListOf(trace, 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(trace.steps[3].cursor, 1);
  EXPECT_EQ(trace.steps[3].inversions, 0);
}

// MR alone walks round the ring: pass 3 of a list of 3 is the start again.
// A swap alone repeats the state after its first pass at its third.
TEST(TraceTest, ARepeatedStateEndsTheTraceNamingTheEarlierPass) {
  const Trace walk = TraceSorting(ShapeKinds("MR"), {1, 0, 2});
  EXPECT_EQ(walk.end, TraceEnd::kRepeated);
  EXPECT_EQ(walk.repeated_pass, 0);
  EXPECT_EQ(TraceText(walk),
            "pass  list     inversions\n"
            "   0  [1] 0 2           1\n"
            "   1  1 [0] 2           1\n"
            "   2  1 0 [2]           1\n"
            "   3  [1] 0 2           1\n"
            "Pass 3 repeats the state of pass 0, the start, so the passes go round in a cycle "
            "and never sort this list.\n");

  const Trace swaps = TraceSorting(ShapeKinds("PROC2(SR,PROC2(SR,SR))"), {2, 1, 0});
  ASSERT_EQ(swaps.end, TraceEnd::kRepeated);
  EXPECT_EQ(swaps.steps.size(), 3U);
  EXPECT_EQ(swaps.repeated_pass, 0) << "three swaps of one pair are one swap: pass 2 is pass 0";
}

// The bubble sorter needs L(3L - 5)/2 passes for the descending list of
// length L: 125 for 10 elements, more than scoring runs.
TEST(TraceTest, ATraceStopsAfterAHundredPassesAndTheStartDoesNotCountAsSorted) {
  const std::vector<Nodes> bubble_sorter = ShapeKinds("IAE(MR,IBR(MR,SR))");
  const Trace descending = TraceSorting(bubble_sorter, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  EXPECT_EQ(descending.end, TraceEnd::kPassLimit);
  ASSERT_EQ(descending.steps.size(), 101U);
  EXPECT_EQ(descending.steps.back().pass, 100);
  EXPECT_GT(descending.steps.back().inversions, 0);
  const std::string text = TraceText(descending);
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "Not sorted after 100 passes.\n");

  const Trace sorted_start = TraceSorting(bubble_sorter, {0, 1, 2});
  EXPECT_EQ(sorted_start.end, TraceEnd::kSorted);
  EXPECT_EQ(sorted_start.steps.size(), 2U) << "a sorted start counts only after a pass";
}

// A run of fewer passes per list traces within them; the descending list
// of ten takes the bubble sorter more than a hundred, so it takes more than
// that too.
TEST(TraceTest, ATraceStopsAfterThePassesGiven) {
  const std::vector<Nodes> bubble_sorter = ShapeKinds("IAE(MR,IBR(MR,SR))");
  const std::vector<int> descending = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  const Trace short_trace = TraceSorting(bubble_sorter, descending, 30);
  EXPECT_EQ(short_trace.end, TraceEnd::kPassLimit);
  ASSERT_EQ(short_trace.steps.size(), 31U);
  const std::string text = TraceText(short_trace);
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "Not sorted after 30 passes.\n");
  const Trace long_trace = TraceSorting(bubble_sorter, descending, 2000);
  EXPECT_EQ(long_trace.end, TraceEnd::kSorted);
  EXPECT_GT(long_trace.steps.size(), 101U);
}

}  // namespace
}  // namespace study
