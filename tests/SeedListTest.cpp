/*
 * Checks how SeedList::Parse reads comma-separated seeds and inclusive ranges, or refuses them
 * with a bad-input status. Accepted text is compared through Expand, Count and Text, and refused
 * text through the exit status and a part of the message. The last tests fix the limit of 1000000
 * runs and the line between ranges that touch and ranges that overlap.
 */
#include "app/SeedList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace study {
namespace {

struct GoodList {
  std::string text;
  std::vector<unsigned> seeds;
};

TEST(SeedListTest, ExpandsSeedsAndRangesInTheOrderGiven) {
  // The ranges ending at 4294967295 matter because a loop over unsigned seeds that tests seed <=
  // last would wrap to 0 there and never end.
  const GoodList cases[] = {
      {"0", {0}},
      {"4294967295", {4294967295U}},
      {"3,17,40-43", {3, 17, 40, 41, 42, 43}},
      {"9-9", {9}},
      {"10-12,1,5", {10, 11, 12, 1, 5}},
      {"007", {7}},
      {"4294967294-4294967295,0", {4294967294U, 4294967295U, 0}},
  };
  for (const GoodList& good : cases) {
    SCOPED_TRACE(good.text);
    const StatusOr<SeedList> parsed = SeedList::Parse(good.text);
    ASSERT_TRUE(parsed.ok()) << parsed.status().Message();
    const SeedList& list = *parsed;
    EXPECT_EQ(list.Expand(), good.seeds);
    // A range counts last - first + 1, so 3,17,40-43 gives 1 + 1 + 4 = 6.
    EXPECT_EQ(list.Count(), good.seeds.size());
    // The text comes back as written: 007 stays 007 although its seed is 7.
    EXPECT_EQ(list.Text(), good.text);
  }
}

struct BadList {
  std::string text;
  std::string error;  // a part of the message
};

TEST(SeedListTest, RefusesBadListsSayingWhatIsWrong) {
  // An item splits at its first inner hyphen, so 1-2-3 complains of '2-3'. The run limit applies
  // to the sum over all items: 0-499999 and 500000-1000000 hold 500000 + 500001 = 1000001 seeds.
  // Repeats are found between items that are not neighbours, as in 1-5,8,3, and
  // 99999999999999999999 is too large even for 64 bits.
  const BadList cases[] = {
      {"", "empty"},
      {",", "empty item"},
      {"1,,2", "empty item"},
      {"1,", "empty item"},
      {"a", "malformed seed 'a'"},
      {"-3", "malformed seed '-3'"},
      {"+3", "malformed seed '+3'"},
      {" 3", "malformed seed ' 3'"},
      {"3-", "malformed seed '3-'"},
      {"1-2-3", "malformed seed '2-3'"},
      {"0x10", "malformed seed '0x10'"},
      {"4294967296", "seed 4294967296 is outside 0 to 4294967295"},
      {"99999999999999999999", "is outside 0 to 4294967295"},
      {"1-4294967296", "seed 4294967296 is outside"},
      {"9-3", "the range 9-3 ends below its start"},
      {"0-1000000", "more than 1000000 runs"},
      {"0-499999,500000-1000000", "more than 1000000 runs"},
      {"5,5", "seed 5 is listed twice"},
      {"1-10,10-20", "seed 10 is listed twice"},
      {"20-30,1-100", "seed 20 is listed twice"},
      {"1-5,8,3", "seed 3 is listed twice"},
  };
  for (const BadList& bad : cases) {
    SCOPED_TRACE(bad.text);
    const StatusOr<SeedList> parsed = SeedList::Parse(bad.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.status().ExitStatus(), kExitBadInput);
    const std::string& error = parsed.status().Message();
    EXPECT_NE(error.find(bad.error), std::string::npos) << error;
  }
}

// The whole seed range would take gigabytes to expand; refusing it must only
// count it.
TEST(SeedListTest, CountsRangesWithoutExpandingThem) {
  // This range holds 2^32 seeds, a count that would wrap to 0 in 32 bits and slip under the limit.
  const StatusOr<SeedList> whole = SeedList::Parse("0-4294967295");
  ASSERT_FALSE(whole.ok());
  EXPECT_NE(whole.status().Message().find("more than 1000000 runs"), std::string::npos)
      << whole.status().Message();

  // Exactly at the limit: 4294967295 - 4293967296 + 1 = 1000000, which is still accepted.
  const StatusOr<SeedList> parsed = SeedList::Parse("4293967296-4294967295");
  ASSERT_TRUE(parsed.ok()) << parsed.status().Message();
  const SeedList& list = *parsed;
  EXPECT_EQ(list.Count(), 1000000U);
  ASSERT_EQ(list.Ranges().size(), 1U);
  EXPECT_EQ(list.Ranges()[0].first, 4293967296U);
  EXPECT_EQ(list.Ranges()[0].last, 4294967295U);
}

TEST(SeedListTest, ListsThatMeetWithoutSharingASeedAreFine) {
  // The ranges meet at 10 and 11, and at 20 and 21, without sharing a seed, and are given out of
  // order: 10 + 10 + 1 = 21.
  const StatusOr<SeedList> parsed = SeedList::Parse("11-20,1-10,21");
  ASSERT_TRUE(parsed.ok()) << parsed.status().Message();
  EXPECT_EQ(parsed->Count(), 21U);
}

}  // namespace
}  // namespace study
