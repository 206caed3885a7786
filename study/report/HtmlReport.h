#ifndef QUORVANE_STUDY_REPORT_HTMLREPORT_H_
#define QUORVANE_STUDY_REPORT_HTMLREPORT_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "TreeNode.h"
#include "record/Trace.h"
#include "report/GeneralityMap.h"
#include "report/HtmlText.h"

namespace study {

// A study's report as one self-contained HTML5 page: the style, the
// pictures, the data and the script all inline, so the file opens offline
// and fetches nothing. The page is made from plain, already computed
// inputs, so any command (a study, a merge) fills them in its own way.
//
// Without its script the page shows everything: the trace shows its first
// pass, and its controls stay hidden. The script only replays the trace's
// embedded steps; it never runs a program. It reads "#pass=N" on load and
// on every change of the fragment, and keeps the shown step on the element
// with id "trace-state" as data-pass, data-list (space-separated) and
// data-cursor. Once it has drawn its first step it records the time since
// the page began to load, in milliseconds, as data-first-draw-ms on <body>.
//
// The markup is also well-formed XML, so an XML checker can read the page.

// A program drawn with a caption: the best program, its simplified form.
// A tree of more than kMaxDrawnNodes nodes, which bloat can grow in long
// runs, is listed by its kinds instead, so it cannot swell the page. Every
// whole tree has an odd number of nodes, so the limit is odd: a tree of
// exactly the limit exists and is drawn.
constexpr std::size_t kMaxDrawnNodes = 999;
static_assert(kMaxDrawnNodes % 2 == 1, "a size a whole tree can have");
struct ReportProgram {
  std::string caption;
  std::vector<Nodes> kinds;  // a whole tree in pre-order
};

// A table with its caption.
struct ReportTable {
  std::string caption;
  TextTable table;
};

// A generality map with its caption: one study's medians per generation.
struct ReportMap {
  std::string caption;
  std::vector<GeneralityShares> medians;  // REQUIRES: not empty
};

// A section made elsewhere: a heading, a paragraph, a figure of SVG
// pictures side by side when it has one, and tables, shown at once or each
// folded under its caption until opened.
struct ReportSection {
  std::string title;
  std::string text;
  std::vector<ReportTable> tables;
  bool folded = false;
  std::string figure_caption = {};
  std::vector<std::string> figure_svgs = {};  // whole <svg> elements; none: no figure
};

struct ReportInputs {
  std::string title;  // the page's title and heading, as text
  // The header's facts as label and value, in order: settings, seeds, runs,
  // the date, the command.
  std::vector<std::pair<std::string, std::string>> header;
  std::string plot_svg;  // gnuplot's SVG file, whole
  std::string plot_caption;
  std::vector<ReportTable> tables;   // the terminal's tables, in order
  bool tables_first = false;         // the tables ahead of the plot, as an experiment shows them
  std::vector<std::string> closing;  // the lines after them
  std::vector<ReportMap> maps;       // side by side; none: generality not measured
  // Rows of programs, each row side by side: a best program and its
  // simplified form; one row per study.
  std::vector<std::vector<ReportProgram>> programs;
  std::string trace_caption;
  // REQUIRES: at least one step; the lists all of one length, their values
  // from 0 up, as a permutation's are.
  Trace trace;
  std::vector<ReportSection> early_sections;  // after the tables and the plot, in order
  std::vector<ReportSection> sections;        // after the trace, in order
};

std::string HtmlReport(const ReportInputs& inputs);

// The <svg> element of a picture file: everything before it (an XML
// declaration, a document type) dropped, so it can stand inside a page.
// Empty when there is no <svg element.
std::string InlineSvg(const std::string& svg_file);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_HTMLREPORT_H_
