/*
 * Pins the report's HTML helpers with literal expectations: text escaping, the check for numeric
 * cells, and a whole table in which both effects show. The expected table is compared as one
 * string, so a changed entity, attribute or line break fails the test.
 */
#include "report/HtmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace study {
namespace {

TEST(HtmlTextTest, EscapesMarkupShowsControlsEscapedAndReplacesWhatCannotStandInAPage) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  // Each byte that is not part of valid UTF-8 becomes its own U+FFFD, so the cut-off E2 80 gives
  // two. Direction overrides and isolates are spelled out, while neighbours such as U+200F and
  // U+2065 pass unchanged. The explicit length 13 keeps the text after the embedded NUL.
  const Case cases[] = {
      {"plain name-1.csv", "plain name-1.csv"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b \"q\" 'p'", "a&amp;b &quot;q&quot; &#39;p&#39;"},
      {"&lt;", "&amp;lt;"},
      {"tab\tnew\nline\r", "tab\tnew\nline\r"},
      {std::string("nul\0bel\a del\x7f", 13), R"(nul\x00bel\x07 del\x7f)"},
      {"esc\x1b[2J", R"(esc\x1b[2J)"},
      {"c1 \xC2\x85 \xC2\x9B \xC2\x80", R"(c1 \u0085 \u009b \u0080)"},
      {"txt.\xE2\x80\xAEvsc.exe", R"(txt.\u202evsc.exe)"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2"
       "\x81\xA9",
       R"(\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069)"},
      {"mark \xE2\x80\x8F nbsp \xC2\xA0 \xE2\x81\xA5",
       "mark \xE2\x80\x8F nbsp \xC2\xA0 \xE2\x81\xA5"},
      {"gr\xC3\xBC\xC3\x9F \xE2\x80\x93 \xF0\x9F\x98\x80",
       "gr\xC3\xBC\xC3\x9F \xE2\x80\x93 \xF0\x9F\x98\x80"},
      {"lone \xC3 end", "lone \xEF\xBF\xBD end"},
      {"cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond \xF4\x90\x80\x80", "beyond \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF<", "\xEF\xBF\xBD&lt;"},
  };
  for (const Case& c : cases) {
    // PrintToString keeps control and malformed bytes readable in a failure message.
    EXPECT_EQ(EscapeHtml(c.text), c.escaped) << testing::PrintToString(c.text);
  }
}

TEST(HtmlTextTest, NumberCellsAreTheStudysPrintedNumbers) {
  for (const char* number :
       {"0", "17", "-3", "0.450000", "12600", "-0.5", "3.80047e-50", "1e+06", "2e5"}) {
    EXPECT_TRUE(IsNumberCell(number)) << number;
  }
  // A point needs digits on both sides, and an exponent needs a whole number after its optional
  // sign.
  for (const char* text : {"", "-", ".5", "5.", "1,000", " 1", "1 ", "IBR", "--1", "1.2.3", "1e",
                           "1e-", "e5", "1.e5", "1e5.0"}) {
    EXPECT_FALSE(IsNumberCell(text)) << text;
  }
}

TEST(HtmlTextTest, TableHasHeaderCellsAndRightAlignsNumericColumnsOnly) {
  // The empty effort cell is no number by itself, yet 4800 below it still makes the column
  // numeric, header and empty cell included.
  const TextTable table{{"generation", "tree", "effort"},
                        {{"0", "PROC2 SR MR", ""}, {"1", "<b>", "4800"}}};
  EXPECT_EQ(HtmlTable(table, "Runs & trees"),
            "<table>\n<caption>Runs &amp; trees</caption>\n<thead><tr>"
            "<th scope=\"col\" class=\"num\">generation</th><th scope=\"col\">tree</th>"
            "<th scope=\"col\" class=\"num\">effort</th></tr></thead>\n<tbody>\n"
            "<tr><td class=\"num\">0</td><td>PROC2 SR MR</td><td class=\"num\"></td></tr>\n"
            "<tr><td class=\"num\">1</td><td>&lt;b&gt;</td><td class=\"num\">4800</td></tr>\n"
            "</tbody>\n</table>\n");
}

}  // namespace
}  // namespace study
