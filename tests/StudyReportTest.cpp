// End-to-end tests of QuorvaneStudy's HTML report: what a small study's page
// holds, checked against the study's own files and the engine, and what a
// real browser shows of it. The browser tests skip where chromium is not
// installed, unless QUORVANE_REQUIRE_BROWSER is set, as the CI sets it.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Evolution.h"
#include "ProcessSupport.h"
#include "Program.h"
#include "ScriptedRand.h"
#include "StudySupport.h"
#include "TestSupport.h"
#include "posix/ChildProcess.h"
#include "record/Generality.h"
#include "record/TextFields.h"
#include "record/TreeText.h"
#include "report/HtmlText.h"
#include "report/Summary.h"

namespace study {
namespace {

// The seeds come first and the small settings after them, an order the header test relies on when
// it looks for " --seeds 1-8 --population 60 " in the page's command. The tests below also count
// on eight runs and on generations 0 to 5.
const std::vector<std::string> kEightSeedStudy = With({"--seeds", "1-8"}, kSmallStudy);

// Collects one capture group of every match, in the order of the text. The result holds copies, so
// it may outlive the text. A group that took no part in a match gives an empty string, and no
// match at all gives an empty vector, which callers use as a count.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern,
                                 int group = 1) {
  // The iterators keep a pointer to the regex, so it has to be a named object that lives as long
  // as the loop.
  const std::regex re(pattern);
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[group]);
  }
  return found;
}

// The text between `from` and the next `to` after it; empty without `from`.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) {
    return "";
  }
  // The result begins with `from` itself: Between("a<b>c</b>", "<b>", "</b>") gives "<b>c". The
  // search for `to` starts at the same place, so `to` must not occur within `from`. Without a `to`
  // the count becomes huge and substr returns everything up to the end.
  return text.substr(start, text.find(to, start) - start);
}

// The body rows of the table with this caption, as their cells' text.
std::vector<std::vector<std::string>> TableRows(const std::string& page,
                                                const std::string& caption) {
  const std::string table = Between(page, "<caption>" + caption + "</caption>", "</table>");
  std::vector<std::vector<std::string>> rows;
  // The lazy match ends each row at its own closing tag instead of the last one in the table. The
  // dot does not match a line break, so a row has to stand on one line to be found.
  for (const std::string& row : Matches(Between(table, "<tbody>", "</tbody>"), "<tr>(.*?)</tr>")) {
    // Only cells of plain text match. A cell with markup inside would be passed over, and the
    // cells after it would move one column to the left.
    rows.push_back(Matches(row, "<td[^>]*>([^<]*)</td>"));
  }
  return rows;
}

// A page's table by its column names: each shown column's cells, and each
// column said once above the table as one value in every row.
struct ShownTable {
  // Keyed by the column names as in the CSV files. Each vector has one cell per body row, top to
  // bottom, so index 0 goes with row 1 of a file whose row 0 is the header.
  std::map<std::string, std::vector<std::string>> columns;
  std::map<std::string, std::string> same;
  std::size_t rows = 0;
};

// Builds the table by column from the page's rows and then adds the columns that the sentence
// above the table has taken out of it. Callers can so look up a name in `columns` first and in
// `same` second, wherever the page put it.
ShownTable ShownTableOf(const std::string& page, const std::string& caption) {
  ShownTable shown;
  const std::string start = "<caption>" + caption + "</caption>";
  const std::size_t at = page.find(start);
  // An ASSERT cannot be used in a function that returns a value, so a missing caption is recorded
  // as a failure and the function goes on with an empty table.
  EXPECT_NE(at, std::string::npos) << caption;
  const std::string table = Between(page, start, "</table>");
  std::vector<std::string> names;
  // Group 1 is the optional attributes, so the name is group 2. The attributes have to begin with
  // a space, which keeps the pattern from matching the <thead> tag that Between leaves at the
  // front.
  for (const std::string& name :
       Matches(Between(table, "<thead>", "</thead>"), "<th( [^>]*)?>(.*?)</th>", 2)) {
    // The line break hints inside long names are removed, or the names would not equal those in
    // the file's header.
    names.push_back(std::regex_replace(name, std::regex("<wbr/>"), ""));
  }
  const std::vector<std::vector<std::string>> rows = TableRows(page, caption);
  shown.rows = rows.size();
  for (std::size_t c = 0; c < names.size(); ++c) {
    for (const std::vector<std::string>& row : rows) {
      // Turns rows into columns. at() throws when a row has fewer cells than the header has names,
      // so a lost cell cannot pass unnoticed as a shifted one.
      shown.columns[names[c]].push_back(row.at(c));
    }
  }
  // "Every row below has 1 in a, b and c; 100 in d." right before the table.
  const std::string lead = "<p class=\"same\">Every row below has ";
  // Searches backwards from the caption for the nearest such sentence, which may still belong to
  // an earlier table; the condition below decides that.
  const std::size_t paragraph = page.rfind(lead, at);
  const std::size_t end = paragraph == std::string::npos ? 0 : page.find(".</p>\n", paragraph);
  // "<table>\n" is 8 characters long, so the sum equals `at` only if the first table after the
  // sentence is the one with this caption. Without this check a table that has no sentence of its
  // own would take over the values of the one before it.
  if (paragraph != std::string::npos && page.find("<table>\n", end) + 8 == at) {
    const std::string said = page.substr(paragraph + lead.size(), end - paragraph - lead.size());
    // The added "; " lets the last part match the same pattern as the others. "1 in a, b and c;
    // 100 in d" gives the parts "1 in a, b and c" and "100 in d".
    for (const std::string& part : Matches(said + "; ", "(.*?); ")) {
      const std::size_t in = part.find(" in ");
      // The last name is joined by "and", so it is turned into a comma first: "a, b and c" becomes
      // "a, b, c", and with the ", " added below each name ends alike. The example ends as 1 for
      // a, b and c and 100 for d.
      const std::string names = std::regex_replace(part.substr(in + 4), std::regex(" and "), ", ");
      for (const std::string& name : Matches(names + ", ", "(.*?), ")) {
        shown.same[name] = part.substr(0, in);
      }
    }
  }
  return shown;
}

// Whether `shown` on the page is the file's `cell` as a reader needs it: a
// whole number as a whole number, a fraction within its last shown digit,
// text as it is.
bool ShowsCell(const std::string& shown, const std::string& cell) {
  // Empty cells and words have to be the same text on both sides. A number in the file that the
  // page shows as a word also ends here, and fails.
  if (cell.empty() || !IsNumberCell(cell) || !IsNumberCell(shown)) {
    return shown == cell;
  }
  const double value = std::stod(cell);
  if (value == std::round(value)) {
    // A whole number must not be shown with a decimal point or an exponent: for 600 the page may
    // say "600" but neither "600.0" nor "6e+02".
    return shown.find_first_of(".e") == std::string::npos && std::stod(shown) == value;
  }
  const double difference = std::fabs(std::stod(shown) - value);
  // The allowed difference is the larger of 0.0005 and 5 percent of the value, so the fixed part
  // rules below 0.01. For 0.1234 it is 0.00617, and "0.123" passes. The text may have at most 9
  // characters and must not end in 0, so "12.50" fails for 12.5, and a small fraction such as
  // 0.0003 may not be shown as "0".
  return shown.size() <= 9 && difference <= std::max(0.0005, 0.05 * std::fabs(value)) &&
         shown.back() != '0';
}

// Expects the page's table to show each cell of the file's rows `csv`
// (header first) under the column of its name, or said once above it.
void ExpectShowsRows(const ShownTable& table, const std::vector<std::vector<std::string>>& csv,
                     const std::vector<std::string>& only = {}) {
  // The file has one row more than the table, its header. The lookups below index the columns by
  // file row, so they need this to hold; the ASSERT leaves only this function, and the calling
  // test goes on.
  ASSERT_EQ(table.rows + 1, csv.size());
  for (std::size_t c = 0; c < csv[0].size(); ++c) {
    const std::string& name = csv[0][c];
    // An empty `only` means that every column of the file is checked.
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) {
      continue;
    }
    const auto shown = table.columns.find(name);
    for (std::size_t r = 1; r < csv.size(); ++r) {
      // A column in the table is preferred to the sentence above it, and a name found in neither
      // becomes a text that fails the comparison, so a column left off the page is reported by
      // name. The index is r - 1 because the file's row 0 is the header.
      const std::string cell = shown != table.columns.end()  ? shown->second[r - 1]
                               : table.same.count(name) != 0 ? table.same.at(name)
                                                             : "(not shown)";
      EXPECT_TRUE(ShowsCell(cell, csv[r][c]))
          << name << " row " << r << ": " << cell << " for " << csv[r][c];
    }
  }
}

// The state after one pass; pass 0 is the state before the first. The page's data and the engine's
// passes are both brought into this form so that they can be compared field by field.
struct Step {
  int pass;
  std::vector<int> list;
  int cursor;
  int inversions;
};

// The steps the page embeds as data.
std::vector<Step> EmbeddedSteps(const std::string& page) {
  std::vector<Step> steps;
  // One step is [pass,[list],cursor,inversions]: "[1,[3,0,7],2,1]" is read as pass 1, the list 3 0
  // 7, cursor 2 and 1 inversion. Text of any other form is skipped, so callers check how many
  // steps came out.
  const std::regex step(R"(\[(\d+),\[([0-9,]+)\],(\d+),(\d+)\])");
  const std::string data = Between(page, "id=\"trace-data\">", "</script>");
  for (auto it = std::sregex_iterator(data.begin(), data.end(), step); it != std::sregex_iterator();
       ++it) {
    std::vector<int> list;
    for (const std::string& value : Split((*it)[2], ',')) {
      list.push_back(std::stoi(value));
    }
    steps.push_back({std::stoi((*it)[1]), list, std::stoi((*it)[3]), std::stoi((*it)[4])});
  }
  return steps;
}

// The engine's own passes of the tree over the trace list, from cursor 0,
// as many as `passes`.
std::vector<Step> EngineSteps(const std::string& kinds_text, int passes) {
  std::vector<Nodes> kinds;
  EXPECT_TRUE(ParsePreorderKinds(kinds_text, &kinds)) << kinds_text;
  const TreePtr tree = TreeFromKinds(kinds);
  // The list has to be the one the page's trace starts from, or every later step would differ.
  State state(0, {3, 7, 0, 5, 8, 2, 6, 1, 4});  // the default trace list
  // The start goes in as pass 0, so the result has `passes` + 1 steps and the index of a step is
  // its pass number.
  std::vector<Step> steps = {{0, state.list, 0, Evolution::EvaluateList(state.list)}};
  for (int pass = 1; pass <= passes; ++pass) {
    // The same state goes into each pass: the list and the cursor that one pass leaves are where
    // the next begins.
    Program::ReadNode(tree.get(), state);
    steps.push_back({pass, state.list, state.location, Evolution::EvaluateList(state.list)});
  }
  return steps;
}

// A small study's files and its report, made once for the tests that read
// them.
class SmallReport : public testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, so one study serves all of
  // them. Its exit status is not checked here but in SetUp, before any test uses the files.
  static void SetUpTestSuite() {
    dir_ = new ScratchDirectory;
    result_ = new ProcessResult(Study(
        With(kEightSeedStudy, {"--runs-csv", dir_->File("runs.csv"), "--summary-csv",
                               dir_->File("summary.csv"), "--report", dir_->File("study.html")})));
  }
  static void TearDownTestSuite() {
    // The two objects belong to the suite through plain pointers, so they have to be deleted here,
    // after its last test.
    delete result_;
    delete dir_;
  }

  // Reads the files anew for each test and works out which program the page presents. A fatal
  // failure here keeps the test's body from running, so the bodies can take a filled page, its
  // files and a best tree for granted.
  void SetUp() override {
    ASSERT_TRUE(ExitedWith(*result_, 0)) << result_->err;
    page_ = ReadFile(dir_->File("study.html"));
    runs_ = Cells(ReadFile(dir_->File("runs.csv")));
    summary_ = Cells(ReadFile(dir_->File("summary.csv")));
    ASSERT_FALSE(page_.empty());
    const std::vector<std::string> seed =
        Matches(page_, R"(The best program of the study \(seed (\d+)\))");
    // The seed has to be taken from exactly one heading, since everything below looks up that
    // seed's rows.
    ASSERT_EQ(seed.size(), 1U);
    // Without a column named "tree" this is the header's size, the condition in the loop then
    // skips rows of that length, and the assertion after it reports the missing tree.
    const auto tree = static_cast<std::size_t>(std::find(runs_[0].begin(), runs_[0].end(), "tree") -
                                               runs_[0].begin());
    for (const std::vector<std::string>& row : runs_) {
      // Each later row of the seed that has a tree overwrites the earlier one, so the last such
      // row in the file counts. The size is taken from the same row, which keeps the two in step.
      if (row[0] == seed[0] && tree < row.size() && !row[tree].empty()) {
        best_tree_ = row[tree];
        best_size_ = std::stoi(row[4]);
      }
    }
    ASSERT_FALSE(best_tree_.empty()) << "seed " << seed[0];
  }

  // Shared by all tests of the suite, which must only read from them; the members that are not
  // static are filled again for every test.
  static ScratchDirectory* dir_;
  static ProcessResult* result_;
  std::string page_;
  std::vector<std::vector<std::string>> runs_;
  std::vector<std::vector<std::string>> summary_;
  std::string best_tree_;  // the kinds of the program the report shows
  int best_size_ = 0;
};

// Static members need a definition outside the class. They stay null until SetUpTestSuite has run.
ScratchDirectory* SmallReport::dir_ = nullptr;
ProcessResult* SmallReport::result_ = nullptr;

TEST_F(SmallReport, HeaderSaysWhatWasRunAndHow) {
  // Comparing positions requires the full title to be the first <title> of the page. Searching for
  // it alone would not say where it stands, and the drawings further down carry <title> elements
  // too.
  EXPECT_EQ(page_.find("<title>Study of 8 runs (seeds 1-8), population 60, generations 5, "
                       "generality 100</title>"),
            page_.find("<title>"));
  for (const char* fact :
       {"<dt>settings</dt><dd><code>population 60, generations 5, generality 100 test lists per "
        "length</code></dd>",
        "<dt>seeds</dt><dd><code>1-8</code></dd>", "<dt>runs</dt><dd><code>8</code></dd>"}) {
    EXPECT_NE(page_.find(fact), std::string::npos) << fact;
  }
  // The time changes from run to run, so only its form is checked, and that it is given once.
  EXPECT_EQ(Matches(page_, "<dt>date</dt><dd><code>(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC)")
                .size(),
            1U);
  const std::vector<std::string> command = Matches(page_, "<dt>command</dt><dd><code>([^<]*)<");
  ASSERT_EQ(command.size(), 1U);
  // The spaces at both ends make sure that whole arguments are matched, in the order in which they
  // were given: without the last one, a population of 600 would pass as 60.
  EXPECT_NE(command[0].find(" --seeds 1-8 --population 60 "), std::string::npos) << command[0];
  EXPECT_NE(command[0].find(" --report " + dir_->File("study.html")), std::string::npos);
}

TEST_F(SmallReport, TablesHoldTheSummaryFilesCellsAndTheClosingLines) {
  const std::vector<std::vector<std::string>> scores =
      TableRows(page_, "Scores and solved runs, per generation");
  const std::vector<std::vector<std::string>> generality =
      TableRows(page_, "Generality, per generation");
  const std::vector<std::vector<std::string>> population =
      TableRows(page_, "Sizes and distinct trees of the population, per generation");
  // The summary file has one row per generation below its header, and each of the three tables has
  // to have as many.
  ASSERT_EQ(scores.size(), summary_.size() - 1);
  ASSERT_EQ(generality.size(), summary_.size() - 1);
  ASSERT_EQ(population.size(), summary_.size() - 1);
  // The summary's columns are spread over three tables, so they are gathered into one before the
  // file is compared with them.
  ShownTable all;
  for (const char* caption :
       {"Scores and solved runs, per generation", "Generality, per generation",
        "Sizes and distinct trees of the population, per generation"}) {
    const ShownTable part = ShownTableOf(page_, caption);
    // Every one of the tables has a generation column, but insert keeps the entry that is already
    // there, so only the first table's would reach the comparison with the file. This ties the
    // others to it.
    EXPECT_EQ(part.columns.at("generation"),
              ShownTableOf(page_, "Generality, per generation").columns.at("generation"));
    all.columns.insert(part.columns.begin(), part.columns.end());
    all.same.insert(part.same.begin(), part.same.end());
    all.rows = part.rows;
  }
  ExpectShowsRows(all, summary_);
  // Eight runs in every generation: said once, not in a column.
  EXPECT_EQ(all.columns.count("runs"), 0U);
  EXPECT_EQ(all.same.at("runs"), "8");
  for (const std::string& line : LinesOf(result_->out)) {
    // Only the closing lines that begin in these two ways are looked for, each as a paragraph of
    // its own with the same wording as on standard output.
    if (line.rfind("Minimum", 0) == 0 || line.rfind("For a best", 0) == 0) {
      EXPECT_NE(page_.find("<p>" + line + "</p>"), std::string::npos) << line;
    }
  }
}

TEST_F(SmallReport, ThePlotIsGnuplotsPictureInline) {
  const std::string plot = Between(page_, "<section id=\"plot\">", "</section>");
  EXPECT_NE(plot.find("<svg"), std::string::npos);
  // An XML declaration may only stand at the start of an XML document, so a picture placed inside
  // an HTML page has to come without it.
  EXPECT_EQ(plot.find("<?xml"), std::string::npos);
  for (const char* series :
       {"best score, median", "P(solved), 95% interval", "lengths 5–9 (trained)",
        "lengths 10–12 (beyond)", "best program", "population, mean", "population, largest"}) {
    // Each series is found by its <title> element, which has to hold the whole name, dashes
    // included, and not just a part of it.
    EXPECT_NE(plot.find(std::string("<title>") + series + "</title>"), std::string::npos) << series;
  }
}

// The medians are taken here from the per-run file's shares.
TEST_F(SmallReport, TheMapShowsEachGenerationsMedianShareOfEachLength) {
  // The keys are built without a space, as in "3,7" for generation 3 and length 7, and the lookup
  // below has to build them in the same way.
  std::map<std::string, std::vector<double>> shares;  // "generation, length" -> over runs
  for (std::size_t r = 1; r < runs_.size(); ++r) {
    for (int length = kMinGeneralityLength; length <= kMaxGeneralityLength; ++length) {
      // The generation is column 1 of the per-run file, and the shares begin at column 5, one for
      // each length in the order of GeneralityIndex. A change to the columns in front of them
      // would have to be followed here.
      shares[runs_[r][1] + "," + std::to_string(length)].push_back(
          std::stod(runs_[r][5 + GeneralityIndex(length)]));
    }
  }
  const std::regex cell("<title>generation (\\d+), length (\\d+): ([0-9.]+)</title>");
  const std::string map = Between(page_, "<section id=\"generality\">", "</section>");
  int cells = 0;
  for (auto it = std::sregex_iterator(map.begin(), map.end(), cell); it != std::sregex_iterator();
       ++it, ++cells) {
    // An unknown generation or length makes operator[] return an empty vector, which the count of
    // 8 then reports before the indexing below can go wrong.
    std::vector<double> values = shares[(*it)[1].str() + "," + (*it)[2].str()];
    ASSERT_EQ(values.size(), 8U) << it->str();
    std::sort(values.begin(), values.end());
    // With eight runs the median is the mean of the fourth and fifth sorted values: 0, 0, 0.1,
    // 0.2, 0.4, 0.5, 1, 1 gives (0.2 + 0.4) / 2 = 0.3. It is compared as text, so the page has to
    // format it as FormatFraction does.
    EXPECT_EQ((*it)[3].str(), FormatFraction((values[3] + values[4]) / 2)) << it->str();
  }
  // Six generations, 0 to 5, for each length. Without the count, cells missing from the map would
  // go unnoticed, since the loop only sees those that are there.
  EXPECT_EQ(cells, 6 * kGeneralityLengths);
  EXPECT_GT(kSmallGenerality, 0);
}

TEST_F(SmallReport, TheBestProgramIsDrawnNodeByNodeAndItsTraceIsTheEnginesPasses) {
  // Every drawn node is one group of either class, so their number has to be the size that the
  // per-run file gives for this program.
  EXPECT_EQ(static_cast<int>(Matches(page_, "<g class=\"node (inner|leaf)\">").size()), best_size_);
  const std::vector<Step> embedded = EmbeddedSteps(page_);
  // At least the start and one pass are needed, and the subtraction of 1 below must not be made on
  // an empty vector.
  ASSERT_GE(embedded.size(), 2U);
  scripted_rand::Always(4);
  // The engine makes as many passes as the page shows, so both vectors have the same length and
  // one index fits both.
  const std::vector<Step> engine = EngineSteps(best_tree_, static_cast<int>(embedded.size()) - 1);
  for (std::size_t i = 0; i < embedded.size(); ++i) {
    EXPECT_EQ(embedded[i].pass, engine[i].pass);
    EXPECT_EQ(embedded[i].list, engine[i].list) << "pass " << i;
    EXPECT_EQ(embedded[i].cursor, engine[i].cursor) << "pass " << i;
    EXPECT_EQ(embedded[i].inversions, engine[i].inversions) << "pass " << i;
  }
  const Step& last = embedded.back();
  // The page's data also names the reason why the trace stopped, and each of the three reasons has
  // to agree with the last step.
  const std::string end = Matches(page_, "\\{\"end\":\"([a-z ]+)\"")[0];
  if (end == "sorted") {
    EXPECT_EQ(last.inversions, 0);
  } else if (end == "repeated state") {
    // A state is the list together with the cursor, as the next pass starts from both; the same
    // list at another cursor is no repetition. Exactly one earlier step may equal the last, since
    // two would mean that the trace had gone on after the first repetition.
    int earlier = 0;
    for (std::size_t i = 0; i + 1 < embedded.size(); ++i) {
      earlier += embedded[i].list == last.list && embedded[i].cursor == last.cursor ? 1 : 0;
    }
    EXPECT_EQ(earlier, 1);
  } else {
    EXPECT_EQ(end, "pass limit");
    EXPECT_EQ(last.pass, kPassesPerList);
  }
  // Leaves out the start and the last step: only the steps between them have to be unsorted, as
  // the trace should have ended at the first sorted one.
  for (std::size_t i = 1; i + 1 < embedded.size(); ++i) {
    EXPECT_NE(embedded[i].inversions, 0) << "the trace goes on past a sorted pass " << i;
  }
}

// The column of `name` in a header row, or the row's size without it.
std::size_t ColumnOf(const std::vector<std::string>& header, const std::string& name) {
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

TEST(StudyReportTest, ASimplifiedStudysReportShowsBothFormsTracesTheSimplerAndListsTheAlgorithms) {
  ScratchDirectory dir;
  const ProcessResult study = Study(
      With(kEightSeedStudy, {"--simplify", "--runs-csv", dir.File("runs.csv"), "--algorithms-csv",
                             dir.File("algorithms.csv"), "--report", dir.File("study.html")}));
  ASSERT_TRUE(ExitedWith(study, 0)) << study.err;
  const std::string page = ReadFile(dir.File("study.html"));
  const std::vector<std::vector<std::string>> runs = Cells(ReadFile(dir.File("runs.csv")));
  // A simplified study has another heading than the one the fixture looks for, so the seed is read
  // here with a pattern of its own.
  const std::vector<std::string> seed =
      Matches(page, R"(The best program of the study \(seed (\d+), simplified\))");
  ASSERT_EQ(seed.size(), 1U);
  const std::size_t simplified = ColumnOf(runs[0], "simplified");
  std::string kinds;
  for (const std::vector<std::string>& row : runs) {
    // As in the fixture, the last row of the seed with a filled cell counts, here in the column of
    // simplified programs. The engine then runs this form, so a page that traced the longer one
    // would differ from it wherever the steps do.
    if (row[0] == seed[0] && simplified < row.size() && !row[simplified].empty()) {
      kinds = row[simplified];
    }
  }
  ASSERT_FALSE(kinds.empty());
  // The two alternatives are the captions of the two drawings, so the count of 2 stands for the
  // program as found and its simplified form.
  EXPECT_EQ(Matches(page,
                    "<figcaption>(The best final program of the study|The same program "
                    "simplified): ")
                .size(),
            2U);
  const std::vector<Step> embedded = EmbeddedSteps(page);
  ASSERT_FALSE(embedded.empty());
  scripted_rand::Always(4);
  const std::vector<Step> engine = EngineSteps(kinds, static_cast<int>(embedded.size()) - 1);
  for (std::size_t i = 0; i < embedded.size(); ++i) {
    EXPECT_EQ(embedded[i].list, engine[i].list) << "pass " << i;
    EXPECT_EQ(embedded[i].cursor, engine[i].cursor) << "pass " << i;
  }
  const std::vector<std::vector<std::string>> algorithms =
      Cells(ReadFile(dir.File("algorithms.csv")));
  const ShownTable shown = ShownTableOf(page, "The algorithms");
  // A copy, because the loop at the end still needs the programs. The column is taken out of the
  // header and the rows alike, which keeps names and cells aligned; it cannot go through ShowsCell
  // because the page writes programs with brackets.
  std::vector<std::vector<std::string>> without_programs = algorithms;
  const std::size_t program = ColumnOf(algorithms[0], "program");
  for (std::vector<std::string>& row : without_programs) {
    row.erase(row.begin() + static_cast<std::ptrdiff_t>(program));
  }
  ExpectShowsRows(shown, without_programs);
  // Each program in brackets: "IAE(MR,IBR(MR,SR))" for "IAE MR IBR MR SR".
  for (std::size_t r = 1; r < algorithms.size(); ++r) {
    std::vector<Nodes> kinds;
    ASSERT_TRUE(ParsePreorderKinds(algorithms[r][program], &kinds));
    // When all algorithms have the same program, it is said once above the table and has no column
    // there.
    const std::string bracketed = shown.columns.count("program") != 0
                                      ? shown.columns.at("program")[r - 1]
                                      : shown.same.at("program");
    EXPECT_EQ(bracketed, BracketedKinds(kinds));
    // Undoing the brackets has to give the file's text back. "IAE(MR,IBR(MR,SR))" becomes "IAE MR
    // IBR MR SR " with a space at the end, left by the closing brackets; a program of one kind has
    // no brackets and so no such space.
    EXPECT_EQ(std::regex_replace(bracketed, std::regex("[(),]+"), " "),
              algorithms[r][program] + (kinds.size() > 1 ? " " : ""));
  }
}

TEST(StudyReportTest, AMergesReportNamesItsFilesAsText) {
  ScratchDirectory dir;
  // The name holds characters that begin a tag and a comment in HTML. It has no slash, so it is
  // still the name of a single file.
  const std::string hostile = dir.File("<script>alert(1)<!--.csv");
  ASSERT_TRUE(ExitedWith(
      Study({"--seeds", "1-2", "--population", "30", "--generations", "2", "--runs-csv", hostile}),
      0));
  const ProcessResult merge = Study({"--merge", hostile, "--report", dir.File("merged.html")});
  ASSERT_TRUE(ExitedWith(merge, 0)) << merge.err;
  const std::string page = ReadFile(dir.File("merged.html"));
  const std::string shown = "&lt;script&gt;alert(1)&lt;!--.csv";
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  // Looks through the whole page, so the page may not contain any HTML comment of its own either.
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  EXPECT_NE(page.find("<dt>files</dt><dd><code>" + dir.File("") + shown + "</code></dd>"),
            std::string::npos);
  // In the command the path stands in single quotes, as a shell would need it with these
  // characters, and the quotes are escaped in the page as well.
  EXPECT_NE(page.find(" --merge &#39;" + dir.File("") + shown + "&#39; --report "),
            std::string::npos);
  EXPECT_NE(page.find("<title>Merge of 2 runs from 1 file, "), std::string::npos);
}

TEST(StudyReportTest, AComparisonsReportHoldsItsTablesAndBothSetupsSideBySide) {
  ScratchDirectory dir;
  ASSERT_TRUE(ExitedWith(Study(With(kEightSeedStudy, {"--runs-csv", dir.File("a.csv")})), 0));
  ASSERT_TRUE(ExitedWith(Study({"--seeds", "9-12", "--population", "40", "--generations", "3",
                                "--generality", "100", "--runs-csv", dir.File("b.csv")}),
                         0));
  const ProcessResult compare =
      Study({"--compare", dir.File("a.csv"), "--against", dir.File("b.csv"), "--summary-csv",
             dir.File("comparison.csv"), "--report", dir.File("comparison.html")});
  ASSERT_TRUE(ExitedWith(compare, 0)) << compare.err;
  const std::string page = ReadFile(dir.File("comparison.html"));
  const std::vector<std::vector<std::string>> csv = Cells(ReadFile(dir.File("comparison.csv")));
  const std::vector<std::vector<std::string>> sides =
      TableRows(page, "A and B side by side, per generation");
  const std::vector<std::vector<std::string>> generality =
      TableRows(page, "Generality, per generation");
  // A has the generations 0 to 5 and B has 0 to 3, so only four can be compared. The file has a
  // header above them.
  ASSERT_EQ(sides.size(), 4U);
  ASSERT_EQ(generality.size(), 4U);
  ASSERT_EQ(csv.size(), 5U);
  ShownTable both = ShownTableOf(page, "A and B side by side, per generation");
  const ShownTable general = ShownTableOf(page, "Generality, per generation");
  // The comparison file has the columns of both tables, so they are joined first; for a name that
  // occurs in both, the first table's entry stays.
  both.columns.insert(general.columns.begin(), general.columns.end());
  both.same.insert(general.same.begin(), general.same.end());
  ExpectShowsRows(both, csv);
  const std::vector<std::string> out = LinesOf(compare.out);
  // The page's title is the first line of standard output without its last character; the
  // descriptions of A and B are the next two lines without their first three.
  EXPECT_NE(page.find("<title>" + out[0].substr(0, out[0].size() - 1) + "</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<dt>A (--compare)</dt><dd><code>" + out[1].substr(3) + "</code></dd>"),
            std::string::npos);
  EXPECT_NE(page.find("<dt>B (--against)</dt><dd><code>" + out[2].substr(3) + "</code></dd>"),
            std::string::npos);
  std::string last_line = out.back();  // "Fisher's", "Holm's", their apostrophes escaped
  // The search goes on from the place of the replacement. This ends, because "&#39;" contains no
  // apostrophe that could be found again.
  for (auto at = last_line.find('\''); at != std::string::npos; at = last_line.find('\'', at)) {
    last_line.replace(at, 1, "&#39;");
  }
  EXPECT_NE(page.find("<p>" + last_line + "</p>"), std::string::npos) << last_line;
  // Both maps: 6 generations of A, 4 of B.
  EXPECT_EQ(Matches(page, "<title>(generation \\d+, length \\d+): ").size(),
            10U * kGeneralityLengths);
  // One caption for each side. Below, the page's single trace is announced as that of A's program.
  EXPECT_EQ(Matches(page, "<figcaption>(The best final program of [AB]):").size(), 2U);
  EXPECT_NE(page.find("<p>The best program of A (seed "), std::string::npos);
  EXPECT_FALSE(EmbeddedSteps(page).empty());
}

TEST(StudyReportTest, AReportWithoutGnuplotStopsBeforeAnyRunWithOneLineAndStatusTwo) {
  ScratchDirectory dir;
  // Used as the whole PATH of the child process, so no gnuplot can be found on any machine,
  // whether it is installed or not.
  ScratchDirectory empty;
  // The files exist but are empty, so a merge or comparison that read them first would have
  // nothing to work with. The message about gnuplot is expected all the same.
  dir.Write("earlier.csv", "");
  dir.Write("other.csv", "");
  for (const char* command : {"study", "merge", "comparison"}) {
    SCOPED_TRACE(command);
    const std::map<std::string, std::vector<std::string>> commands = {
        {"study", {"--seeds", "1-1000000", "--population", "100000"}},
        {"merge", {"--merge", dir.File("earlier.csv")}},
        {"comparison", {"--compare", dir.File("earlier.csv"), "--against", dir.File("other.csv")}}};
    const std::vector<std::string>& args = commands.at(command);
    const ProcessResult study =
        Study(With(args, {"--report", dir.File("study.html")}), {"PATH=" + empty.path()});
    EXPECT_TRUE(ExitedWith(study, 2)) << study.status;
    EXPECT_EQ(study.err,
              "QuorvaneStudy: --report needs gnuplot, and there is none in PATH (see --help)\n");
    // Just the two input files may be left, without a report or a part of one.
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"earlier.csv", "other.csv"}));
  }
}

// chromium, or nothing when it is not installed and not required.
std::string Browser() {
  std::string chromium = FindInPath("chromium");
  if (chromium.empty() && std::getenv("QUORVANE_REQUIRE_BROWSER") != nullptr) {
    // Records a failure without leaving the function. The caller still skips on the empty result,
    // but a test with a recorded failure counts as failed and not as skipped.
    ADD_FAILURE() << "QUORVANE_REQUIRE_BROWSER is set, and there is no chromium in PATH";
  }
  return chromium;
}

// Opens the page at `fragment` headless, with a profile of its own, and
// returns the DOM once the page's script has run, with the browser's log
// in `*log`.
std::string DumpDom(const std::string& browser, const std::string& page,
                    const std::string& fragment, std::string* log,
                    const std::vector<std::string>& flags = {}) {
  // Lives until the function returns, so the browser has its profile for the whole run, and
  // nothing stored by one page can reach the next.
  ScratchDirectory profile;
  std::vector<std::string> argv = {browser,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--enable-logging=stderr",
                                   "--user-data-dir=" + profile.path(),
                                   "--dump-dom",
                                   "file://" + page + fragment};
  // Inserted before the last element, so that the page's address stays at the end, behind all
  // flags.
  argv.insert(argv.end() - 1, flags.begin(), flags.end());
  // chromium refuses to run as root inside its own sandbox.
  if (geteuid() == 0) {
    argv.insert(argv.begin() + 1, "--no-sandbox");
  }
  ChildOptions options;
  options.argv = argv;
  const ProcessResult result = RunProcess(options);
  EXPECT_TRUE(ExitedWith(result, 0)) << result.err;
  *log = result.err;
  return result.out;
}

std::string Attribute(const std::string& dom, const std::string& name) {
  const std::vector<std::string> found =
      Matches(Between(dom, "id=\"trace-state\"", ">"), name + "=\"([^\"]*)\"");
  return found.size() == 1 ? found[0] : "(missing)";
}

TEST_F(SmallReport, ABrowserOpenedAtAPassShowsThatPassOfTheEnginesTrace) {
  const std::string browser = Browser();
  if (browser.empty()) {
    GTEST_SKIP() << "chromium is not installed";
  }
  const std::vector<Step> embedded = EmbeddedSteps(page_);
  ASSERT_GE(embedded.size(), 2U);
  const int last = static_cast<int>(embedded.size()) - 1;
  scripted_rand::Always(4);
  const std::vector<Step> engine = EngineSteps(best_tree_, last);
  // The start, the middle and the end: with seven steps `last` is 6, and the passes 0, 3 and 6 are
  // opened. When `last` is 1 the start is simply opened twice.
  for (const int pass : {0, last / 2, last}) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    std::string log;
    const std::string dom =
        DumpDom(browser, dir_->File("study.html"), "#pass=" + std::to_string(pass), &log);
    std::string list;
    for (const int value : engine[static_cast<std::size_t>(pass)].list) {
      // The page keeps the list as numbers with single spaces between them, so the engine's list
      // is written in the same way.
      list += (list.empty() ? "" : " ") + std::to_string(value);
    }
    EXPECT_EQ(Attribute(dom, "data-pass"), std::to_string(pass));
    EXPECT_EQ(Attribute(dom, "data-list"), list);
    EXPECT_EQ(Attribute(dom, "data-cursor"),
              std::to_string(engine[static_cast<std::size_t>(pass)].cursor));
    // The browser marks what a page writes to its console with this word in the log, script errors
    // included.
    EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;
  }
}

TEST_F(SmallReport, AfterItsScriptTheBrowsersPageHoldsEverySectionAndShowsTheControls) {
  const std::string browser = Browser();
  if (browser.empty()) {
    GTEST_SKIP() << "chromium is not installed";
  }
  std::string log;
  const std::string dom = DumpDom(browser, dir_->File("study.html"), "", &log);
  EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;
  for (const char* caption : {"Scores and solved runs, per generation",
                              "Generality, per generation", "The state after each pass"}) {
    EXPECT_NE(dom.find(std::string("<caption>") + caption + "</caption>"), std::string::npos)
        << caption;
  }
  EXPECT_NE(Between(dom, "<section id=\"plot\">", "</section>").find("<svg"), std::string::npos);
  EXPECT_NE(dom.find("class=\"gmap\""), std::string::npos);
  EXPECT_NE(dom.find("class=\"program\""), std::string::npos);
  EXPECT_NE(dom.find("id=\"trace-bars\""), std::string::npos);
  // The page was opened without a fragment, so the trace has to stand at its start.
  EXPECT_EQ(Attribute(dom, "data-pass"), "0");
  // The tag has to be exactly this after the script has run, so any further attribute, such as one
  // that hides the controls, would fail. The message shows the tag as it was found.
  EXPECT_NE(dom.find("<div id=\"trace-controls\" class=\"controls\">"), std::string::npos)
      << Between(dom, "<div id=\"trace-controls\"", ">");
  EXPECT_EQ(Matches(dom, "<body data-first-draw-ms=\"(\\d+)\"").size(), 1U);
}

// A page that shows `page` in a frame `width` pixels wide, as a window of
// that width would (headless chromium's windows are at least 500 wide), and
// once it has loaded records on its <body>: data-overflow, how far the page
// reaches past the frame's width; data-outside, the elements that reach past
// it outside any box that clips or scrolls them; data-fitted, whether each
// program's drawing lies whole within its box; and data-zoomed, whether
// Zoom in then narrowed the first drawing's view.
std::string FramedPage(const std::string& page, int width) {
  return R"(<!DOCTYPE html>
<html><body><iframe id="f" src="file://)" +
         page + R"(" style="border:0;height:3000px;width:)" + std::to_string(width) +
         R"(px"></iframe>
<script>
document.getElementById('f').addEventListener('load', function () {
  var win = this.contentWindow, doc = this.contentDocument, root = doc.documentElement;
  var width = root.clientWidth, outside = [], fitted = true;
  function clipped(node) {
    for (var up = node.parentElement; up !== null; up = up.parentElement) {
      if (win.getComputedStyle(up).overflowX !== 'visible') { return true; }
    }
    return false;
  }
  doc.querySelectorAll('body *').forEach(function (node) {
    if (node.getBoundingClientRect().right > width + 0.5 && !clipped(node)) {
      outside.push(node.tagName + '.' + (node.getAttribute('class') || ''));
    }
  });
  document.body.setAttribute('data-charts', String(doc.querySelectorAll('svg.pchart').length));
  doc.querySelectorAll('.drawing svg.program').forEach(function (tree) {
    var box = tree.parentElement.getBoundingClientRect(), drawn = tree.getBoundingClientRect();
    fitted = fitted && drawn.width > 0 && drawn.left >= box.left - 0.5 &&
      drawn.right <= box.right + 0.5 && drawn.bottom <= box.bottom + 0.5;
  });
  var tree = doc.querySelector('.drawing svg.program');
  var whole = tree.viewBox.baseVal.width;
  doc.querySelector('.zoom [data-zoom="in"]').click();
  var zoomed = tree.viewBox.baseVal.width < whole;
  doc.querySelector('.zoom [data-zoom="fit"]').click();
  document.body.setAttribute('data-overflow', String(root.scrollWidth - width));
  document.body.setAttribute('data-outside', outside.join(' '));
  document.body.setAttribute('data-fitted', String(fitted && tree.viewBox.baseVal.width === whole));
  document.body.setAttribute('data-zoomed', String(zoomed));
});
</script></body></html>
)";
}

// The value of the attribute `name` of the framing page's <body>.
std::string BodyAttribute(const std::string& dom, const std::string& name) {
  const std::vector<std::string> found =
      Matches(Between(dom, "<body", ">"), name + "=\"([^\"]*)\"");
  return found.size() == 1 ? found[0] : "(missing)";
}

// Seed 20 of the default study ends with a 113-node best program, 3,208
// pixels wide as drawn, and its 13-node simplified form; an experiment's
// page adds the charts of its paired tests by generation.
TEST(StudyReportTest, AtEveryWidthFromAPhonesUpNothingOverflowsAndTheTreesOpenFitted) {
  const std::string browser = Browser();
  if (browser.empty()) {
    GTEST_SKIP() << "chromium is not installed";
  }
  ScratchDirectory dir;
  const ProcessResult study =
      Study({"--seeds", "20", "--simplify", "--report", dir.File("study.html")});
  ASSERT_TRUE(ExitedWith(study, 0)) << study.err;
  // Makes sure that the page still has the wide tree. With a small one, the checks of overflow and
  // fit would pass without showing much.
  ASSERT_NE(ReadFile(dir.File("study.html")).find("113 nodes"), std::string::npos);
  const ProcessResult experiment = Study(With(
      kEightSeedStudy, {"--experiment", dir.Write("setups.txt", "control:\nt7: --tournament 7\n"),
                        "--simplify", "--report", dir.File("experiment.html")}));
  ASSERT_TRUE(ExitedWith(experiment, 0)) << experiment.err;
  for (const auto& [page, width] :
       {std::make_pair("study.html", 360), std::make_pair("study.html", 800),
        std::make_pair("study.html", 1400), std::make_pair("experiment.html", 360),
        std::make_pair("experiment.html", 800), std::make_pair("experiment.html", 1400)}) {
    SCOPED_TRACE(std::string(page) + " " + std::to_string(width) + " pixels wide");
    const std::string frame = dir.Write("frame.html", FramedPage(dir.File(page), width));
    std::string log;
    // The window is wider than the widest frame, 1400 pixels, so the frame's width alone decides
    // the layout. The time budget lets the page load and its scripts run before the DOM is written
    // out.
    const std::string dom = DumpDom(browser, frame, "", &log,
                                    {"--allow-file-access-from-files", "--window-size=1500,3000",
                                     "--virtual-time-budget=3000"});
    EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;
    EXPECT_EQ(BodyAttribute(dom, "data-overflow"), "0");
    EXPECT_EQ(BodyAttribute(dom, "data-outside"), "");
    EXPECT_EQ(BodyAttribute(dom, "data-fitted"), "true");
    EXPECT_EQ(BodyAttribute(dom, "data-zoomed"), "true");
    // The comparison needs a std::string, since `page` is a plain character pointer. A study's
    // page has no charts of paired tests, an experiment's has two.
    EXPECT_EQ(BodyAttribute(dom, "data-charts"), page == std::string("study.html") ? "0" : "2");
  }
}

// The p-values are taken from the experiment's own summary file.
TEST(StudyReportTest, AnExperimentsPageShowsItsPairedTestsAtEveryGenerationAsTablesAndCharts) {
  ScratchDirectory dir;
  const ProcessResult experiment = Study(
      With(kEightSeedStudy,
           {"--experiment",
            dir.Write("setups.txt", "control:\nrnd: --search random\nlong: --generations 7\n"),
            "--summary-csv", dir.File("summary.csv"), "--report", dir.File("experiment.html")}));
  ASSERT_TRUE(ExitedWith(experiment, 0)) << experiment.err;
  const std::string page = ReadFile(dir.File("experiment.html"));
  const std::vector<std::vector<std::string>> summary = Cells(ReadFile(dir.File("summary.csv")));
  const std::string section =
      Between(page, "<h2>The paired tests by generation</h2>", "</section>");
  ASSERT_FALSE(section.empty());
  // Also fixes the order of the sections: the tests come before the generality map.
  EXPECT_LT(page.find("<h2>The paired tests by generation</h2>"),
            page.find("<h2>The generality map</h2>"));
  for (const auto& [column, title] :
       {std::make_pair("p_solved_paired_holm", "Runs solved, paired against the control"),
        std::make_pair("p_best_paired_holm", "Best scores, paired against the control")}) {
    SCOPED_TRACE(column);
    const ShownTable table =
        ShownTableOf(page, std::string(title) + ": Holm-adjusted p-values by generation");
    // The control has generations 0 to 5: the longer setup has no test beyond.
    ASSERT_EQ(table.rows, 6U);
    int points = 0;
    for (std::size_t r = 1; r < summary.size(); ++r) {
      const std::string& setup = summary[r][ColumnOf(summary[0], "setup")];
      const auto g =
          static_cast<std::size_t>(std::stoi(summary[r][ColumnOf(summary[0], "generation")]));
      const std::string& p = summary[r][ColumnOf(summary[0], column)];
      // For a control row the p-value has to be empty, as the control is not tested against
      // itself. The rows of the longer setup's generations 6 and 7 are passed over, which also
      // keeps the index g within the table below.
      if (setup == "control" || g >= table.rows) {
        EXPECT_TRUE(p.empty() || setup != "control");
        continue;
      }
      // The table's rows begin at generation 0 and leave none out, so the generation is the index.
      EXPECT_TRUE(ShowsCell(table.columns.at(setup)[g], p)) << setup << " generation " << g;
      std::string point = "<title>" + setup;
      // The point's title holds the p-value exactly as the file writes it, while the table may
      // round it within the limits of ShowsCell.
      point += ", generation " + std::to_string(g) + ": " + p + "</title>";
      EXPECT_NE(section.find(point), std::string::npos) << point;
      ++points;
    }
    // Two setups with six generations each. Without the count, a summary that lacked rows would
    // pass with fewer comparisons.
    EXPECT_EQ(points, 2 * 6);
    EXPECT_EQ(table.columns.count("control"), 0U);
  }
  // Two charts with one series for each of the two tested setups make 4 series, and with a circle
  // at each of the 6 generations, 24 circles. More would mean points past the control's last
  // generation.
  EXPECT_EQ(Count(section, "<svg"), 2);
  EXPECT_EQ(Count(section, "<g class=\"series\">"), 4);
  EXPECT_EQ(Count(section, "<circle"), 2 * 2 * 6);
}

}  // namespace
}  // namespace study
