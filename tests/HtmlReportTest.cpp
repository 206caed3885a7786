/*
 * Checks the page that HtmlReport returns by searching its text for exact pieces of markup. Most
 * tests start from the small report Inputs builds, change the one field they are about, render the
 * page and then look for or count fragments in it, so a change to Inputs or to the markup can move
 * expected values in several tests at once. The rest feed the page to an external XML parser, or
 * call InlineSvg directly. The tests share only constants and helpers, and can run in any order.
 */
#include "report/HtmlReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "posix/ChildProcess.h"

namespace study {
namespace {

// Holds all five characters that HTML and XML escape. The &amp; looks escaped already, and must
// still come out as &amp;amp;, so that a reader sees the text as it was given.
const std::string kHostile = "<script>alert('x')</script>&amp;\"";
const std::string kHostileShown = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;&quot;";

// The hostile text goes into the title, the header, the captions, a section and a table cell, so
// one page exercises the escaping in all of them. The counts here are relied on below: two
// generations in the map, three nodes in the program and three steps in the trace.
ReportInputs Inputs() {
  ReportInputs inputs;
  inputs.title = "Study " + kHostile;
  inputs.header = {{"seeds", "1-3"}, {"command", "QuorvaneStudy --report " + kHostile}};
  // The XML declaration ahead of the svg element is there to be dropped, since it may not stand in
  // the middle of a page.
  inputs.plot_svg =
      "<?xml version=\"1.0\" encoding=\"utf-8\"  standalone=\"no\"?>\n<svg "
      "xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><title>the plot</title></svg>\n";
  inputs.plot_caption = "plot " + kHostile;
  inputs.tables = {{"scores " + kHostile, {{"generation", "best"}, {{"0", "12"}, {"1", "0"}}}}};
  inputs.closing = {"Minimum computational effort E = 600 programs."};
  inputs.maps = {{"map " + kHostile, std::vector<GeneralityShares>(2)}};
  inputs.programs = {{{"best " + kHostile, {IBR, MR, SR}}}};
  inputs.trace_caption = "trace " + kHostile;
  // Each step is the pass, the list, the cursor and the inversions. In 2 0 1 the 2 stands before
  // both 0 and 1, so there are 2 inversions; 0 2 1 has 1 and the sorted list has 0.
  inputs.trace.steps = {{0, {2, 0, 1}, 0, 2}, {1, {0, 2, 1}, 0, 1}, {2, {0, 1, 2}, 1, 0}};
  inputs.trace.end = TraceEnd::kSorted;
  inputs.sections = {{"algorithms " + kHostile,
                      "text " + kHostile,
                      {{"the algorithms " + kHostile, {{"name"}, {{kHostile}}, {}}}}}};
  return inputs;
}

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

TEST(HtmlReportTest, HostileTextShowsAsTextAndOnlyThePagesOwnScriptsRemain) {
  const std::string page = HtmlReport(Inputs());
  EXPECT_FALSE(Has(page, "<script>alert"));
  EXPECT_FALSE(Has(page, "'x'"));
  // The tag is left open in the search so that a script element with attributes counts too.
  EXPECT_EQ(Count(page, "<script"), 2);  // the trace's data and the player
  EXPECT_TRUE(Has(page, "<title>Study " + kHostileShown + "</title>"));
  EXPECT_TRUE(Has(page, "<code>QuorvaneStudy --report " + kHostileShown + "</code>"));
  EXPECT_TRUE(Has(page, "<figcaption>best " + kHostileShown + "</figcaption>"));
  EXPECT_TRUE(Has(page, "<p>trace " + kHostileShown));
  EXPECT_TRUE(Has(page, "<caption>scores " + kHostileShown + "</caption>"));
  EXPECT_TRUE(Has(page, "<figcaption>plot " + kHostileShown + "</figcaption>"));
  EXPECT_TRUE(Has(page, "<figcaption>map " + kHostileShown + "</figcaption>"));
  EXPECT_TRUE(Has(page, "<h2>algorithms " + kHostileShown + "</h2>"));
  EXPECT_TRUE(Has(page, "<td>" + kHostileShown + "</td>"));
}

// A comparison's page holds two maps and two programs side by side.
TEST(HtmlReportTest, EveryIdOfAPageWithTwoOfEachIsUnique) {
  ReportInputs inputs = Inputs();
  inputs.maps.push_back(inputs.maps[0]);
  inputs.programs.push_back(inputs.programs[0]);
  const std::string page = HtmlReport(inputs);
  // The leading space keeps out attributes whose names merely end in id, such as data-id.
  const std::regex id(" id=\"([^\"]*)\"");
  std::vector<std::string> ids;
  for (auto match = std::sregex_iterator(page.begin(), page.end(), id);
       match != std::sregex_iterator(); ++match) {
    ids.push_back((*match)[1]);
  }
  // Without any id the check for repeats would pass while proving nothing.
  ASSERT_FALSE(ids.empty());
  std::sort(ids.begin(), ids.end());
  // Sorting has made equal ids neighbours, which is all adjacent_find sees. The message
  // dereferences its result, but googletest evaluates the message only on failure, when there is a
  // repeat to point at.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end())
      << "repeated: " << *std::adjacent_find(ids.begin(), ids.end());
}

TEST(HtmlReportTest, EverySectionIsThereAndNothingIsFetched) {
  const std::string page = HtmlReport(Inputs());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0U);
  for (const char* id : {"plot", "tables", "generality", "programs", "trace"}) {
    EXPECT_TRUE(Has(page, std::string("<section id=\"") + id + "\">")) << id;
  }
  EXPECT_FALSE(Has(page, "<?xml"));
  EXPECT_TRUE(Has(page, "<figure class=\"plot\">\n<figcaption>plot " + kHostileShown +
                            "</figcaption>\n<svg xmlns"));
  EXPECT_TRUE(Has(page, "<th scope=\"col\" class=\"num\">best</th>"));
  EXPECT_TRUE(Has(page, "<td class=\"num\">12</td>"));
  EXPECT_TRUE(Has(page, "<p>Minimum computational effort E = 600 programs.</p>"));
  // One title for each generation and length: the map has two generations of kGeneralityLengths
  // cells.
  EXPECT_EQ(Count(page, "<title>generation "), 2 * kGeneralityLengths);
  EXPECT_EQ(Count(page, "<g class=\"node "), 3);
  // Group 1 is the target of a src or href, group 2 that of a url(). An @import matches neither
  // group, so its target is empty and fails the check below, which accepts only fragments of the
  // page and data: URLs. The xmlns address is a name, not a reference, and is not matched.
  const std::regex reference("(?:src|href)=\"([^\"]*)\"|url\\(([^)]*)\\)|@import");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), reference);
       it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1].matched ? (*it)[1] : (*it)[2];
    EXPECT_TRUE(target.rfind('#', 0) == 0 || target.rfind("data:", 0) == 0) << it->str();
  }
}

// An experiment's page: its tables ahead of the plot, and sections folded
// under their headings, their text escaped as an open one's is.
// Each section has its heading; a folded one folds each of its tables
// under its caption. An early section comes right after the tables and the
// plot, with its charts.
TEST(HtmlReportTest, TablesMayComeFirstAndSectionsMayBeFolded) {
  ReportInputs inputs = Inputs();
  std::string page = HtmlReport(inputs);
  EXPECT_LT(page.find("<section id=\"plot\">"), page.find("<section id=\"tables\">"));
  EXPECT_FALSE(Has(page, "<summary>the algorithms"));
  inputs.tables_first = true;
  // The copy is folded and renamed while the first stays open, so the counts of 1 below show that
  // each section kept its own form.
  inputs.sections.push_back(inputs.sections[0]);
  inputs.sections[1].folded = true;
  inputs.sections[1].title = "folded";
  inputs.early_sections = {{"early",
                            "before the maps",
                            {},
                            false,
                            "charts " + kHostile,
                            {"<svg class=\"pchart\"></svg>\n"}}};
  page = HtmlReport(inputs);
  EXPECT_LT(page.find("<section id=\"tables\">"), page.find("<section id=\"plot\">"));
  EXPECT_EQ(Count(page, "<h2>algorithms " + kHostileShown + "</h2>"), 1);
  EXPECT_TRUE(Has(page, "<section>\n<h2>folded</h2>\n<p>text " + kHostileShown +
                            "</p>\n<details>\n<summary>the algorithms " + kHostileShown +
                            "</summary>\n"));
  EXPECT_EQ(Count(page, "<summary>the algorithms"), 1);
  // A missing heading gives npos, which would pass the first comparison but never the second, so
  // both are needed.
  const std::size_t early = page.find("<h2>early</h2>");
  EXPECT_GT(early, page.find("<section id=\"plot\">"));
  EXPECT_LT(early, page.find("<section id=\"generality\">"));
  EXPECT_TRUE(Has(page, "<figure class=\"charts\">\n<figcaption>charts " + kHostileShown +
                            "</figcaption>\n<svg class=\"pchart\"></svg>\n</figure>"));
}

TEST(HtmlReportTest, TheTraceShowsItsFirstPassWithoutScriptAndEmbedsEveryStep) {
  const std::string page = HtmlReport(Inputs());
  EXPECT_TRUE(Has(page,
                  "<p id=\"trace-state\" data-pass=\"0\" data-list=\"2 0 1\" data-cursor=\"0\">"
                  "pass 0 of 2, cursor at 0, inversions 2</p>"));
  EXPECT_TRUE(Has(page, "id=\"trace-controls\" class=\"controls\" hidden=\"hidden\""));
  EXPECT_TRUE(Has(page, "max=\"2\""));
  EXPECT_TRUE(Has(page, "trace " + kHostileShown + " The list is sorted after pass 2.</p>"));
  // The steps are arrays in the field order of the trace's steps, without names, so whatever reads
  // them depends on that order.
  EXPECT_TRUE(Has(page,
                  "<script type=\"application/json\" id=\"trace-data\">{\"end\":\"sorted\","
                  "\"steps\":[[0,[2,0,1],0,2],\n[1,[0,2,1],0,1],\n[2,[0,1,2],1,0]]}</script>"));
  // The bars of pass 0: heights grow with the values, the cursor's bar marked.
  const std::regex bar(
      "<rect class=\"bar( here)?\" x=\"\\d+\" y=\"\\d+\" width=\"\\d+\" "
      "height=\"(\\d+)\"/><text class=\"value\"[^>]*>(\\d+)</text>");
  std::vector<std::string> drawn;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), bar); it != std::sregex_iterator();
       ++it) {
    // Written as value, a star for the cursor's bar, then height. The heights are 14 times the
    // value plus one: 0 gives 14, 1 gives 28 and 2 gives 42, so even 0 has a bar to see.
    drawn.push_back((*it)[3].str() + ((*it)[1].matched ? "*" : "") + ":" + (*it)[2].str());
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"2*:42", "0:14", "1:28"}));
}

TEST(HtmlReportTest, WithoutGeneralityTheMapSaysItWasNotMeasured) {
  ReportInputs inputs = Inputs();
  inputs.maps.clear();
  const std::string page = HtmlReport(inputs);
  EXPECT_TRUE(Has(page, "<p>Generality was not measured.</p>"));
  EXPECT_FALSE(Has(page, "class=\"gmap\""));
}

// The smallest tree beyond the limit is listed; one of exactly the limit,
// the largest drawn, is drawn.
TEST(HtmlReportTest, AProgramTooLargeToDrawIsListedByItsKinds) {
  ReportInputs inputs = Inputs();
  // A tree of two-child nodes with n leaves has n - 1 inner nodes, 2n - 1 in all. For a limit of 5
  // this gives 4 leaves and 7 nodes, the next whole tree size. The sum works out only for an odd
  // limit, which the assertion below checks.
  const std::size_t leaves = (kMaxDrawnNodes + 3) / 2;
  std::vector<Nodes> kinds(leaves - 1, PROC2);
  kinds.insert(kinds.end(), leaves, SR);  // a whole tree
  ASSERT_EQ(kinds.size(), kMaxDrawnNodes + 2);
  inputs.programs = {{{"large", kinds}}};
  const std::string page = HtmlReport(inputs);
  EXPECT_EQ(Count(page, "<g class=\"node "), 0);
  EXPECT_TRUE(Has(page, "<p>" + std::to_string(kinds.size()) + " nodes are too many to draw"));
  EXPECT_TRUE(Has(page, "<code>PROC2 PROC2 "));
  // The leaves come last in the list, so each SR has a space before it.
  EXPECT_EQ(Count(page, " SR"), static_cast<int>(leaves));

  // Taking away one inner node and one leaf leaves a whole tree, now of exactly kMaxDrawnNodes
  // nodes.
  kinds.erase(kinds.begin());
  kinds.pop_back();
  inputs.programs = {{{"largest drawn", kinds}}};
  EXPECT_EQ(Count(HtmlReport(inputs), "<g class=\"node "), static_cast<int>(kMaxDrawnNodes));
}

TEST(HtmlReportTest, ThePageIsWellFormedXml) {
  // An XML parser rejects unclosed tags and bare ampersands that an HTML parser would quietly
  // repair. The test is skipped where the tool is absent.
  const std::string xmllint = FindInPath("xmllint");
  if (xmllint.empty()) {
    GTEST_SKIP() << "xmllint is not installed";
  }
  const StatusOr<ChildResult> checked =
      RunChild(xmllint, {"xmllint", "--noout", "-"}, HtmlReport(Inputs()));
  ASSERT_TRUE(checked.ok()) << checked.status().Message();
  EXPECT_TRUE(checked->exited && checked->status == 0) << checked->err;
}

TEST(HtmlReportTest, InlineSvgDropsWhatComesBeforeTheSvgElement) {
  // The svg in the DOCTYPE must not be taken for the element itself. What follows the start of the
  // element is kept, down to the last newline, and text without such an element gives an empty
  // string.
  EXPECT_EQ(InlineSvg("<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<svg a=\"1\">x</svg>\n"),
            "<svg a=\"1\">x</svg>\n");
  EXPECT_EQ(InlineSvg("<svg/>"), "<svg/>");
  EXPECT_EQ(InlineSvg("not a picture"), "");
}

}  // namespace
}  // namespace study
