/*
 * Condenses the runs of a study into one heat map of medians. Adding a run only raises counters,
 * one histogram per generation and list length; taking the medians walks those histograms and
 * divides by the length's number of test lists. The drawing half starts from finished medians: it
 * chooses which generations become columns, derives the cell width from their number, and places
 * the parts by shared layout constants. Runs count only if added before the medians are taken, and
 * at least one is needed.
 */
#include "report/GeneralityMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "report/HtmlText.h"
#include "report/Summary.h"

namespace study {

namespace {

// The value of rank `rank` (0 first) among the counts of `histogram`.
int OrderStatistic(const std::map<int, int>& histogram, int rank) {
  // The map iterates by ascending value, so the running sum tells how many ranks are covered so
  // far. With 2 runs at value 3 and 1 run at value 5, ranks 0 and 1 give 3 and rank 2 gives 5.
  int seen = 0;
  for (const auto& [value, runs] : histogram) {
    seen += runs;
    if (rank < seen) {
      return value;
    }
  }
  return histogram.rbegin()->first;
}

// Interpolates between the two ranks around the middle. Four runs put the middle at 1.5, halfway
// between ranks 1 and 2; five put it at exactly 2, where the higher rank has weight 0.
double Median(const std::map<int, int>& histogram, int runs, int total) {
  const double position = (runs - 1) * 0.5;
  const auto below = static_cast<int>(std::floor(position));
  const double low = static_cast<double>(OrderStatistic(histogram, below)) / total;
  // A single run has no rank 1 to blend with.
  if (below + 1 >= runs) {
    return low;
  }
  const double high = static_cast<double>(OrderStatistic(histogram, below + 1)) / total;
  return low + (position - below) * (high - low);
}

// A colour from dark blue through teal to light yellow for a share 0 to 1.
std::string Colour(double share) {
  struct Stop {
    double at;
    int r, g, b;
  };
  static const Stop kStops[] = {{0.0, 0x2b, 0x1a, 0x5e},
                                {0.25, 0x3b, 0x52, 0x8b},
                                {0.5, 0x21, 0x91, 0x8c},
                                {0.75, 0x5e, 0xc9, 0x62},
                                {1.0, 0xf4, 0xe6, 0x3d}};
  share = std::clamp(share, 0.0, 1.0);
  std::size_t i = 1;
  // Share 0.6 stops at i = 3, between 0.5 and 0.75, so t is 0.4 and the result is #39a77b. The
  // bound on i keeps the upper neighbour inside the table.
  while (i + 1 < std::size(kStops) && share > kStops[i].at) {
    ++i;
  }
  const Stop& a = kStops[i - 1];
  const Stop& b = kStops[i];
  const double t = (share - a.at) / (b.at - a.at);
  const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + t * (y - x))); };
  // Holds the hash, six hex digits and the terminator; the clamp keeps each channel to two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
  return text;
}

constexpr double kLeft = 64;
constexpr double kTop = 12;
constexpr double kRowHeight = 22;
constexpr double kMapWidth = 840;
constexpr double kMaxCellWidth = 40;
constexpr double kLegendWidth = 240;
constexpr int kLegendTicks = 4;

// The ticks at 0, 0.25, 0.5, 0.75 and 1 fall on the stops of Colour, so the straight blends of the
// gradient give the same scale as the cells. A tick count that skips one of those stops would make
// the legend differ from the map.
std::string Legend(double y, const std::string& gradient) {
  std::string stops;
  for (int i = 0; i <= kLegendTicks; ++i) {
    const double at = static_cast<double>(i) / kLegendTicks;
    stops += EmptyElement("stop", {{"offset", SvgNumber(at)}, {"stop-color", Colour(at)}});
  }
  std::string svg =
      Element(
          "defs", {},
          Element("linearGradient",
                  {{"id", gradient}, {"x1", "0"}, {"x2", "1"}, {"y1", "0"}, {"y2", "0"}}, stops)) +
      "\n" + SvgText(kLeft - 8, y + 12, "end", "share");
  svg += Element("rect",
                 {{"x", SvgNumber(kLeft)},
                  {"y", SvgNumber(y)},
                  {"width", SvgNumber(kLegendWidth)},
                  {"height", "14"},
                  {"fill", "url(#" + gradient + ")"}},
                 "<title>share of the test lists sorted, 0 to 1</title>") +
         "\n";
  for (int i = 0; i <= kLegendTicks; ++i) {
    const double at = static_cast<double>(i) / kLegendTicks;
    svg += SvgText(kLeft + kLegendWidth * at, y + 28, "middle", SvgNumber(at));
  }
  return svg;
}

std::string Cell(int generation, int length, double share, double x, double width) {
  const double y = kTop + kRowHeight * (length - kMinGeneralityLength);
  return Element("rect",
                 {{"x", SvgNumber(x)},
                  {"y", SvgNumber(y)},
                  {"width", SvgNumber(width)},
                  {"height", SvgNumber(kRowHeight)},
                  {"fill", Colour(share)}},
                 "<title>generation " + std::to_string(generation) + ", length " +
                     std::to_string(length) + ": " + FormatFraction(share) + "</title>") +
         "\n";
}

// The list lengths down the left of the map, one per row.
std::string LengthLabels() {
  std::string svg;
  for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
    svg += SvgText(kLeft - 8, kTop + kRowHeight * (length - kMinGeneralityLength + 0.7), "end",
                   std::to_string(length));
  }
  return svg;
}

// One column of cells per drawn generation, each `cell` wide, with the
// generation labels under them at least 24 units apart, and the last one
// always.
std::string MapColumns(const std::vector<GeneralityShares>& medians,
                       const std::vector<int>& columns, double cell, double map_height) {
  std::string svg;
  // Cells wider than 24 units make the quotient 0; the lower bound of 1 keeps the remainder below
  // defined.
  const auto label_every = std::max<std::size_t>(1, static_cast<std::size_t>(24 / cell));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int g = columns[c];
    const double x = kLeft + cell * static_cast<double>(c);
    for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
      svg +=
          Cell(g, length, medians[static_cast<std::size_t>(g)][GeneralityIndex(length)], x, cell);
    }
    if (c % label_every == 0 || c + 1 == columns.size()) {
      svg += SvgText(x + cell / 2, kTop + map_height + 16, "middle", std::to_string(g));
    }
  }
  return svg;
}

// "generation" under the map and "list length", turned, beside it.
std::string AxisTitles(double map_width, double map_height) {
  const double middle = kTop + map_height / 2;
  return SvgText(kLeft + map_width / 2, kTop + map_height + 34, "middle", "generation") +
         Element("text",
                 {{"x", "14"},
                  {"y", SvgNumber(middle)},
                  {"text-anchor", "middle"},
                  {"transform", "rotate(-90 14 " + SvgNumber(middle) + ")"}},
                 "list length") +
         "\n";
}

}  // namespace

GeneralityMedians::GeneralityMedians(const StudySettings& settings)
    : totals_(GeneralityTotals(settings.generality)),
      counts_(static_cast<std::size_t>(settings.generations) + 1) {}

void GeneralityMedians::Add(const RunRecord& run) {
  for (std::size_t g = 0; g < counts_.size(); ++g) {
    for (std::size_t l = 0; l < totals_.size(); ++l) {
      // A count seen for the first time starts at 0, so each histogram holds only counts that
      // occurred and its entries add up to runs_. Median relies on that sum when it looks up
      // ranks.
      ++counts_[g][l][run.generations[g].sorted[l]];
    }
  }
  ++runs_;
}

std::vector<GeneralityShares> GeneralityMedians::Medians() const {
  std::vector<GeneralityShares> medians(counts_.size());
  for (std::size_t g = 0; g < counts_.size(); ++g) {
    for (std::size_t l = 0; l < totals_.size(); ++l) {
      medians[g][l] = Median(counts_[g][l], runs_, totals_[l]);
    }
  }
  return medians;
}

std::vector<int> MapGenerations(int count) {
  // Rounds up, so 100 generations keep step 1 and 102 get step 2: 0, 2, up to 100, and then 101
  // appended as the last. `count` must be at least 1, since back() needs an element.
  const int step = (count + kMaxMapColumns - 1) / kMaxMapColumns;
  std::vector<int> generations;
  for (int g = 0; g < count; g += step) {
    generations.push_back(g);
  }
  if (generations.back() != count - 1) {
    generations.push_back(count - 1);
  }
  return generations;
}

std::string GeneralityMapSvg(const std::vector<GeneralityShares>& medians,
                             const std::string& gradient) {
  const std::vector<int> columns = MapGenerations(static_cast<int>(medians.size()));
  // Up to 21 generations get the full 40 units each; beyond that they divide the 840 units, so 42
  // get 20 each.
  const double cell = std::min(kMaxCellWidth, kMapWidth / static_cast<double>(columns.size()));
  const double map_width = cell * static_cast<double>(columns.size());
  const double map_height = kRowHeight * kGeneralityLengths;
  const double width = kLeft + map_width + 8;
  // The 100 units below the map hold the generation labels, the axis title and the legend, whose
  // tick labels have their baseline at 76.
  const double height = kTop + map_height + 100;
  const std::string svg =
      "<title>Generality map: median share of the test lists sorted, per generation and list "
      "length</title>\n" +
      LengthLabels() + MapColumns(medians, columns, cell, map_height) +
      AxisTitles(map_width, map_height) + Legend(kTop + map_height + 48, gradient);
  return SvgDrawing("gmap", width, height, svg);
}

}  // namespace study
