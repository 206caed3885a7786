#include "StudySupport.h"
#include "report/Plot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ProcessSupport.h"
#include "TestSupport.h"
#include "posix/ChildProcess.h"
#include "posix/StopSignals.h"
#include "report/ComparisonReport.h"
#include "report/Statistics.h"
#include "report/Summary.h"

namespace study {
namespace {

const char kHeader[] =
    "generation,runs,average_median,best_min,best_q1,best_median,best_q3,best_max,solved,"
    "p_solved,p_low,p_high,effort,size_median,general_median,beyond_median,general_runs,"
    "p_general,pg_low,pg_high,effort_general,mean_size_median,largest_size_median,"
    "distinct_median\n";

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
// generality columns stay empty, as when the measure is off; without
// `population` the population's, as when the runs were read from files
// without them. With it the population grows from 3 to about 40 nodes.
std::string Summary(bool generality, bool population) {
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
             Effort(general, runs, g);
    } else {
      csv += ",,,,,,";
    }
    csv += population ? "," + FormatFraction(3 + 1.8 * g) + "," + std::to_string(15 + 4 * g) + "," +
                            std::to_string(480 - 10 * g) + "\n"
                      : ",,,\n";
  }
  return csv;
}

const std::vector<std::string> kScoreSeries = {
    "best score, q1–q3 over runs", "best score, median", "population average, median",
    "P(solved), 95% interval", "P(solved): best score 0"};
const std::vector<std::string> kGeneralitySeries = {
    "P(general), 95% interval", "P(general): sorts all of 5–9", "lengths 5–9 (trained)",
    "lengths 10–12 (beyond)"};
const std::vector<std::string> kPopulationSeries = {"population, mean", "population, largest"};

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
    const StatusOr<ChildResult> checked = RunChild(xmllint, {"xmllint", "--noout", path}, "");
    ASSERT_TRUE(checked.ok()) << checked.status().Message();
    EXPECT_TRUE(checked->exited && checked->status == 0) << checked->err;
  }
}

TEST(PlotScriptTest, EmbeddedScriptsEqualTheFileBytes) {
  const std::string file = ReadFile(PLOT_SCRIPT_FILE);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::string(PlotScript()), file);
  const std::string comparison = ReadFile(COMPARE_PLOT_SCRIPT_FILE);
  ASSERT_FALSE(comparison.empty());
  EXPECT_EQ(std::string(ComparisonPlotScript()), comparison);
  const std::string experiment = ReadFile(EXPERIMENT_PLOT_SCRIPT_FILE);
  ASSERT_FALSE(experiment.empty());
  EXPECT_EQ(std::string(ExperimentPlotScript()), experiment);
  const std::string layout = ReadFile(LAYOUT_SCRIPT_FILE);
  ASSERT_FALSE(layout.empty());
  EXPECT_EQ(std::string(LayoutScript()), layout);
}

// A file open for reading and writing in `dir`, as a pending picture is;
// closed when destroyed.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : path_(path), fd_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    EXPECT_GT(fd_, 2) << path;
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { close(fd_); }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  Picture As(PictureFormat format = PictureFormat::kSvg, PictureLook look = {}) const {
    return {fd_, format, look};
  }

 private:
  std::string path_;
  int fd_;
};

// The script as the fake gnuplot below recorded it, without the
// definitions ahead of it (the picture's terminal first, the layout's
// definitions last), which a test fails without.
std::string WithoutTerminal(const std::string& script) {
  const std::string head = "picture_terminal(w, h) = sprintf(\"set terminal ";
  EXPECT_EQ(script.rfind(head, 0), 0U) << script.substr(0, 120);
  const std::size_t layout = script.find(LayoutScript());
  EXPECT_NE(layout, std::string::npos);
  return script.substr(layout + LayoutScript().size());
}

// A stand-in gnuplot, first in PATH, run as the shell script `body`, so the
// call is checked without gnuplot.
class FakeGnuplotTest : public testing::Test {
 protected:
  FakeGnuplotTest() : path_("PATH", bin_.path() + ":" + std::getenv("PATH")) {}

  void Fake(const std::string& body) {
    const std::string fake = bin_.Write("gnuplot", "#!/bin/sh\n" + body);
    chmod(fake.c_str(), 0755);
  }

  ScratchDirectory bin_;
  ScopedEnvironment path_;
  ScratchDirectory dir_;
};

TEST_F(FakeGnuplotTest, AvailableOnlyWhenPathHoldsAnExecutableGnuplot) {
  Fake("exit 0\n");
  const ScopedEnvironment only_fake("PATH", bin_.path());
  EXPECT_TRUE(GnuplotAvailable());
  chmod(bin_.File("gnuplot").c_str(), 0644);
  EXPECT_FALSE(GnuplotAvailable());
  ScratchDirectory empty;
  const ScopedEnvironment path("PATH", empty.path());
  EXPECT_FALSE(GnuplotAvailable());
}

// The fake records its arguments, the script and the data it can read, then
// fails the way gnuplot does.
TEST_F(FakeGnuplotTest, ScriptArrivesOnStandardInputAndTheFilesOnlyAsDescriptors) {
  Fake(
      "printf '%s\\n' \"$@\" > \"$0.args\"\n"
      "cat \"$2\" > \"$0.script\"\n"
      "cat \"$3\" > \"$0.data\"\n"
      "printf 'line 3: bad\\n\\n' >&2\n"
      "exit 3\n");
  const OpenFile svg(dir_.File("out.svg"));
  const Status drawn = DrawPlot("a,b\n1,2\n", svg.As());
  EXPECT_FALSE(drawn.ok());
  const std::vector<std::string> args = LinesOf(ReadFile(bin_.File("gnuplot.args")));
  ASSERT_EQ(args.size(), 4U);
  EXPECT_EQ(args[0], "-c");
  EXPECT_EQ(args[1], "/dev/stdin");
  EXPECT_TRUE(std::regex_match(args[2], std::regex("/dev/fd/[0-9]+"))) << args[2];
  EXPECT_EQ(args[3], "/dev/fd/" + std::to_string(svg.fd()));
  EXPECT_EQ(WithoutTerminal(ReadFile(bin_.File("gnuplot.script"))), std::string(PlotScript()));
  EXPECT_EQ(ReadFile(bin_.File("gnuplot.data")), "a,b\n1,2\n");
  EXPECT_EQ(drawn.Message(), "gnuplot exited with status 3: line 3: bad");
}

TEST_F(FakeGnuplotTest, TheComparisonScriptArrivesTheSameWayWithItsThreeFiles) {
  Fake(
      "printf '%s\\n' \"$@\" > \"$0.args\"\n"
      "cat \"$2\" > \"$0.script\"\n"
      "cat \"$3\" \"$4\" > \"$0.data\"\n"
      "exit 3\n");
  const OpenFile svg(dir_.File("out.svg"));
  const Status drawn = DrawComparisonPlot("a\n", "b\n", svg.As());
  EXPECT_FALSE(drawn.ok());
  const std::vector<std::string> args = LinesOf(ReadFile(bin_.File("gnuplot.args")));
  ASSERT_EQ(args.size(), 5U);
  EXPECT_EQ(args[4], "/dev/fd/" + std::to_string(svg.fd()));
  EXPECT_EQ(WithoutTerminal(ReadFile(bin_.File("gnuplot.script"))),
            std::string(ComparisonPlotScript()));
  EXPECT_EQ(ReadFile(bin_.File("gnuplot.data")), "a\nb\n");
  EXPECT_EQ(drawn.Message(), "gnuplot exited with status 3");
}

// The setups' names and count, and the axis, are defined ahead of the
// script; the data and the picture arrive as descriptors.
TEST_F(FakeGnuplotTest, TheExperimentScriptArrivesAfterItsDefinitions) {
  Fake(
      "printf '%s\\n' \"$@\" > \"$0.args\"\n"
      "cat \"$2\" > \"$0.script\"\n"
      "cat \"$3\" > \"$0.data\"\n"
      "exit 3\n");
  const OpenFile svg(dir_.File("out.svg"));
  const Status drawn = DrawExperimentPlot("d\n", {"control", "t-7", "rnd_2"}, true, svg.As());
  EXPECT_FALSE(drawn.ok());
  const std::vector<std::string> args = LinesOf(ReadFile(bin_.File("gnuplot.args")));
  ASSERT_EQ(args.size(), 4U);
  EXPECT_EQ(args[3], "/dev/fd/" + std::to_string(svg.fd()));
  EXPECT_EQ(WithoutTerminal(ReadFile(bin_.File("gnuplot.script"))),
            "setups = 3\nnames = \"control t-7 rnd_2\"\ncontrol = \"the control\"\nlogscale = 1\n" +
                std::string(ExperimentPlotScript()));
  EXPECT_EQ(ReadFile(bin_.File("gnuplot.data")), "d\n");
  EXPECT_EQ(drawn.Message(), "gnuplot exited with status 3");
}

// gnuplot ends with status 0 when its writes fail on a full disk: only the
// picture shows that it is cut short.
TEST_F(FakeGnuplotTest, APictureThatIsNotWholeIsAFailureThoughGnuplotSucceeded) {
  const struct {
    const char* what;
    PictureFormat format;
    const char* written;  // as printf writes it
    bool whole;
  } cases[] = {
      {"whole", PictureFormat::kSvg, R"(<svg>\n</svg>\n\n)", true},
      {"cut short", PictureFormat::kSvg, R"(<svg>\n<g>\n</g)", false},
      {"empty", PictureFormat::kSvg, "", false},
      {"a whole PNG", PictureFormat::kPng, R"(\211PNG\r\n\032\n\0\0\0\0IEND\256\102\140\202)",
       true},
      {"a PNG without its IEND chunk", PictureFormat::kPng, R"(\211PNG\r\n\032\nIDAT)", false},
      {"an SVG for a PNG", PictureFormat::kPng, R"(<svg>\n</svg>\n)", false},
      {"a whole PDF", PictureFormat::kPdf, R"(%%PDF-1.5\n%%%%EOF\n)", true},
      {"a PDF cut short", PictureFormat::kPdf, R"(%%PDF-1.5\nstream)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fake(std::string("printf '") + c.written + "' > \"$4\"\nexit 0\n");
    const OpenFile svg(dir_.File("out"));
    const Status drawn = DrawPlot("a\n", svg.As(c.format));
    EXPECT_EQ(drawn.ok(), c.whole) << drawn.Message();
    if (!c.whole) {
      EXPECT_EQ(drawn.Message(), "gnuplot left the picture incomplete (is the disk full?)");
    }
  }
}

TEST_F(FakeGnuplotTest, AStopSignalEndsAHungGnuplotAtOnce) {
  Fake("echo $$ > \"$0.pid\"\nexec sleep 300\n");
  ASSERT_TRUE(CatchStopSignals());
  const OpenFile svg(dir_.File("out.svg"));
  std::thread stopper([this] {
    for (int tries = 0; tries < 6000 && ReadFile(bin_.File("gnuplot.pid")).empty(); ++tries) {
      usleep(10000);
    }
    kill(getpid(), SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  const Status drawn = DrawPlot("a\n", svg.As());
  EXPECT_FALSE(drawn.ok());
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(drawn.Message(), "gnuplot was stopped by a signal");
  EXPECT_EQ(CaughtStopSignal(), SIGTERM);
  ForgetStopSignals();
  const pid_t gnuplot = std::atoi(ReadFile(bin_.File("gnuplot.pid")).c_str());
  ASSERT_GT(gnuplot, 0);
  EXPECT_FALSE(IsRunning(gnuplot));
}

TEST(DrawPlotTest, MissingGnuplotIsAFailureThatSaysSo) {
  ScratchDirectory empty;
  const ScopedEnvironment path("PATH", empty.path());
  const OpenFile svg(empty.File("out.svg"));
  const Status drawn = DrawPlot("a\n", svg.As());
  EXPECT_FALSE(drawn.ok());
  EXPECT_EQ(drawn.Message(), "gnuplot not found in PATH");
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
// says why instead; with the population's empty, panel (d) draws the best
// program's size alone.
TEST_F(GnuplotTest, SummaryDrawsAWellFormedSvgWithTheSeriesItsDataHolds) {
  for (const bool measured : {true, false}) {
    SCOPED_TRACE(measured ? "generality and population measured" : "neither measured");
    const OpenFile svg(dir_.File("study.svg"));
    const Status drawn = DrawPlot(Summary(measured, measured), svg.As());
    ASSERT_TRUE(drawn.ok()) << drawn.Message();
    ExpectWellFormedSvg(svg.path());
    const std::string text = ReadFile(svg.path());
    for (const std::string& title : kScoreSeries) {
      EXPECT_TRUE(HasSeries(text, title)) << title;
    }
    for (const std::string& title : kGeneralitySeries) {
      EXPECT_EQ(HasSeries(text, title), measured) << title;
    }
    EXPECT_EQ(text.find("generality not measured") != std::string::npos, !measured);
    EXPECT_TRUE(HasSeries(text, "best program"));
    for (const std::string& title : kPopulationSeries) {
      EXPECT_EQ(HasSeries(text, title), measured) << title;
    }
  }
}

// The generality's titles name the lengths they are given, and none beyond
// when the trained lengths reach the longest.
TEST_F(GnuplotTest, TheGeneralitysTitlesNameTheLengthsGiven) {
  for (const auto& [trained, beyond, titles] :
       {std::make_tuple(
            LengthSpan{3, 11}, LengthSpan{12, 12},
            std::vector<std::string>{"P(general): sorts all of 3–11", "lengths 3–11 (trained)",
                                     "lengths 12–12 (beyond)"}),
        std::make_tuple(
            LengthSpan{7, 12}, LengthSpan{13, 12},
            std::vector<std::string>{"P(general): sorts all of 7–12", "lengths 7–12 (trained)",
                                     "no lengths beyond (beyond)"})}) {
    const OpenFile svg(dir_.File("study.svg"));
    const Status drawn = DrawPlot(Summary(true, true), trained, beyond, svg.As());
    ASSERT_TRUE(drawn.ok()) << drawn.Message();
    const std::string text = ReadFile(svg.path());
    for (const std::string& title : titles) {
      EXPECT_TRUE(HasSeries(text, title)) << title;
    }
    EXPECT_FALSE(HasSeries(text, "lengths 5–9 (trained)"));
  }
}

// The cairo terminals draw the SVG's size: in PNG's pixels, in PDF's points.
TEST_F(GnuplotTest, PngAndPdfAreDrawnAtTheSvgsSize) {
  const OpenFile png(dir_.File("study.png"));
  const OpenFile pdf(dir_.File("study.pdf"));
  const Status png_drawn = DrawPlot(Summary(true, true), png.As(PictureFormat::kPng));
  ASSERT_TRUE(png_drawn.ok()) << png_drawn.Message();
  const Status pdf_drawn = DrawPlot(Summary(true, true), pdf.As(PictureFormat::kPdf));
  ASSERT_TRUE(pdf_drawn.ok()) << pdf_drawn.Message();
  const std::string image = ReadFile(png.path());
  ASSERT_GT(image.size(), 24U);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The IHDR chunk's width and height, big-endian, 900 by 1320.
  EXPECT_EQ(image.substr(12, 12), std::string("IHDR\0\0\x03\x84\0\0\x05\x28", 12));
  const std::string document = ReadFile(pdf.path());
  EXPECT_EQ(document.rfind("%PDF-", 0), 0U);
  // cairo rounds 1320 / 72 inches down to whole points.
  EXPECT_TRUE(std::regex_search(document, std::regex("/MediaBox \\[ 0 0 900 13(19|20) \\]")));
}

TEST(PrintSizeTest, AreadsWidthByHeightInItsUnitAndRefusesTheRest) {
  for (const auto& [text, width, height] :
       {std::make_tuple("3.5x2.5in", 3.5, 2.5), std::make_tuple("9x6cm", 9 / 2.54, 6 / 2.54),
        std::make_tuple("90x60mm", 9 / 2.54, 6 / 2.54), std::make_tuple(".5x40in", 0.5, 40.0)}) {
    const std::optional<PrintSize> size = PrintSizeNamed(text);
    ASSERT_TRUE(size.has_value()) << text;
    EXPECT_DOUBLE_EQ(size->width, width) << text;
    EXPECT_DOUBLE_EQ(size->height, height) << text;
  }
  for (const char* text :
       {"3.5x2.5", "3.5x2.5ft", "3.5in", "x2.5in", "3.5x in", "-3.5x2.5in", "1e1x2in",
        "3.5x2.5x1in", "3..5x2in", "0.4x2in", "41x2in", "3,5x2,5cm", "3.5X2.5in", "in"}) {
    EXPECT_FALSE(PrintSizeNamed(text).has_value()) << text;
  }
}

// Every format has the asked size: an SVG of that many inches whose user
// unit is the point, a PNG of 300 pixels per inch, a PDF page in points.
TEST_F(GnuplotTest, APrintSizeGivesEachFormatThatSize) {
  const PictureLook look{PrintSize{3.5, 2.5}, 7};
  const OpenFile svg(dir_.File("print.svg"));
  const OpenFile png(dir_.File("print.png"));
  const OpenFile pdf(dir_.File("print.pdf"));
  for (const OpenFile* file : {&svg, &png, &pdf}) {
    const PictureFormat format = file == &svg   ? PictureFormat::kSvg
                                 : file == &png ? PictureFormat::kPng
                                                : PictureFormat::kPdf;
    const Status drawn = DrawPlot(Summary(true, true), file->As(format, look));
    ASSERT_TRUE(drawn.ok()) << drawn.Message();
  }
  ExpectWellFormedSvg(svg.path());
  const std::string drawing = ReadFile(svg.path());
  EXPECT_TRUE(std::regex_search(
      drawing, std::regex("<svg width=\"3.5in\" height=\"2.5in\"\\s+viewBox=\"0 0 252 180\"")))
      << drawing.substr(0, 200);
  // The text at the asked size, the headings a point larger.
  EXPECT_NE(drawing.find("font-size=\"7.00\""), std::string::npos);
  EXPECT_NE(drawing.find("font-size=\"8.00\""), std::string::npos);
  EXPECT_EQ(drawing.find("font-size=\"11.00\""), std::string::npos);
  const std::string image = ReadFile(png.path());
  ASSERT_GT(image.size(), 24U);
  // 1050 by 750 pixels.
  EXPECT_EQ(image.substr(12, 12), std::string("IHDR\0\0\x04\x1a\0\0\x02\xee", 12));
  EXPECT_NE(ReadFile(pdf.path()).find("/MediaBox [ 0 0 252 180 ]"), std::string::npos);
}

TEST_F(GnuplotTest, AMetricPrintSizeIsDrawnInPoints) {
  const OpenFile pdf(dir_.File("print.pdf"));
  const Status drawn =
      DrawPlot(Summary(true, true), pdf.As(PictureFormat::kPdf, {PrintSizeNamed("9x6cm"), 11}));
  ASSERT_TRUE(drawn.ok()) << drawn.Message();
  // 9 cm by 6 cm are 255.1 by 170.1 points, which cairo writes whole.
  EXPECT_NE(ReadFile(pdf.path()).find("/MediaBox [ 0 0 255 170 ]"), std::string::npos);
}

// An experiment's plot data of three setups over generations 0 to `last`,
// each generation's row after its generation made by `row`.
std::string ThreeSetups(int last, const std::function<std::string(int setup, int g)>& row) {
  std::string data;
  for (int setup = 0; setup < 3; ++setup) {
    data +=
        (setup == 0 ? "" : "\n\n") +
        std::string(
            "generation,passes,p_solved,p_low,p_high,best_q1,best_median,best_q3,size_median\n");
    for (int g = 0; g <= last; ++g) {
      data += std::to_string(g) + "," + row(setup, g) + "\n";
    }
  }
  return data;
}

// Three setups whose figures are all alike, the worst case of lines that
// coincide: passes from 10^5 to 10^7, on a logarithmic axis.
std::string CoincidingSetups() {
  return ThreeSetups(20, [](int, int g) {
    const double passes = 100000 * std::pow(100.0, g / 20.0);
    return std::to_string(static_cast<long long>(passes)) + "," + FormatFraction(g / 20.0) +
           ",0,1,0," + std::to_string(20 - g) + ",30,9";
  });
}

// The `<g id="gnuplot_plot_...">` groups of an SVG of gnuplot's, in order.
std::vector<std::string> PlotGroups(const std::string& svg) {
  std::vector<std::string> groups;
  for (std::size_t at = svg.find("<g id=\"gnuplot_plot_"); at != std::string::npos;) {
    const std::size_t next = svg.find("<g id=\"gnuplot_plot_", at + 1);
    groups.push_back(svg.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return groups;
}

// Each setup's line is wider than the next one's and has a dash pattern of
// its own, and its markers lie where no other setup's do, so that every
// setup shows though all coincide; the passes are labelled as powers of ten.
TEST_F(GnuplotTest, CoincidingSetupsEachStayVisibleOnALogAxisOfPowersOfTen) {
  const OpenFile svg(dir_.File("experiment.svg"));
  const Status drawn =
      DrawExperimentPlot(CoincidingSetups(), {"control", "alike", "same"}, true, svg.As());
  ASSERT_TRUE(drawn.ok()) << drawn.Message();
  ExpectWellFormedSvg(svg.path());
  const std::string drawing = ReadFile(svg.path());
  for (const char* label : {"2·10⁵", "5·10⁵", "10⁶", "2·10⁶", "5·10⁶"}) {
    EXPECT_NE(drawing.find(std::string(">") + label + "</tspan>"), std::string::npos) << label;
  }
  EXPECT_EQ(drawing.find(">1000000</tspan>"), std::string::npos);
  // Panel (a): three intervals, then three lines, then three setups' markers.
  const std::vector<std::string> groups = PlotGroups(drawing);
  ASSERT_GE(groups.size(), 9U);
  std::vector<double> widths;
  std::set<std::string> dashes;
  std::set<std::string> markers;
  std::set<std::string> marked;
  std::size_t marks = 0;
  const std::regex width("stroke-width=\"([0-9.]+)\"");
  const std::regex dash("stroke-dasharray='([^']*)'");
  const std::regex mark("href='#(gpPt[0-9]+)' transform='translate\\(([0-9.]+),");
  for (std::size_t i = 3; i < 6; ++i) {
    std::smatch found;
    ASSERT_TRUE(std::regex_search(groups[i], found, width)) << groups[i];
    widths.push_back(std::stod(found[1]));
    dashes.insert(std::regex_search(groups[i], found, dash) ? found[1].str() : "solid");
  }
  for (std::size_t i = 6; i < 9; ++i) {
    std::set<std::string> kinds;
    for (auto it = std::sregex_iterator(groups[i].begin(), groups[i].end(), mark);
         it != std::sregex_iterator(); ++it, ++marks) {
      kinds.insert((*it)[1]);
      marked.insert((*it)[2]);
    }
    EXPECT_EQ(kinds.size(), 1U) << groups[i];
    markers.insert(kinds.begin(), kinds.end());
  }
  EXPECT_GT(widths[0], widths[1]);
  EXPECT_GT(widths[1], widths[2]);
  EXPECT_EQ(dashes.size(), 3U);
  EXPECT_EQ(markers.size(), 3U);
  EXPECT_EQ(marks, 21U);  // every generation marked once, by one setup or another
  EXPECT_EQ(marked.size(), marks);
  // A key entry for each setup in each of the three panels.
  for (const char* name : {"control", "alike", "same"}) {
    EXPECT_GE(Count(drawing, std::string("<title>") + name + "</title>"), 3) << name;
  }
}

TEST_F(GnuplotTest, FailureReportsGnuplotsStatusAndMessage) {
  const OpenFile svg(dir_.File("study.svg"));
  const Status drawn = DrawPlot("no,such,columns\n1,2,3\n", svg.As());
  EXPECT_FALSE(drawn.ok());
  EXPECT_EQ(drawn.Message().rfind("gnuplot exited with status ", 0), 0U) << drawn.Message();
}

// Two plausible setups: A of population 600 over 21 generations, B of 300
// over 41, whose success rates rise with the programs evaluated.
ComparedStudy PlausibleStudy(int population, int generations) {
  ComparedStudy study;
  study.runs = 100;
  study.settings = SettingsOf(population, generations, 1000);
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
  const OpenFile picture(dir_.File("comparison.svg"));
  const Status drawn =
      DrawComparisonPlot(ComparisonPlotData(PlausibleStudy(600, 20)),
                         ComparisonPlotData(PlausibleStudy(300, 40)), picture.As());
  ASSERT_TRUE(drawn.ok()) << drawn.Message();
  ExpectWellFormedSvg(picture.path());
  const std::string svg = ReadFile(picture.path());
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

// The default font by the look: the screen's 11 pt; at a print size 8 pt
// down to 3⅓ in tall (30 lines of 8 pt are 240 pt), and below that the
// whole points that fit 30 lines, down to 6 pt; a font asked for always.
TEST(PictureLookTest, APrintSizeDrawsInThePrintFontForItsHeightUnlessAFontIsAsked) {
  const struct {
    PictureLook look;
    int points;
  } cases[] = {
      {{std::nullopt, std::nullopt}, 11},               // the screen's
      {{std::nullopt, 7}, 7},                           // asked
      {{PrintSize{3.5, 7}, std::nullopt}, 8},           // tall
      {{PrintSize{3.5, 240 / 72.0}, std::nullopt}, 8},  // just tall enough
      {{PrintSize{3.5, 3}, std::nullopt}, 7},           // 216 pt: 30 lines of 7.2 pt
      {{PrintSize{3.5, 2.5}, std::nullopt}, 6},         // 180 pt: 30 lines of 6 pt
      {{PrintSizeNamed("9x6cm"), std::nullopt}, 6},     // 170 pt
      {{PrintSize{3.5, 1}, std::nullopt}, 6},           // no smaller than 6 pt
      {{PrintSize{3.5, 2.5}, 11}, 11},                  // asked
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FontPoints(c.look), c.points) << (c.look.size ? c.look.size->height : 0)
                                            << " in, asked " << c.look.font_points.value_or(0);
  }
}

// One text that gnuplot drew in an SVG: where its anchor is, how it is
// anchored, its size and its words.
struct DrawnText {
  double x;
  double y;
  bool rotated;
  std::string anchor;
  double points;
  std::string text;
};

// The texts of an SVG of gnuplot's that show anything.
std::vector<DrawnText> TextsOf(const std::string& svg) {
  std::vector<DrawnText> texts;
  const std::regex text(
      R"re(<g transform="translate\(([0-9.-]+),([0-9.-]+)\)( rotate\([0-9]+\))?" stroke="none" fill="[^"]*" font-family="[^"]*" font-size="([0-9.]+)"\s+text-anchor="(start|middle|end)">\s*<text>(.*?)</text>)re");
  const std::regex tag("<[^>]*>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
       ++it) {
    const std::smatch& found = *it;
    const std::string words = std::regex_replace(found[6].str(), tag, "");
    if (!words.empty()) {
      texts.push_back({std::stod(found[1]), std::stod(found[2]), found[3].matched, found[5],
                       std::stod(found[4]), words});
    }
  }
  return texts;
}

// The characters of `text`, UTF-8 sequences counted once.
double Characters(const std::string& text) {
  return static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// How far a text reaches left and right of its anchor at the least: its
// glyphs are half an em wide on average or wider in the sans-serif font.
std::pair<double, double> Reach(const DrawnText& text) {
  const double width = Characters(text.text) * text.points * 0.5;
  if (text.anchor == "start") {
    return {text.x, text.x + width};
  }
  if (text.anchor == "end") {
    return {text.x - width, text.x};
  }
  return {text.x - width / 2, text.x + width / 2};
}

struct Box {
  double left;
  double top;
  double right;
  double bottom;
};

// The plot boxes of an SVG of gnuplot's: its closed black rectangles.
std::vector<Box> BoxesOf(const std::string& svg) {
  std::vector<Box> boxes;
  const std::regex border(
      R"(<path stroke='black'\s+d='M([0-9.]+),([0-9.]+) L[0-9.]+,([0-9.]+) L([0-9.]+),[0-9.]+ L[0-9.]+,[0-9.]+ L[0-9.]+,[0-9.]+ Z)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), border); it != std::sregex_iterator();
       ++it) {
    boxes.push_back(
        {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[4]), std::stod((*it)[3])});
  }
  return boxes;
}

// The titles of an SVG's series, which their key entries show.
std::set<std::string> SeriesTitles(const std::string& svg) {
  std::set<std::string> titles;
  const std::regex title(R"(<g id="gnuplot_plot_[^"]*" ><title>([^<]*)</title>)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), title); it != std::sregex_iterator();
       ++it) {
    titles.insert((*it)[1]);
  }
  return titles;
}

// An experiment of three setups over 10 generations whose passes run from
// 100,000 to 1,100,000, on a linear axis.
std::string LinearSetups() {
  return ThreeSetups(10, [](int setup, int g) {
    return std::to_string(100000 * (g + 1)) + "," + FormatFraction(g / (10.0 + setup)) + ",0,1,0," +
           std::to_string(40 - 4 * g) + ",45," + std::to_string(9 + setup + g);
  });
}

// At the sizes of a column and of a small figure, with the print font,
// every text lies inside the picture, no two texts of a line run into each
// other, and every key entry lies outside every panel, so covers no data.
TEST_F(GnuplotTest, AtAPrintSizeTextsStayInThePictureApartAndKeysOutsideThePanels) {
  for (const char* size : {"3.5x2.5in", "3.5x7in", "9x6cm"}) {
    for (const char* kind : {"study", "experiment", "comparison"}) {
      SCOPED_TRACE(std::string(size) + ", " + kind);
      const PictureLook look{PrintSizeNamed(size), std::nullopt};
      const OpenFile svg(dir_.File("print.svg"));
      const Picture picture = svg.As(PictureFormat::kSvg, look);
      const std::string what = kind;
      const Status drawn =
          what == "study" ? DrawPlot(Summary(true, true), picture)
          : what == "experiment"
              ? DrawExperimentPlot(LinearSetups(), {"control", "lexicase", "mut30"}, false, picture)
              : DrawComparisonPlot(ComparisonPlotData(PlausibleStudy(600, 20)),
                                   ComparisonPlotData(PlausibleStudy(300, 40)), picture);
      ASSERT_TRUE(drawn.ok()) << drawn.Message();
      const std::string drawing = ReadFile(svg.path());
      const double width = look.size->width * 72;
      const double height = look.size->height * 72;
      const std::vector<DrawnText> texts = TextsOf(drawing);
      const std::vector<Box> boxes = BoxesOf(drawing);
      const std::set<std::string> series = SeriesTitles(drawing);
      ASSERT_GT(texts.size(), 20U);
      ASSERT_GE(boxes.size(), what == "study" ? 4U : what == "experiment" ? 3U : 2U);
      int keys = 0;
      for (const DrawnText& text : texts) {
        // The text in the print font, the heading a point larger.
        EXPECT_TRUE(text.points == FontPoints(look) ||
                    text.points == FontPoints(look) + kPrintHeadingPoints)
            << text.text << " at " << text.points;
        if (text.rotated) {
          continue;
        }
        const auto [left, right] = Reach(text);
        EXPECT_GE(left, 0) << text.text;
        EXPECT_LE(right, width) << text.text;
        EXPECT_GT(text.y, 0) << text.text;
        EXPECT_LT(text.y, height) << text.text;
        if (series.count(text.text) > 0) {
          ++keys;
          for (const Box& box : boxes) {
            const bool inside =
                text.x > box.left && text.x < box.right && text.y > box.top && text.y < box.bottom;
            EXPECT_FALSE(inside) << "key entry " << text.text << " in a panel";
          }
        }
      }
      EXPECT_GE(keys, 2);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
          if (texts[i].rotated || texts[j].rotated ||
              std::abs(texts[i].y - texts[j].y) >= texts[i].points) {
            continue;
          }
          const auto [left_i, right_i] = Reach(texts[i]);
          const auto [left_j, right_j] = Reach(texts[j]);
          EXPECT_TRUE(right_i <= left_j || right_j <= left_i)
              << "'" << texts[i].text << "' runs into '" << texts[j].text << "'";
        }
      }
    }
  }
}

// A comparison's two panels at the size of a small figure: one above the
// other would leave each box a sliver under its title, tics and key, so
// they stand side by side, each box at least half as tall as it is wide.
TEST_F(GnuplotTest, AComparisonAtASmallPrintSizeStandsItsPanelsSideBySide) {
  for (const char* size : {"3.5x2.5in", "9x6cm"}) {
    SCOPED_TRACE(size);
    const OpenFile svg(dir_.File("print.svg"));
    ASSERT_TRUE(DrawComparisonPlot(ComparisonPlotData(PlausibleStudy(600, 20)),
                                   ComparisonPlotData(PlausibleStudy(300, 40)),
                                   svg.As(PictureFormat::kSvg, {PrintSizeNamed(size), {}}))
                    .ok());
    // Each panel's border may be drawn more than once.
    std::vector<Box> boxes = BoxesOf(ReadFile(svg.path()));
    ASSERT_GE(boxes.size(), 2U);
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& a, const Box& b) { return a.left < b.left; });
    EXPECT_NEAR(boxes.front().top, boxes.back().top, 0.5);
    EXPECT_LE(boxes.front().right, boxes.back().left);
    for (const Box& box : boxes) {
      EXPECT_GE(box.bottom - box.top, (box.right - box.left) / 2);
    }
  }
}

// The SVG of an experiment of three setups whose plot data is `data`,
// drawn at the print size `size` in the print font; empty if it failed.
std::string PrintedExperiment(const std::string& data, bool logscale, const char* size) {
  ScratchDirectory dir;
  const OpenFile svg(dir.File("print.svg"));
  const Status drawn = DrawExperimentPlot(data, {"control", "lexicase", "mut30"}, logscale,
                                          svg.As(PictureFormat::kSvg, {PrintSizeNamed(size), {}}));
  EXPECT_TRUE(drawn.ok()) << drawn.Message();
  return drawn.ok() ? ReadFile(svg.path()) : "";
}

// A linear axis of passes up to 1.1 million is labelled 0.2M, 0.4M ... at
// a print size, and the screen's picture keeps its own labels.
TEST_F(GnuplotTest, ALinearAxisOfLargeNumbersIsLabelledShortAtAPrintSize) {
  const std::string drawing = PrintedExperiment(LinearSetups(), false, "3.5x7in");
  int short_labels = 0;
  for (const DrawnText& text : TextsOf(drawing)) {
    EXPECT_FALSE(std::regex_match(text.text, std::regex("[0-9]{5,}"))) << text.text;
    short_labels += std::regex_match(text.text, std::regex("[0-9.]+M")) ? 1 : 0;
  }
  EXPECT_GE(short_labels, 3);
  const OpenFile screen(dir_.File("screen.svg"));
  ASSERT_TRUE(
      DrawExperimentPlot(LinearSetups(), {"control", "lexicase", "mut30"}, false, screen.As())
          .ok());
  EXPECT_NE(ReadFile(screen.path()).find(">200000</tspan>"), std::string::npos);
}

// Passes from 10⁵ to 10⁷ in a panel half a column wide have room for the
// powers of ten but not for the 2 and 5 times each between them.
TEST_F(GnuplotTest, ALogAxisTooNarrowForItsMultiplesIsLabelledAtThePowersOfTenAlone) {
  const std::string drawing = PrintedExperiment(CoincidingSetups(), true, "3.5x2.5in");
  EXPECT_NE(drawing.find(">10⁶</tspan>"), std::string::npos);
  for (const char* label : {"2·10⁵", "5·10⁵", "2·10⁶", "5·10⁶"}) {
    EXPECT_EQ(drawing.find(std::string(">") + label + "</tspan>"), std::string::npos) << label;
  }
}

// The passes start at 10⁵ exactly, a labelled value: the axis ends there,
// and its label stands at that end rather than being lost to the rounding
// of an axis fitted to its data on a logarithmic scale.
TEST_F(GnuplotTest, ALogAxisIsLabelledAtItsLowEnd) {
  const OpenFile svg(dir_.File("experiment.svg"));
  ASSERT_TRUE(
      DrawExperimentPlot(CoincidingSetups(), {"control", "alike", "same"}, true, svg.As()).ok());
  EXPECT_NE(ReadFile(svg.path()).find(">10⁵</tspan>"), std::string::npos);
}

}  // namespace
}  // namespace study
