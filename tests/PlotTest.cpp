#include "report/Plot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "posix/ChildProcess.h"
#include "report/ComparisonReport.h"
#include "report/Statistics.h"
#include "report/Summary.h"

namespace study {
namespace {

const char kHeader[] =
    "generation,runs,average_median,best_min,best_q1,best_median,best_q3,best_max,solved,"
    "p_solved,p_low,p_high,effort,size_median,general_median,beyond_median,general_runs,"
    "p_general,pg_low,pg_high,effort_general\n";

// The 95% Wilson score interval of `successes` in `runs`, as "low,high".
std::string Wilson(int successes, int runs) {
  const Interval interval = WilsonInterval(successes, runs);
  return FormatFraction(interval.low) + "," + FormatFraction(interval.high);
}

// Koza's effort for 600 programs at generation `g`, empty while nothing
// succeeded.
std::string Effort(int successes, int runs, int g) {
  const std::optional<std::int64_t> effort = KozaEffort(600, g, successes, runs);
  return effort ? std::to_string(*effort) : "";
}

// A score as a summary writes it: a median of whole scores, so a multiple
// of one half, in plain decimal.
std::string Score(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 2) / 2);
  return text;
}

// A plausible 100-run study over 21 generations: the best median falls from
// 20 to 0 within a few generations, every run solves by generation 4, and the best
// programs come to sort about 95% of the lists. Without `generality` the
// generality columns stay empty, as when the measure is off.
std::string Summary(bool generality) {
  const int runs = 100;
  std::string csv = kHeader;
  for (int g = 0; g <= 20; ++g) {
    const int solved =
        g == 0 ? 0 : std::min(runs, static_cast<int>(runs * (1 - std::exp(-1.6 * g))) + g / 4);
    const int general = std::max(0, solved - 12 + g / 2);
    const double best = solved == runs ? 0 : 20 * std::exp(-1.2 * g);
    csv += std::to_string(g) + "," + std::to_string(runs) + ",";
    csv += Score(60 - 35 * (1 - std::exp(-g / 5.0))) + "," + (solved > 0 ? "0" : "6") + ",";
    csv += Score(best * 0.4) + "," + Score(best) + "," + Score(best * 1.8) + ",";
    csv += std::to_string(solved == runs ? 0 : static_cast<int>(30 * std::exp(-g / 3.0))) + ",";
    csv += std::to_string(solved) + "," + FormatFraction(solved / 100.0) + "," +
           Wilson(solved, runs) + "," + Effort(solved, runs, g) + "," + std::to_string(9 + 2 * g) +
           ",";
    if (generality) {
      csv += FormatFraction(0.97 - 0.4 * std::exp(-g / 2.0)) + "," +
             FormatFraction(0.93 - 0.5 * std::exp(-g / 3.0)) + "," + std::to_string(general) + "," +
             FormatFraction(general / 100.0) + "," + Wilson(general, runs) + "," +
             Effort(general, runs, g) + "\n";
    } else {
      csv += ",,,,,,\n";
    }
  }
  return csv;
}

const std::vector<std::string> kScoreSeries = {
    "best score, q1–q3 over runs", "best score, median", "population average, median",
    "P(solved), 95% interval", "P(solved): best score 0"};
const std::vector<std::string> kGeneralitySeries = {
    "P(general), 95% interval", "P(general): sorts all of 5–9", "lengths 5–9 (trained)",
    "lengths 10–12 (beyond)"};

bool HasSeries(const std::string& svg, const std::string& title) {
  return svg.find("<title>" + title + "</title>") != std::string::npos;
}

// Fails the test unless `svg` is one whole SVG document, checked by xmllint
// as well where it is installed.
void ExpectWellFormedSvg(const std::string& path) {
  const std::string svg = ReadFile(path);
  EXPECT_TRUE(svg.rfind("<?xml", 0) == 0 || svg.rfind("<svg", 0) == 0) << svg.substr(0, 80);
  const std::size_t last = svg.find_last_not_of(" \n");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(svg.substr(0, last + 1).substr(last + 1 - 6), "</svg>");
  const std::string xmllint = FindInPath("xmllint");
  if (!xmllint.empty()) {
    ChildResult checked;
    std::string error;
    ASSERT_TRUE(RunChild(xmllint, {"xmllint", "--noout", path}, "", &checked, &error)) << error;
    EXPECT_TRUE(checked.exited && checked.status == 0) << checked.err;
  }
}

TEST(PlotScriptTest, EmbeddedScriptsEqualTheFileBytes) {
  const std::string file = ReadFile(PLOT_SCRIPT_FILE);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::string(PlotScript()), file);
  const std::string comparison = ReadFile(COMPARE_PLOT_SCRIPT_FILE);
  ASSERT_FALSE(comparison.empty());
  EXPECT_EQ(std::string(ComparisonPlotScript()), comparison);
}

// A stand-in gnuplot, first in PATH, that records its arguments and the script it was fed,
// then fails the way gnuplot does, so the call is checked without gnuplot.
class FakeGnuplotTest : public testing::Test {
 protected:
  FakeGnuplotTest() : path_("PATH", bin_.path() + ":" + std::getenv("PATH")) {
    const std::string fake = bin_.Write("gnuplot",
                                        "#!/bin/sh\n"
                                        "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                        "cat \"$2\" > \"$0.script\"\n"
                                        "printf 'line 3: bad\\n\\n' >&2\n"
                                        "exit 3\n");
    chmod(fake.c_str(), 0755);
  }

  ScratchDirectory bin_;
  ScopedEnvironment path_;
};

TEST_F(FakeGnuplotTest, AvailableOnlyWhenPathHoldsAnExecutableGnuplot) {
  const ScopedEnvironment only_fake("PATH", bin_.path());
  EXPECT_TRUE(GnuplotAvailable());
  chmod(bin_.File("gnuplot").c_str(), 0644);
  EXPECT_FALSE(GnuplotAvailable());
  ScratchDirectory empty;
  const ScopedEnvironment path("PATH", empty.path());
  EXPECT_FALSE(GnuplotAvailable());
}

TEST_F(FakeGnuplotTest, ScriptArrivesOnStandardInputAndNamesOnlyAsArguments) {
  std::string error;
  EXPECT_FALSE(DrawPlot("/data/summary.csv", "out.svg", &error));
  EXPECT_EQ(ReadFile(bin_.File("gnuplot.args")), "-c\n/dev/stdin\n/data/summary.csv\n./out.svg\n");
  EXPECT_EQ(ReadFile(bin_.File("gnuplot.script")), std::string(PlotScript()));
  EXPECT_EQ(error, "gnuplot exited with status 3: line 3: bad");
}

TEST_F(FakeGnuplotTest, TheComparisonScriptArrivesTheSameWayWithItsThreeNames) {
  std::string error;
  EXPECT_FALSE(DrawComparisonPlot("a.csv", "/data/b.csv", "out.svg", &error));
  EXPECT_EQ(ReadFile(bin_.File("gnuplot.args")),
            "-c\n/dev/stdin\n./a.csv\n/data/b.csv\n./out.svg\n");
  EXPECT_EQ(ReadFile(bin_.File("gnuplot.script")), std::string(ComparisonPlotScript()));
  EXPECT_EQ(error, "gnuplot exited with status 3: line 3: bad");
}

TEST(DrawPlotTest, MissingGnuplotIsAFailureThatSaysSo) {
  ScratchDirectory empty;
  const ScopedEnvironment path("PATH", empty.path());
  std::string error;
  EXPECT_FALSE(DrawPlot("summary.csv", "out.svg", &error));
  EXPECT_EQ(error, "gnuplot not found in PATH");
}

class GnuplotTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!GnuplotAvailable()) {
      GTEST_SKIP() << "gnuplot is not installed";
    }
  }

  ScratchDirectory dir_;
};

// With the generality columns empty, its series are left out and panel (c)
// says why instead.
TEST_F(GnuplotTest, SummaryDrawsAWellFormedSvgWithTheSeriesItsDataHolds) {
  for (const bool measured : {true, false}) {
    SCOPED_TRACE(measured ? "generality measured" : "generality not measured");
    const std::string data = dir_.Write("summary.csv", Summary(measured));
    std::string error;
    ASSERT_TRUE(DrawPlot(data, dir_.File("study.svg"), &error)) << error;
    ExpectWellFormedSvg(dir_.File("study.svg"));
    const std::string svg = ReadFile(dir_.File("study.svg"));
    for (const std::string& title : kScoreSeries) {
      EXPECT_TRUE(HasSeries(svg, title)) << title;
    }
    for (const std::string& title : kGeneralitySeries) {
      EXPECT_EQ(HasSeries(svg, title), measured) << title;
    }
    EXPECT_EQ(svg.find("generality not measured") != std::string::npos, !measured);
  }
}

TEST_F(GnuplotTest, FailureReportsGnuplotsStatusAndMessage) {
  std::string error;
  EXPECT_FALSE(DrawPlot(dir_.File("missing.csv"), dir_.File("study.svg"), &error));
  EXPECT_EQ(error.rfind("gnuplot exited with status ", 0), 0U) << error;
  EXPECT_NE(error.find("missing.csv"), std::string::npos) << error;
}

// Two plausible setups: A of population 600 over 21 generations, B of 300
// over 41, whose success rates rise with the programs evaluated.
ComparedStudy PlausibleStudy(int population, int generations) {
  ComparedStudy study;
  study.runs = 100;
  study.settings = {population, generations, 1000};
  for (int g = 0; g <= generations; ++g) {
    SummaryRow row;
    row.generation = g;
    const int solved = static_cast<int>(100 * (1 - std::exp(-population * (g + 1) / 1500.0)));
    row.p_solved = solved / 100.0;
    const Interval interval = WilsonInterval(solved, 100);
    row.p_low = interval.low;
    row.p_high = interval.high;
    row.best_median = 20 * std::exp(-g);
    row.best_q3 = 2 * row.best_median;
    study.summary.push_back(row);
  }
  return study;
}

TEST_F(GnuplotTest, AComparisonDrawsBothSetupsAgainstTheProgramsEvaluated) {
  const std::string a = dir_.Write("a.csv", ComparisonPlotData(PlausibleStudy(600, 20)));
  const std::string b = dir_.Write("b.csv", ComparisonPlotData(PlausibleStudy(300, 40)));
  std::string error;
  ASSERT_TRUE(DrawComparisonPlot(a, b, dir_.File("comparison.svg"), &error)) << error;
  ExpectWellFormedSvg(dir_.File("comparison.svg"));
  const std::string svg = ReadFile(dir_.File("comparison.svg"));
  for (const char* set : {"A: ", "B: "}) {
    for (const char* series :
         {"P(solved), 95% interval", "P(solved)", "best score, q1–q3", "best score, median"}) {
      EXPECT_TRUE(HasSeries(svg, std::string(set) + series)) << set << series;
    }
  }
  EXPECT_NE(svg.find("A: population 600, generations 20, 100 runs; B: population 300, "
                     "generations 40, 100 runs"),
            std::string::npos);
}

struct HostileNames {
  std::string data;
  std::string svg;
};

// Each pair would run `touch PWNED` if gnuplot read a name as script text
// or as a pipe.
TEST_F(GnuplotTest, HostileFileNamesAreOnlyFileNames) {
  const HostileNames cases[] = {
      {"summary.csv", "out'\";system(\"touch PWNED\")\".svg\n"},
      {"summary.csv", "out\";system(\"touch PWNED\");\"\n'.svg"},
      {"summary.csv", "|touch PWNED"},
      {"<touch PWNED", "out.svg"},
      {R"(data'";system("touch PWNED");".csv)", "@x;\n`touch PWNED`.svg"},
  };
  const std::string csv = Summary(true);
  for (const HostileNames& c : cases) {
    SCOPED_TRACE(c.data + " / " + c.svg);
    ScratchDirectory here;
    const ScopedWorkingDirectory cwd(here.path());
    here.Write(c.data, csv);
    std::string error;
    EXPECT_TRUE(DrawPlot(c.data, c.svg, &error)) << error;
    EXPECT_EQ(here.Entries(), (std::set<std::string>{c.data, c.svg}));
    EXPECT_TRUE(HasSeries(ReadFile(here.File(c.svg)), "best score, median"));
  }
}

}  // namespace
}  // namespace study
