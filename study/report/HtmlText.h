#ifndef QUORVANE_STUDY_REPORT_HTMLTEXT_H_
#define QUORVANE_STUDY_REPORT_HTMLTEXT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace study {

// The small pieces an HTML page is made of: text made safe for it, and
// tables of text cells. Everything that reaches a page from outside (names,
// seeds, paths, cells) goes through EscapeHtml, here or in the caller.

// `text` as HTML text or a quoted attribute value: & < > " ' as character
// references; a control character other than tab, newline and carriage
// return, and a bidirectional override or isolate, shown escaped as
// VisibleText shows it ("\x1b", "\u202e"), so that a file name cannot
// reorder what the page shows around it; and a byte outside a well-formed
// UTF-8 sequence as U+FFFD, so any file name shows as text.
std::string EscapeHtml(std::string_view text);

// Whether `cell` is a number as the study prints one: an optional minus
// sign, digits, optionally a point followed by digits, and optionally an
// exponent (a small p-value, "3.80047e-50").
bool IsNumberCell(std::string_view cell);

// An element's attributes as name and value, in order; the values are
// text, escaped when written.
using Attributes = std::vector<std::pair<std::string_view, std::string>>;

// <name a="v" ...>
std::string StartTag(std::string_view name, const Attributes& attributes);
// <name a="v" .../>: an element without content.
std::string EmptyElement(std::string_view name, const Attributes& attributes);
// <name a="v" ...> then `html`, which is markup and written as it is, then
// </name>.
std::string Element(std::string_view name, const Attributes& attributes, std::string_view html);

// A coordinate or length for SVG: the shortest "%g" form.
std::string SvgNumber(double value);
// A line of SVG text at (x, y), anchored at its "start", "middle" or "end"
// there; the text is escaped.
std::string SvgText(double x, double y, std::string_view anchor, std::string_view text);
// A drawing of `width` by `height` user units, as many pixels, of class
// `svg_class`, holding `html`, which is markup and written as it is.
std::string SvgDrawing(std::string_view svg_class, double width, double height,
                       std::string_view html);

// Cells under their column names, all as text, and the columns left out of
// them because every row holds one value there, with that value.
struct TextTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;                  // each as long as `columns`
  std::vector<std::pair<std::string, std::string>> same = {};  // name, value
};

// `table` as an HTML table: a caption, a header row of <th scope="col">
// cells, one row per row. A column whose non-empty cells are all numbers is
// numeric: its cells and its header carry class "num", which the page's
// style aligns to the right. The columns `same` holds are said once, in a
// paragraph of class "same" ahead of the table: "Every row below has 1 in
// general_2 and general_3; 100 in runs.". Every text is escaped.
std::string HtmlTable(const TextTable& table, std::string_view caption);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_HTMLTEXT_H_
