/*
 * Builds the report page by joining strings: each section function turns its part of ReportInputs
 * into markup, and HtmlReport sets them in order between the style and the script. Plain text
 * passes through EscapeHtml on its way in, while finished SVG is inserted as it is. The trace is
 * written several times over, as a picture of its first step, a table and JSON, so that it can be
 * read without the script and replayed with it. Drawing constants are shared by the bars and the
 * cursor mark and also written onto the picture as attributes.
 */
#include "report/HtmlReport.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "ReportScript.h"
#include "ReportStyle.h"
#include "report/ProgramDrawing.h"

namespace study {

namespace {

// The trace's bars: one slot per element, a bar's height grows with its
// value, the cursor a mark under its slot.
constexpr int kSlot = 40;
constexpr int kBarWidth = 30;
constexpr int kUnit = 14;
constexpr int kChartTop = 8;
// The room below the bars takes the values, with their baseline at 14, and the cursor's triangle,
// which reaches down to 32.
constexpr int kChartBottom = 40;

// How a trace ended, in the words the embedded data uses.
const char* EndName(TraceEnd end) {
  switch (end) {
    case TraceEnd::kSorted:
      return "sorted";
    case TraceEnd::kRepeated:
      return "repeated state";
    case TraceEnd::kPassLimit:
      // Leaving the switch for the final return, instead of using a default, lets a compiler warn
      // when an enumerator is added and not handled.
      break;
  }
  return "pass limit";
}

// The sentence's end: how the trace ended.
std::string EndSentence(const Trace& trace) {
  // This is the number of the last pass, not the number of steps. Reading it needs a trace with at
  // least one step.
  const int last = trace.steps.back().pass;
  switch (trace.end) {
    case TraceEnd::kSorted:
      return "The list is sorted after pass " + std::to_string(last) + ".";
    case TraceEnd::kRepeated:
      return "Pass " + std::to_string(last) + " leaves the state of pass " +
             std::to_string(trace.repeated_pass) + ", so nothing new can follow.";
    case TraceEnd::kPassLimit:
      break;
  }
  return "The list is not sorted after the " + std::to_string(last) + " passes that scoring runs.";
}

// The separator decides the use: a comma gives the inside of a JSON array, a space the data-list
// attribute and the table cell. An empty list gives an empty string.
std::string Join(const std::vector<int>& list, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < list.size(); ++i) {
    text += (i == 0 ? "" : separator) + std::to_string(list[i]);
  }
  return text;
}

// Style and script text as element content that an XML reader also takes.
std::string Wrapped(const char* open, std::string_view body, const char* close) {
  // The newline after `open` is needed: the script's opening ends in a // comment, which would
  // otherwise swallow the first line of the body.
  return std::string(open) + "\n" + std::string(body) + close;
}

std::string Header(const ReportInputs& inputs) {
  std::string html = "<header>\n<h1>" + EscapeHtml(inputs.title) + "</h1>\n<dl class=\"facts\">\n";
  for (const auto& [label, value] : inputs.header) {
    html += "<dt>" + EscapeHtml(label) + "</dt><dd><code>" + EscapeHtml(value) + "</code></dd>\n";
  }
  return html + "</dl>\n</header>\n";
}

// A figure's caption, which stands above it: under a tall or scrolled
// picture it would be out of view, and read as the next figure's title.
std::string Caption(const std::string& text) {
  return "<figcaption>" + EscapeHtml(text) + "</figcaption>\n";
}

// The plot arrives as a whole file, and an XML declaration or document type may not stand inside a
// page, so InlineSvg cuts them off first.
std::string PlotSection(const ReportInputs& inputs) {
  return "<section id=\"plot\">\n<h2>The plot</h2>\n<figure class=\"plot\">\n" +
         Caption(inputs.plot_caption) + InlineSvg(inputs.plot_svg) + "</figure>\n</section>\n";
}

std::string TablesSection(const ReportInputs& inputs) {
  std::string html = "<section id=\"tables\">\n<h2>The tables</h2>\n";
  for (const ReportTable& table : inputs.tables) {
    html += "<div class=\"wide\">\n" + HtmlTable(table.table, table.caption) + "</div>\n";
  }
  for (const std::string& line : inputs.closing) {
    html += "<p>" + EscapeHtml(line) + "</p>\n";
  }
  return html + "</section>\n";
}

// `index` tells the page's maps apart.
std::string MapFigure(const ReportMap& map, std::size_t index) {
  const std::size_t count = map.medians.size();
  // Asks the same function that picks the map's columns, so the numbers in the caption match the
  // picture. With 101 generations the step is 2 and the caption ends with "51 of 101".
  const std::size_t shown = MapGenerations(static_cast<int>(count)).size();
  return "<figure>\n" +
         Caption(map.caption + (shown < count
                                    ? " Not every generation is shown: " + std::to_string(shown) +
                                          " of " + std::to_string(count) + "."
                                    : std::string())) +
         "<div class=\"wide\">\n" +
         GeneralityMapSvg(map.medians, "gmap-scale-" + std::to_string(index)) +
         "</div>\n</figure>\n";
}

std::string MapSection(const ReportInputs& inputs) {
  std::string html = "<section id=\"generality\">\n<h2>The generality map</h2>\n";
  // This path returns early, so it has to close the section itself.
  if (inputs.maps.empty()) {
    return html + "<p>Generality was not measured.</p>\n</section>\n";
  }
  html +=
      "<p>Each cell: the median over runs of the share of that length's test lists that the "
      "generation's best program sorts. Hover over a cell for its exact value.</p>\n"
      "<div class=\"programs\">\n";
  // The position in the list becomes part of the gradient's id, gmap-scale-0, gmap-scale-1 and so
  // on, which keeps the ids apart when a page holds several maps.
  for (std::size_t i = 0; i < inputs.maps.size(); ++i) {
    html += MapFigure(inputs.maps[i], i);
  }
  return html + "</div>\n</section>\n";
}

// The buttons that zoom a drawing, which the script shows and works.
std::string ZoomButtons() {
  const auto button = [](const char* zoom, const char* label) {
    return Element("button", {{"type", "button"}, {"data-zoom", zoom}}, label);
  };
  // The attribute is written out as hidden="hidden" because XML allows no attribute without a
  // value.
  return Element("div", {{"class", "zoom"}, {"hidden", "hidden"}},
                 button("in", "Zoom in") + button("out", "Zoom out") + button("fit", "Fit")) +
         "\n";
}

// A drawing, in a box it opens fitted to, with its zoom; a tree too large
// to draw is written as its kinds in pre-order.
std::string Drawing(const ReportProgram& program) {
  if (program.kinds.size() <= kMaxDrawnNodes) {
    return ZoomButtons() + "<div class=\"drawing\">\n" +
           ProgramSvg(program.kinds, program.caption) + "</div>\n";
  }
  std::string kinds;
  for (const Nodes kind : program.kinds) {
    // The first kind gets no space before it, which the still empty string tells.
    kinds += (kinds.empty() ? "" : " ") + std::string(KindName(kind));
  }
  return "<p>" + std::to_string(program.kinds.size()) + " nodes are too many to draw; the kinds " +
         "in pre-order (a node's first subtree before its second):</p>\n<p class=\"kinds\"><code>" +
         kinds + "</code></p>\n";
}

std::string ProgramsSection(const ReportInputs& inputs) {
  std::string html = "<section id=\"programs\">\n<h2>The programs</h2>\n";
  for (const std::vector<ReportProgram>& row : inputs.programs) {
    html += "<div class=\"program-row\">\n";
    for (const ReportProgram& program : row) {
      html += "<figure>\n" + Caption(program.caption) + Drawing(program) + "</figure>\n";
    }
    html += "</div>\n";
  }
  return html + "</section>\n";
}

// One bar per element of the list, rising from `base`, with its value
// under it; the cursor's bar marked.
std::string ListBars(const TraceStep& step, int base) {
  std::string svg;
  for (std::size_t i = 0; i < step.list.size(); ++i) {
    // Slots start 4 units in and the bar is centred in its slot, so bars begin at 9, 49, 89 and so
    // on. CursorMark uses the same margin and the picture's width includes it on both sides;
    // change them together.
    const int x = static_cast<int>(i) * kSlot + 4 + (kSlot - kBarWidth) / 2;
    // One unit is added so that the value 0 still shows a bar: 0 is 14 high and 3 is 56.
    const int bar = (step.list[i] + 1) * kUnit;
    const bool here = static_cast<int>(i) == step.cursor;
    // SVG's y grows downwards, so a bar that rises from `base` starts at `base` less its height.
    svg += EmptyElement("rect", {{"class", here ? "bar here" : "bar"},
                                 {"x", std::to_string(x)},
                                 {"y", std::to_string(base - bar)},
                                 {"width", std::to_string(kBarWidth)},
                                 {"height", std::to_string(bar)}});
    svg += Element("text",
                   {{"class", "value"},
                    {"x", std::to_string(x + kBarWidth / 2)},
                    {"y", std::to_string(base + 14)},
                    {"text-anchor", "middle"}},
                   std::to_string(step.list[i])) +
           "\n";
  }
  return svg;
}

// The triangle under the cursor's element, which the script moves.
std::string CursorMark(const TraceStep& step, int base) {
  // The triangle is drawn for slot 0, with its tip at x = 24, and the group's translation carries
  // it to the cursor. For cursor 2 the shift is 80 and the tip lands at 104, the middle of that
  // slot's bar. Moving the mark therefore takes a new transform and no new points.
  const int mark = 4 + kSlot / 2;
  const std::string points = std::to_string(mark) + "," + std::to_string(base + 20) + " " +
                             std::to_string(mark - 7) + "," + std::to_string(base + 32) + " " +
                             std::to_string(mark + 7) + "," + std::to_string(base + 32);
  return Element("g",
                 {{"id", "trace-cursor"},
                  {"transform", "translate(" + std::to_string(step.cursor * kSlot) + " 0)"}},
                 Element("polygon", {{"points", points}}, "<title>the cursor</title>")) +
         "\n";
}

std::string Bars(const TraceStep& step) {
  // The height comes from the largest value of this one step, so later steps fit the same picture
  // because they hold the same values in another order. The list must not be empty, as the maximum
  // is dereferenced. Values 0 to 4 give a top of 5, a base of 78 and a picture 208 wide and 118
  // high.
  const int top = *std::max_element(step.list.begin(), step.list.end()) + 1;
  const int base = kChartTop + top * kUnit;
  const int width = static_cast<int>(step.list.size()) * kSlot + 8;
  const int height = base + kChartBottom;
  const std::string svg = "\n<title>The list, one bar per element, and the cursor</title>\n" +
                          ListBars(step, base) + CursorMark(step, base);
  // The three data attributes publish the baseline, the unit and the slot width, so that whatever
  // redraws the bars can read them here and need not repeat the constants.
  return Element("svg",
                 {{"xmlns", "http://www.w3.org/2000/svg"},
                  {"id", "trace-bars"},
                  {"class", "bars"},
                  {"width", std::to_string(width)},
                  {"height", std::to_string(height)},
                  {"viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height)},
                  {"data-base", std::to_string(base)},
                  {"data-unit", std::to_string(kUnit)},
                  {"data-slot", std::to_string(kSlot)},
                  {"role", "img"}},
                 svg) +
         "\n";
}

// The steps as JSON: {"end": why, "steps": [[pass, [list], cursor, inversions], ...]}.
std::string StepsData(const Trace& trace) {
  // Each step is an array read by position, so the order of its fields is part of the format. Pass
  // 0 with the list 2 0 1, the cursor at 1 and two inversions becomes [0,[2,0,1],1,2].
  std::string steps;
  for (std::size_t i = 0; i < trace.steps.size(); ++i) {
    const TraceStep& step = trace.steps[i];
    steps += (i == 0 ? "[" : ",\n[") + std::to_string(step.pass) + ",[" + Join(step.list, ",") +
             "]," + std::to_string(step.cursor) + "," + std::to_string(step.inversions) + "]";
  }
  // Nothing is escaped here: the text consists of numbers and the fixed words of EndName. Those
  // words must stay free of quotes, ampersands and angle brackets, because the JSON goes into the
  // script element as it is.
  return R"({"end":")" + std::string(EndName(trace.end)) + R"(","steps":[)" + steps + "]}";
}

TextTable StepsTable(const Trace& trace) {
  TextTable table{{"pass", "list", "cursor", "inversions"}, {}};
  for (const TraceStep& step : trace.steps) {
    // The cells follow the order of the headings above.
    table.rows.push_back({std::to_string(step.pass), Join(step.list, " "),
                          std::to_string(step.cursor), std::to_string(step.inversions)});
  }
  return table;
}

std::string StateText(const TraceStep& step, int last) {
  return "pass " + std::to_string(step.pass) + " of " + std::to_string(last) + ", cursor at " +
         std::to_string(step.cursor) + ", inversions " + std::to_string(step.inversions);
}

std::string Controls(const Trace& trace) {
  const auto button = [](const char* id, const char* label) {
    return Element("button", {{"type", "button"}, {"id", id}}, label);
  };
  // The slider counts steps by index from 0, not by pass number, and starts on the step that the
  // page already shows. An empty trace would make the size less 1 wrap around to a huge maximum.
  return Element("div", {{"id", "trace-controls"}, {"class", "controls"}, {"hidden", "hidden"}},
                 button("trace-back", "Back") + button("trace-play", "Play") +
                     button("trace-forward", "Forward") +
                     EmptyElement("input", {{"type", "range"},
                                            {"id", "trace-slider"},
                                            {"min", "0"},
                                            {"max", std::to_string(trace.steps.size() - 1)},
                                            {"value", "0"},
                                            {"aria-label", "pass"}})) +
         "\n";
}

std::string TraceSection(const ReportInputs& inputs) {
  const Trace& trace = inputs.trace;
  const TraceStep& first = trace.steps.front();
  const int last = trace.steps.back().pass;
  // The data attributes repeat the visible state in a form that can be read without parsing the
  // sentence. They describe the first step, the same one that Bars draws.
  const std::string state = Element("p",
                                    {{"id", "trace-state"},
                                     {"data-pass", std::to_string(first.pass)},
                                     {"data-list", Join(first.list, " ")},
                                     {"data-cursor", std::to_string(first.cursor)}},
                                    StateText(first, last)) +
                            "\n";
  // The caption is outside text and is escaped; the sentence after it is built from fixed words
  // and numbers and needs no escaping. The full table sits in a details element, which a browser
  // opens without any script.
  return "<section id=\"trace\">\n<h2>The trace</h2>\n<p>" + EscapeHtml(inputs.trace_caption) +
         " " + EndSentence(trace) + "</p>\n<figure>\n" + Bars(first) + state + Controls(trace) +
         "</figure>\n<details>\n<summary>Every pass</summary>\n<div class=\"wide\">\n" +
         HtmlTable(StepsTable(trace), "The state after each pass") + "</div>\n</details>\n" +
         Element("script", {{"type", "application/json"}, {"id", "trace-data"}}, StepsData(trace)) +
         "\n</section>\n";
}

std::string SectionHtml(const ReportSection& section) {
  std::string html = "<section>\n<h2>" + EscapeHtml(section.title) + "</h2>\n<p>" +
                     EscapeHtml(section.text) + "</p>\n";
  if (!section.figure_svgs.empty()) {
    html += "<figure class=\"charts\">\n" + Caption(section.figure_caption);
    for (const std::string& svg : section.figure_svgs) {
      // These pictures skip InlineSvg, so each must already be a bare <svg> element with nothing
      // before it.
      html += svg;
    }
    html += "</figure>\n";
  }
  for (const ReportTable& table : section.tables) {
    const std::string body =
        "<div class=\"wide\">\n" + HtmlTable(table.table, table.caption) + "</div>\n";
    // The table is the same either way. Folding only wraps it, and the caption then appears both
    // as the summary to click and with the table itself.
    html += section.folded ? "<details>\n<summary>" + EscapeHtml(table.caption) + "</summary>\n" +
                                 body + "</details>\n"
                           : body;
  }
  return html + "</section>\n";
}

std::string Sections(const std::vector<ReportSection>& sections) {
  std::string html;
  for (const ReportSection& section : sections) {
    html += SectionHtml(section);
  }
  return html;
}

}  // namespace

// Keeps everything from the first "<svg" to the end of the text, including whatever follows the
// closing tag.
std::string InlineSvg(const std::string& svg_file) {
  const std::size_t start = svg_file.find("<svg");
  return start == std::string::npos ? std::string() : svg_file.substr(start);
}

std::string HtmlReport(const ReportInputs& inputs) {
  // The script comes last in the body, so the elements before it have been parsed when it runs.
  // Empty elements are closed with a slash and the style and script are wrapped in CDATA, which
  // keeps the page readable as XML as well as HTML. Early sections stand before the map and the
  // other ones after the trace; tables_first swaps only the plot and the tables.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
         "<title>" +
         EscapeHtml(inputs.title) +
         "</title>\n"
         // An icon of its own, so a browser asks no server for one.
         "<link rel=\"icon\" href=\"data:,\"/>\n" +
         Wrapped("<style>/*<![CDATA[*/", kReportStyle, "/*]]>*/</style>\n") + "</head>\n<body>\n" +
         Header(inputs) + "<main>\n" +
         (inputs.tables_first ? TablesSection(inputs) + PlotSection(inputs)
                              : PlotSection(inputs) + TablesSection(inputs)) +
         Sections(inputs.early_sections) + MapSection(inputs) + ProgramsSection(inputs) +
         TraceSection(inputs) + Sections(inputs.sections) + "</main>\n" +
         Wrapped("<script>//<![CDATA[", kReportScript, "//]]></script>\n") + "</body>\n</html>\n";
}

}  // namespace study
