/*
 * Builds HTML and SVG markup as strings, with no state kept between calls. Plain text and
 * attribute values pass through EscapeHtml, while tag names, attribute names and any argument
 * called html are written unchanged, so markup handed to Element or SvgDrawing must already be
 * escaped. OpenTag is the common start of every tag. HtmlTable reads the whole table once to
 * classify its columns, then writes the optional paragraph, the header and the body in that order.
 */
#include "report/HtmlText.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "record/VisibleText.h"

namespace study {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// A null result means the character has no reference, and EscapeHtml then goes on to its byte
// checks.
const char* Reference(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}

// Every column starts as numeric and one non-empty cell that is not a number clears it for good. A
// column with no rows or only empty cells therefore stays numeric.
std::vector<bool> NumericColumns(const TextTable& table) {
  std::vector<bool> numeric(table.columns.size(), true);
  for (const std::vector<std::string>& row : table.rows) {
    for (std::size_t i = 0; i < row.size() && i < numeric.size(); ++i) {
      numeric[i] = numeric[i] && (row[i].empty() || IsNumberCell(row[i]));
    }
  }
  return numeric;
}

// The attributes are taken by value so the class can be appended to a copy. A caller must not pass
// its own "class", or a numeric cell would carry the attribute twice.
std::string Cell(std::string_view tag, const std::string& html, bool numeric,
                 Attributes attributes) {
  if (numeric) {
    attributes.emplace_back("class", "num");
  }
  return Element(tag, attributes, html);
}

// A column's name as a heading, with a chance to break after each
// underscore.
std::string HeadingHtml(const std::string& name) {
  std::string html;
  // Escaping has to come before the breaks are inserted, or the <wbr/> itself would be escaped.
  // "best_score" becomes "best_<wbr/>score".
  for (const char c : EscapeHtml(name)) {
    html += c == '_' ? "_<wbr/>" : std::string(1, c);
  }
  return html;
}

std::string OpenTag(std::string_view name, const Attributes& attributes) {
  std::string tag = "<" + std::string(name);
  for (const auto& [attribute, value] : attributes) {
    // Callers pass raw values; one escaped beforehand would turn "&" into "&amp;amp;".
    tag += " " + std::string(attribute) + "=\"" + EscapeHtml(value) + "\"";
  }
  return tag;
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail the
    // comparison below.
    const auto byte = static_cast<unsigned char>(c);
    if (const char* reference = Reference(c)) {
      escaped += reference;
      ++i;
    } else if (byte >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, i);
      // Only one byte is consumed here, so scanning resumes at the very next byte and each bad
      // byte gets its own replacement.
      if (length == 0) {
        escaped += kReplacement;
        ++i;
        continue;
      }
      const char32_t code = Utf8CodePoint(text, i, length);
      escaped += IsHiddenControl(code) ? EscapedCode(code) : std::string(text.substr(i, length));
      i += length;
    } else {
      // 0x7F is a control character although it lies above 0x20, so it needs its own test.
      const bool allowed = byte >= 0x20 ? byte != 0x7F : c == '\t' || c == '\n' || c == '\r';
      escaped += allowed ? std::string(1, c) : EscapedCode(byte);
      ++i;
    }
  }
  return escaped;
}

std::string StartTag(std::string_view name, const Attributes& attributes) {
  return OpenTag(name, attributes) + ">";
}

std::string EmptyElement(std::string_view name, const Attributes& attributes) {
  return OpenTag(name, attributes) + "/>";
}

std::string Element(std::string_view name, const Attributes& attributes, std::string_view html) {
  return StartTag(name, attributes) + std::string(html) + "</" + std::string(name) + ">";
}

std::string SvgNumber(double value) {
  char text[32];
  // "%g" keeps six significant digits, so 1234.5678 is written as 1234.57; the longest results fit
  // well within the buffer.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string SvgText(double x, double y, std::string_view anchor, std::string_view text) {
  return Element("text",
                 {{"x", SvgNumber(x)}, {"y", SvgNumber(y)}, {"text-anchor", std::string(anchor)}},
                 EscapeHtml(text)) +
         "\n";
}

std::string SvgDrawing(std::string_view svg_class, double width, double height,
                       std::string_view html) {
  return Element("svg",
                 {{"xmlns", "http://www.w3.org/2000/svg"},
                  {"class", std::string(svg_class)},
                  {"width", SvgNumber(width)},
                  {"height", SvgNumber(height)},
                  {"viewBox", "0 0 " + SvgNumber(width) + " " + SvgNumber(height)},
                  {"role", "img"}},
                 "\n" + std::string(html)) +
         "\n";
}

bool IsNumberCell(std::string_view cell) {
  std::size_t i = !cell.empty() && cell[0] == '-' ? 1 : 0;
  // Moves the shared index i past a run of digits and reports whether there was at least one. That
  // is why "-", ".5", "5." and "1e" are all rejected.
  const auto digits = [&cell, &i] {
    const std::size_t start = i;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') {
      ++i;
    }
    return i > start;
  };
  if (!digits()) {
    return false;
  }
  if (i < cell.size() && cell[i] == '.') {
    ++i;
    if (!digits()) {
      return false;
    }
  }
  if (i < cell.size() && cell[i] == 'e') {
    ++i;
    if (i < cell.size() && (cell[i] == '-' || cell[i] == '+')) {
      ++i;
    }
    if (!digits()) {
      return false;
    }
  }
  // Anything left over makes the cell text: "12ms" stops at index 2 of 4.
  return i == cell.size();
}

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
  }
  return text;
}

// The paragraph that says the table's constant columns once, their values
// in the order they first come, each with the columns that hold it.
std::string SameSentence(const TextTable& table) {
  // A vector searched linearly keeps the values in order of first appearance, which a sorted map
  // would lose.
  std::vector<std::pair<std::string, std::vector<std::string>>> by_value;
  for (const auto& column : table.same) {
    const std::string& value = column.second;
    const auto found = std::find_if(by_value.begin(), by_value.end(),
                                    [&value](const auto& entry) { return entry.first == value; });
    if (found == by_value.end()) {
      by_value.push_back({value, {column.first}});
    } else {
      found->second.push_back(column.first);
    }
  }
  std::string text;
  for (const auto& [value, names] : by_value) {
    text +=
        (text.empty() ? "" : "; ") + (value.empty() ? "nothing" : value) + " in " + Listed(names);
  }
  // The names and values are still raw here, so the finished sentence is escaped exactly once.
  return "<p class=\"same\">" + EscapeHtml("Every row below has " + text + ".") + "</p>\n";
}

}  // namespace

std::string HtmlTable(const TextTable& table, std::string_view caption) {
  // The header cells need the class too, so the columns are classified before anything is written.
  const std::vector<bool> numeric = NumericColumns(table);
  std::string html = (table.same.empty() ? "" : SameSentence(table)) + "<table>\n<caption>" +
                     EscapeHtml(caption) + "</caption>\n<thead><tr>";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    html += Cell("th", HeadingHtml(table.columns[i]), numeric[i], {{"scope", "col"}});
  }
  html += "</tr></thead>\n<tbody>\n";
  for (const std::vector<std::string>& row : table.rows) {
    html += "<tr>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      // A row longer than the header is still written in full; the bounds check keeps its extra
      // cells from reading past numeric.
      html += Cell("td", EscapeHtml(row[i]), i < numeric.size() && numeric[i], {});
    }
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

}  // namespace study
