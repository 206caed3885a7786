// End-to-end tests of the built QuorvaneStudy meeting damaged or hostile
// input: a per-run file changed after it was written, a tree too deep to
// walk, and names that would drive a terminal or reorder a page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "StudySupport.h"

namespace {

// `text` with the cell `column` of the line that starts with `start` made
// another well-formed number.
std::string ChangedCell(const std::string& text, const std::string& start, std::size_t column) {
  std::size_t at = text.find("\n" + start);
  EXPECT_NE(at, std::string::npos) << start;
  for (std::size_t i = 0; i < column && at != std::string::npos; ++i) {
    at = text.find(',', at + 1);
  }
  if (at == std::string::npos) {
    return text;
  }
  const std::size_t end = text.find(',', at + 1);
  const std::string cell = text.substr(at + 1, end - at - 1);
  return text.substr(0, at + 1) + (cell == "0" ? "1" : "0") + text.substr(end);
}

// One worker, so that the runs reach the checkpoint in the order of the seeds.
const std::vector<std::string> kThreeRuns = With({"--seeds", "1-3", "--jobs", "1"}, kSmallStudy);

// Seed 1's best score of generation 3 made 0 (or 1, were it 0): every cell stays well-formed,
// so only the checksum of its last row, line 7, tells. A file whose checksum column was cut
// off is damaged too, not one written before the checksum: its other columns tell.
TEST(DamagedInputTest, ARunChangedOrAFileThatLostItsChecksumsIsRefusedNamingTheFileAndLine) {
  ScratchDirectory dir;
  const std::string written = dir.File("written.csv");
  std::vector<std::string> study = kThreeRuns;
  study.insert(study.end(), {"--checkpoint", written});
  ASSERT_TRUE(ExitedWith(Study(study), 0));
  const std::string rows = ReadFile(written);
  const std::string changed = ChangedCell(rows, "1,3,", 3);
  ASSERT_NE(changed, rows);
  const struct {
    std::string text;
    std::string fault;  // after the file's name
    std::string end;    // of the message
  } kDamage[] = {
      {changed, ":7: the checksum '",
       "of seed 1's rows: the run was changed after it was written\n"},
      {WithoutColumn(rows, "checksum"), ":1: no column 'checksum', which every file",
       "has: the header is damaged\n"},
  };
  for (const auto& damage : kDamage) {
    const std::string file = dir.Write("damaged.csv", damage.text);
    const struct {
      const char* what;
      std::vector<std::string> args;
    } kCases[] = {
        {"a resume", {"--checkpoint", file}},
        {"a merge", {"--merge", file}},
        {"a comparison", {"--compare", file, "--against", written}},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + " of " + damage.fault);
      std::vector<std::string> args = c.args;
      if (args[0] == "--checkpoint") {
        args.insert(args.begin(), kThreeRuns.begin(), kThreeRuns.end());
      }
      const ProcessResult result = Study(args);
      EXPECT_TRUE(ExitedWith(result, 2)) << result.status;
      const std::string start = std::string("QuorvaneStudy: ")
                                    .append(c.args[0] == "--compare" ? "--compare: " : "")
                                    .append(file)
                                    .append(damage.fault);
      EXPECT_EQ(result.err.rfind(start, 0), 0U) << result.err;
      EXPECT_NE(result.err.find(damage.end), std::string::npos) << result.err;
      EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(ReadFile(file), damage.text) << "a refused checkpoint is left as it was";
  }
}

// The columns of a per-run file written before the checksum and most
// settings had theirs, of runs without generality or simplified programs.
const std::string kHeader =
    "seed,generation,average,best,size,general_2,general_3,general_4,general_5,general_6,"
    "general_7,general_8,general_9,general_10,general_11,general_12,population,generations,"
    "generality,tree,simplified,simplified_size,simplified_general_9,simplified_general_10,"
    "simplified_general_11,simplified_general_12\n";
const std::string kNoShares = ",,,,,,,,,,,";
const std::string kNoSimplified = ",,,,,,";

// A run of one generation whose final tree is 120,001 levels deep: IBR
// 120,000 times down the first child, then the leaves.
std::string DeepTreeFile(const ScratchDirectory& dir) {
  std::string tree;
  for (int i = 0; i < 120000; ++i) {
    tree += "IBR ";
  }
  for (int i = 0; i < 120000; ++i) {
    tree += "SR ";
  }
  tree += "SR";
  return dir.Write("deep.csv", kHeader + "1,0,50,20,1," + kNoShares + "30,1,0," + kNoSimplified +
                                   "\n1,1,40,10,240001," + kNoShares + "30,1,0," + tree +
                                   kNoSimplified + "\n");
}

TEST(DamagedInputTest, ATreeTooDeepToWalkIsRefusedWithOneLine) {
  ScratchDirectory dir;
  const std::string deep = DeepTreeFile(dir);
  const std::string shallow = dir.Write(
      "shallow.csv", kHeader + "2,0,50,20,1," + kNoShares + "30,1,0," + kNoSimplified +
                         "\n2,1,40,10,1," + kNoShares + "30,1,0,SR" + kNoSimplified + "\n");
  const std::string refusal =
      deep + ":3: the tree is 120001 levels deep, deeper than the 1000 a tree may be\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {"a merge with its report",
       {"--merge", deep, "--report", dir.File("deep.html")},
       "QuorvaneStudy: " + refusal},
      {"a merge", {"--merge", shallow, deep}, "QuorvaneStudy: " + refusal},
      {"a comparison",
       {"--compare", deep, "--against", shallow},
       "QuorvaneStudy: --compare: " + refusal},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result = Study(c.args);
    EXPECT_TRUE(ExitedWith(result, 2)) << result.status;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST(DamagedInputTest, ControlsAndOverridesInANameAreShownEscaped) {
  ScratchDirectory dir;
  const std::string name =
      "bell\a-esc\x1b[2J-rlo\xE2\x80\xAE"
      "vsc.csv";
  const std::string shown = R"(bell\x07-esc\x1b[2J-rlo\u202evsc.csv)";
  const ProcessResult missing = Study({"--merge", dir.File(name)});
  EXPECT_TRUE(ExitedWith(missing, 2)) << missing.status;
  EXPECT_EQ(missing.err,
            "QuorvaneStudy: cannot read " + dir.File(shown) + ": No such file or directory\n");

  const std::string runs = dir.File(name);
  std::vector<std::string> study = kThreeRuns;
  study.insert(study.end(), {"--runs-csv", runs});
  ASSERT_TRUE(ExitedWith(Study(study), 0));
  const std::string page = dir.File("page.html");
  const ProcessResult merged = Study({"--merge", runs, "--report", page});
  ASSERT_TRUE(ExitedWith(merged, 0)) << merged.err;
  const std::string html = ReadFile(page);
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  EXPECT_EQ(html.find('\a'), std::string::npos);
  EXPECT_EQ(html.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_NE(html.find("<code>" + dir.File(shown) + "</code>"), std::string::npos)
      << "the files fact";
  EXPECT_NE(html.find("--merge &#39;" + dir.File(shown) + "&#39;"), std::string::npos)
      << "the command fact";
}

}  // namespace
