#include "StudyCsv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StudyCsvTest, RunsFileHasOneRowPerRunAndGenerationInTheOrderGiven) {
  RunRecord later;
  later.seed = 17;
  later.generations = {{60, 20, 17, {}}, {55, 0, 9, {}}};
  RunRecord earlier;
  earlier.seed = 3;
  earlier.generations = {{70, 30, 1, {}}, {64, 12, 3, {}}};
  EXPECT_EQ(RunsCsv({later, earlier}),
            "seed,generation,average,best,size\n"
            "17,0,60,20,17\n"
            "17,1,55,0,9\n"
            "3,0,70,30,1\n"
            "3,1,64,12,3\n");
}

TEST(StudyCsvTest, SummaryFileHasTheColumnsInOrderAndOneRowPerGeneration) {
  SummaryRow first;
  first.runs = 2;
  first.average_median = 61.5;
  first.best_min = 3;
  first.best_q1 = 3.25;
  first.best_median = 3.5;
  first.best_q3 = 3.75;
  first.best_max = 4;
  first.p_high = 0.5;
  first.size_median = 2;
  SummaryRow second = first;
  second.generation = 1;
  second.solved = 2;
  second.p_solved = 1;
  second.p_low = 0.25;
  second.p_high = 1;
  second.effort = 1200;
  EXPECT_EQ(SummaryCsv({first, second}),
            "generation,runs,average_median,best_min,best_q1,best_median,best_q3,best_max,"
            "solved,p_solved,p_low,p_high,effort,size_median\n"
            "0,2,61.500000,3,3.250000,3.500000,3.750000,4,0,0.000000,0.000000,0.500000,,"
            "2.000000\n"
            "1,2,61.500000,3,3.250000,3.500000,3.750000,4,2,1.000000,0.250000,1.000000,1200,"
            "2.000000\n");
}

}  // namespace
