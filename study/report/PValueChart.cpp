/*
 * Draws p-values by generation as an SVG string. PValueChartSvg first derives one Axes from all
 * the series, then passes it to Grid and, line by line, to SeriesSvg, so that the grid, the
 * threshold and the points share one scale. The parts are joined in painting order: the title, the
 * grid with its labels, then each series with its legend row, so the series lie over the grid.
 */
#include "report/PValueChart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "report/HtmlText.h"
#include "report/Table.h"

namespace study {

namespace {

// The margins leave a plot area of 560 - 52 - 124 = 384 by 280 - 28 - 40 = 212, which Axes maps
// onto.
constexpr double kWidth = 560;
constexpr double kHeight = 280;
constexpr double kLeft = 52;
constexpr double kRight = 124;  // the legend's
constexpr double kTop = 28;
constexpr double kBottom = 40;
constexpr double kThreshold = 0.05;

// The experiment plot's colours and dash patterns, in its order.
const char* const kColours[] = {"#1f6fb4", "#d9711c", "#2a9d4b", "#c0392b", "#7b4fa6",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
const char* const kDashes[] = {"", "8 4", "2 3", "8 3 2 3", "8 3 2 3 2 3"};

// The axis: generations across, log10 of p down from 0 to -decades.
struct Axes {
  int generations;  // the last generation
  int decades;

  double X(int generation) const {
    // At least 1 in the divisor, so a chart of generation 0 alone does not divide by zero.
    // Generation 10 of 20 lies at 52 + 384 * 10 / 20 = 244.
    return kLeft + (kWidth - kLeft - kRight) * generation / std::max(1, generations);
  }
  double Y(double p) const {
    // Raising p to the floor keeps log10 finite for a p of 0. With 4 decades, 0.01 lies at 28 +
    // 212 * 2 / 4 = 134 and 0 at the foot, 240.
    const double floor = std::pow(10.0, -decades);
    const double shown = std::log10(std::max(p, floor));
    return kTop + (kHeight - kTop - kBottom) * -shown / decades;
  }
};

Axes AxesOf(const std::vector<PValueSeries>& series) {
  // Two decades at least, so the 0.05 threshold is within the axis even when there are no series
  // or no small p-values.
  Axes axes{0, 2};
  for (const PValueSeries& line : series) {
    // The cast comes before the subtraction, so an empty series gives -1 and leaves the maximum
    // alone, where an unsigned size would wrap.
    axes.generations = std::max(axes.generations, static_cast<int>(line.p.size()) - 1);
    for (const std::optional<double>& p : line.p) {
      // A p of 0 has no finite logarithm and must not set the depth. Otherwise the exponent is
      // rounded up: 0.0004 gives 3.4, so 4 decades.
      if (p && *p > 0) {
        axes.decades = std::max(axes.decades, static_cast<int>(std::ceil(-std::log10(*p))));
      }
    }
  }
  return axes;
}

// "1", "0.1", "0.01", then "10⁻³" and on.
std::string DecadeLabel(int decade) {
  if (decade < 3) {
    return decade == 0 ? "1" : decade == 1 ? "0.1" : "0.01";
  }
  static const char* const kSuperscripts[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string digits;
  // Each superscript takes several bytes in UTF-8, so the digits are looked up as strings; 12
  // becomes "10⁻¹²".
  for (const char digit : std::to_string(decade)) {
    digits += kSuperscripts[digit - '0'];
  }
  return "10⁻" + digits;
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& style) {
  return EmptyElement("line", {{"x1", SvgNumber(x1)},
                               {"y1", SvgNumber(y1)},
                               {"x2", SvgNumber(x2)},
                               {"y2", SvgNumber(y2)},
                               {"class", style}}) +
         "\n";
}

std::string Grid(const Axes& axes) {
  std::string svg;
  // About eight generations labelled, and every decade, fewer when many.
  const int every_generation = std::max(1, (axes.generations + 7) / 8);
  for (int g = 0; g <= axes.generations; g += every_generation) {
    svg += SvgText(axes.X(g), kHeight - kBottom + 16, "middle", std::to_string(g));
  }
  const int every_decade = std::max(1, (axes.decades + 7) / 8);
  for (int d = 0; d <= axes.decades; d += every_decade) {
    const double y = axes.Y(std::pow(10.0, -d));
    svg += Line(kLeft, y, kWidth - kRight, y, "grid");
    svg += SvgText(kLeft - 6, y + 4, "end", DecadeLabel(d));
  }
  const double threshold = axes.Y(kThreshold);
  svg += Line(kLeft, threshold, kWidth - kRight, threshold, "threshold");
  svg += SvgText(kWidth - kRight - 4, threshold - 4, "end", "0.05");
  svg += SvgText((kLeft + kWidth - kRight) / 2, kHeight - 6, "middle", "generation");
  return svg;
}

// The series' line, broken where it has no test, and its points. The
// series are the setups after the control, so the i-th takes the plot's
// look of setup i + 1.
std::string SeriesSvg(const PValueSeries& line, std::size_t index, const Axes& axes) {
  // The looks repeat when the tables run out. As the 5 dashes divide the 10 colours evenly, series
  // 10 looks just like series 0.
  const std::string colour = kColours[(index + 1) % std::size(kColours)];
  const std::string dash = kDashes[(index + 1) % std::size(kDashes)];
  std::string points;
  std::string paths;
  std::string marks;
  // Goes one past the last generation so that the final stretch is written out too; the size is
  // tested first, so p is not read there. For 0.2, none, 0.1, 0.03 it writes a polyline of one
  // point and one of two.
  for (std::size_t g = 0; g <= line.p.size(); ++g) {
    if (g == line.p.size() || !line.p[g]) {
      if (!points.empty()) {
        paths += EmptyElement("polyline", {{"points", points},
                                           {"fill", "none"},
                                           {"stroke", colour},
                                           {"stroke-width", "2"},
                                           {"stroke-dasharray", dash}}) +
                 "\n";
      }
      points.clear();
      continue;
    }
    const double x = axes.X(static_cast<int>(g));
    const double y = axes.Y(*line.p[g]);
    points += (points.empty() ? "" : " ") + SvgNumber(x) + "," + SvgNumber(y);
    // Every tested generation gets a circle, so a lone point between gaps still shows where its
    // polyline has no length.
    marks += Element("circle",
                     {{"cx", SvgNumber(x)}, {"cy", SvgNumber(y)}, {"r", "3"}, {"fill", colour}},
                     "<title>" + EscapeHtml(line.name) + ", generation " + std::to_string(g) +
                         ": " + FormatProbability(*line.p[g]) + "</title>") +
             "\n";
  }
  // One legend row of 16 units per series, from the top of the plot area down: series 2 stands at
  // 28 + 32 = 60.
  const double key = kTop + 16 * static_cast<double>(index);
  const std::string legend = EmptyElement("line", {{"x1", SvgNumber(kWidth - kRight + 12)},
                                                   {"y1", SvgNumber(key)},
                                                   {"x2", SvgNumber(kWidth - kRight + 36)},
                                                   {"y2", SvgNumber(key)},
                                                   {"stroke", colour},
                                                   {"stroke-width", "2"},
                                                   {"stroke-dasharray", dash}}) +
                             "\n" + SvgText(kWidth - kRight + 42, key + 4, "start", line.name);
  return Element("g", {{"class", "series"}},
                 "<title>" + EscapeHtml(line.name) + "</title>\n" + paths + marks + legend) +
         "\n";
}

}  // namespace

std::string PValueChartSvg(const std::vector<PValueSeries>& series, const std::string& title) {
  const Axes axes = AxesOf(series);
  std::string body = "<title>" + EscapeHtml(title) + "</title>\n" +
                     SvgText((kLeft + kWidth - kRight) / 2, 16, "middle", title) + Grid(axes);
  for (std::size_t i = 0; i < series.size(); ++i) {
    body += SeriesSvg(series[i], i, axes);
  }
  return SvgDrawing("pchart", kWidth, kHeight, body);
}

}  // namespace study
