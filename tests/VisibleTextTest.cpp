#include "record/VisibleText.h"

#include <gtest/gtest.h>

#include <string>

namespace study {
namespace {

TEST(VisibleTextTest, ShowsControlsOverridesAndStrayBytesEscapedAndKeepsOrdinaryText) {
  const struct {
    // A std::string, so that the NUL case can carry its length of 8. The neighbours of the
    // direction controls, such as U+202F, pin where the escaped ranges end.
    std::string text;
    std::string shown;
  } kCases[] = {
      {"runs-1.csv", "runs-1.csv"},
      {"a b\\c 'd'", "a b\\c 'd'"},
      {"gr\xC3\xBC\xC3\x9F \xE2\x80\x93 \xF0\x9F\x98\x80 \xC2\xA0",
       "gr\xC3\xBC\xC3\x9F \xE2\x80\x93 \xF0\x9F\x98\x80 \xC2\xA0"},
      {std::string("nul\0bel\a", 8), R"(nul\x00bel\x07)"},
      {"tab\tnew\nline\r", R"(tab\x09new\x0aline\x0d)"},
      {"esc\x1b]0;owned\x07 del\x7f", R"(esc\x1b]0;owned\x07 del\x7f)"},
      {"c1 \xC2\x80 \xC2\x85 \xC2\x9B \xC2\x9F", R"(c1 \u0080 \u0085 \u009b \u009f)"},
      {"txt.\xE2\x80\xAEvsc.exe", R"(txt.\u202evsc.exe)"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8"
       "\xE2\x81\xA9",
       R"(\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069)"},
      {"next to them: \xE2\x80\xA9 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA",
       "next to them: \xE2\x80\xA9 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA"},
      {"raw c1 \x9B"
       "2J lone \xC3 end",
       R"(raw c1 \x9b2J lone \xc3 end)"},
      {"overlong \xC0\xBC", R"(overlong \xc0\xbc)"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(VisibleText(c.text), c.shown) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace study
