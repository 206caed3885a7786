/*
 * Checks the text forms of a tree: its kinds in pre-order, the bracketed form, the number of
 * levels and the DOT graph. Seeded random trees go from tree to text and back to kinds, partly
 * through small readers and writers kept here, so that a mistake is not repeated in its own check.
 * Hand-written cases cover malformed input, very deep trees and comments with line breaks. The
 * last test hands the DOT text to Graphviz, where installed, and measures the drawing.
 */
#include "record/TreeText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ProcessSupport.h"
#include "ScriptedRand.h"
#include "TestSupport.h"
#include "posix/ChildProcess.h"

namespace study {
namespace {

// Indexed by the kind's value, so the names must stand in the order of the Nodes values. A table
// apart from KindName lets the round trip below notice a wrong name, which writing and parsing
// with one shared table could not.
const char* Name(Nodes kind) {
  static const char* const kNames[] = {"IBR", "IBL", "PROC2", "IAE", "MR", "ML", "SR"};
  return kNames[kind];
}

std::vector<Nodes> PreorderOf(const TreeNode* root) {
  std::vector<Nodes> kinds;
  for (const TreeNode* node : NodesOf(root)) {
    kinds.push_back(node->NodeType);
  }
  return kinds;
}

TEST(PreorderKindsTest, WorkedExampleListsKindsInPreorderWithSingleSpaces) {
  TreePtr root = Generate({2, 0, 6, 3, 0, 1, 7});
  EXPECT_EQ(PreorderKinds(root.get()), "PROC2 IBR SR IAE MR ML SR");
}

TEST(PreorderKindsTest, SingleLeafIsOneWord) {
  TreePtr root = Generate({9});
  EXPECT_EQ(PreorderKinds(root.get()), "SR");
}

// A random tree of `seed`. Roots generated above depth 0 get a full draw at
// every level down to 3, so these trees grow deeper and larger than the
// population's own.
TreePtr RandomTree(unsigned seed) {
  // Gives root depths from 0 down to -5: seed 11 has 11 % 6 = 5 and starts at -5, leaving up to
  // nine levels down to depth 3. The cast comes before the minus because negating an unsigned
  // value would wrap round.
  scripted_rand::Free(seed);
  return TreePtr(GenerateTreeNode(-static_cast<int>(seed % 6), 3));
}

TEST(PreorderKindsTest, RandomTreesRoundTripThroughTheText) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const TreePtr root = RandomTree(seed);
    const std::vector<Nodes> expected = PreorderOf(root.get());

    std::string expected_text;
    for (Nodes kind : expected) {
      expected_text += (expected_text.empty() ? "" : " ") + std::string(Name(kind));
    }
    const std::string text = PreorderKinds(root.get());
    EXPECT_EQ(text, expected_text);

    std::vector<Nodes> parsed;
    ASSERT_TRUE(ParsePreorderKinds(text, &parsed)) << text;
    EXPECT_EQ(parsed, expected);
    EXPECT_EQ(DotGraph(root.get(), "c"), DotGraph(parsed, "c"));
  }
}

TEST(BracketedKindsTest, WorkedExamplesPutEachNodesChildrenInItsBrackets) {
  for (const auto& [kinds, bracketed] : std::vector<std::pair<std::string, std::string>>{
           {"SR", "SR"},
           {"IAE MR IBR MR SR", "IAE(MR,IBR(MR,SR))"},
           {"PROC2 PROC2 SR MR ML", "PROC2(PROC2(SR,MR),ML)"},
           {"IBR MR IAE MR PROC2 SR MR", "IBR(MR,IAE(MR,PROC2(SR,MR)))"},
           {"PROC2 IBR SR IAE MR ML SR", "PROC2(IBR(SR,IAE(MR,ML)),SR)"}}) {
    std::vector<Nodes> parsed;
    ASSERT_TRUE(ParsePreorderKinds(kinds, &parsed)) << kinds;
    EXPECT_EQ(BracketedKinds(parsed), bracketed);
  }
}

// Read back by a small recursive reader of its own: a kind, then for an
// inner kind "(", its first child, ",", its second child and ")".
std::size_t ReadBracketed(const std::string& text, std::size_t at, std::vector<Nodes>* kinds) {
  // Reads one subtree from position at, appends its kinds in pre-order and returns the position
  // just past it. For "IAE(MR,ML)" the name ends at 3, MR is read from 4 to 6, ML from 7 to 9, and
  // the result is 10, the length of the text.
  std::size_t end = at;
  while (end < text.size() && std::isupper(static_cast<unsigned char>(text[end])) != 0) {
    ++end;
  }
  // PROC2 is the one name with a digit, and the letter scan stops before it.
  end += end < text.size() && text[end] == '2' ? 1 : 0;
  Nodes kind = SR;
  // EXPECT is used since ASSERT needs a void function. An unknown name leaves the kind at SR, a
  // leaf, so the reading stops here instead of looking for brackets.
  EXPECT_TRUE(KindNamed(text.substr(at, end - at), &kind)) << text.substr(at);
  kinds->push_back(kind);
  if (!IsInner(kind)) {
    return end;
  }
  EXPECT_EQ(text[end], '(');
  end = ReadBracketed(text, end + 1, kinds);
  EXPECT_EQ(text[end], ',');
  end = ReadBracketed(text, end + 1, kinds);
  EXPECT_EQ(text[end], ')');
  return end + 1;
}

TEST(BracketedKindsTest, RandomTreesReadBackToTheirKinds) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const TreePtr root = RandomTree(seed);
    const std::vector<Nodes> kinds = PreorderOf(root.get());
    const std::string text = BracketedKinds(kinds);
    std::vector<Nodes> read;
    EXPECT_EQ(ReadBracketed(text, 0, &read), text.size()) << text;
    EXPECT_EQ(read, kinds) << text;
  }
}

struct WholeTreeCase {
  const char* text;
  std::vector<Nodes> kinds;
};

TEST(ParsePreorderKindsTest, AcceptsEveryKindInWholeTrees) {
  const WholeTreeCase cases[] = {
      {"MR", {MR}},
      {"ML", {ML}},
      {"SR", {SR}},
      {"PROC2 SR MR", {PROC2, SR, MR}},
      {"IBR ML SR", {IBR, ML, SR}},
      {"IBL IAE MR SR ML", {IBL, IAE, MR, SR, ML}},
      {"IAE IBL MR SR PROC2 ML SR", {IAE, IBL, MR, SR, PROC2, ML, SR}},
  };
  for (const WholeTreeCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Nodes> kinds;
    ASSERT_TRUE(ParsePreorderKinds(c.text, &kinds));
    EXPECT_EQ(kinds, c.kinds);
  }
}

struct MalformedCase {
  const char* text;
  const char* fault;
};

TEST(ParsePreorderKindsTest, RejectsAnythingButExactlyOneWholeTree) {
  // Think of open slots: one at the start, each kind fills one and an inner kind opens two. "SR
  // IBR SR" goes 1, 0, 1, 0 and ends with none open, just like a whole tree, so the final count is
  // not enough: nothing may follow once it has reached 0.
  const MalformedCase cases[] = {
      {"", "empty"},
      {" ", "a lone space"},
      {"PROC2", "both children missing"},
      {"PROC2 SR", "second child missing"},
      {"IBR IAE MR SR ML IBL", "a subtree missing at the end"},
      {"SR MR", "a node left over after a leaf root"},
      {"PROC2 SR MR ML", "a node left over after a whole tree"},
      {"SR IBR SR", "a whole leaf, then an inner node whose slots one leaf fills"},
      {"PROC2 SR MR IAE ML", "a whole tree, then an inner node and one leaf"},
      {"PROC2 SR MR PROC2 SR MR", "two trees"},
      {" PROC2 SR MR", "leading space"},
      {"PROC2 SR MR ", "trailing space"},
      {"PROC2  SR MR", "double space"},
      {"PROC2\tSR MR", "a tab for a space"},
      {"PROC2 SR MR\n", "a newline at the end"},
      {"PROC2,SR,MR", "commas"},
      {"proc2 sr mr", "lower case"},
      {"PROC3 SR MR", "an unknown kind"},
      {"2 6 4", "kind numbers instead of names"},
      {"PROC2 SRMR", "two names run together"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.fault);
    // Two MLs are not a whole tree, so no successful parse could leave them here; finding them
    // again shows that a failed one wrote nothing.
    std::vector<Nodes> kinds = {ML, ML};
    EXPECT_FALSE(ParsePreorderKinds(c.text, &kinds));
    EXPECT_EQ(kinds, (std::vector<Nodes>{ML, ML})) << "changed on failure";
  }
  std::vector<Nodes> kinds;
  // The length 3 keeps the NUL in the string; without it the text would end at "SR", which is a
  // whole tree.
  EXPECT_FALSE(ParsePreorderKinds(std::string("SR\0", 3), &kinds)) << "an embedded NUL";
}

// The graph as written: node labels by name and each parent's children in
// the order their edges appear.
struct DotShape {
  std::map<std::string, std::string> labels;
  std::map<std::string, std::vector<std::string>> children;
};

DotShape ReadDot(const std::string& dot) {
  DotShape shape;
  // The raw string needs a delimiter of its own because the pattern holds a closing bracket
  // followed by a quote, which would end a plain one. Further attributes after the label are let
  // through.
  const std::regex node(R"re(^\s*(n\d+) \[label="([A-Z0-9]+)".*\];$)re");
  const std::regex edge(R"(^\s*(n\d+) -> (n\d+);$)");
  for (const std::string& line : LinesOf(dot)) {
    std::smatch match;
    if (std::regex_match(line, match, node)) {
      shape.labels[match[1]] = match[2];
    } else if (std::regex_match(line, match, edge)) {
      shape.children[match[1]].push_back(match[2]);
    }
  }
  return shape;
}

// PROC2(IBR(SR, MR), ML): the root's first child has children of its own,
// so a graph that lists the second child first, or hangs a child on the
// wrong parent, shows.
const char kSmallTree[] = "PROC2 IBR SR MR ML";

std::vector<Nodes> SmallTree() {
  std::vector<Nodes> kinds;
  EXPECT_TRUE(ParsePreorderKinds(kSmallTree, &kinds));
  return kinds;
}

// Repeats `word` and a space `count` times.
std::string Repeated(const std::string& word, std::size_t count) {
  // The result ends in a space, so a caller must add the last word; after 999 times "PROC2 SR"
  // that word is the one leaf still missing.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += word + " ";
  }
  return text;
}

// The levels counted by hand: a path of N inner nodes ends in leaves at
// level N + 1, and a subtree's level is one below its parent's.
TEST(TreeLevelsTest, CountsTheNodesOnTheLongestPathFromTheRootAtAnyDepth) {
  // The two long cases are single paths, one through first children and one through second
  // children. 120000 IBR need 120001 SR to make a whole tree, and a method that called itself for
  // each level would nest 120001 deep.
  const struct {
    std::string kinds;
    std::size_t levels;
  } kCases[] = {
      {"SR", 1},
      {"PROC2 SR MR", 2},
      {"PROC2 SR IBR MR ML", 3},
      {"PROC2 IBR MR ML SR", 3},
      {"IAE PROC2 SR IBL MR ML PROC2 SR SR", 4},
      {Repeated("IBR", 120000) + Repeated("SR", 120000) + "SR", 120001},
      {Repeated("PROC2 SR", 999) + "SR", 1000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kinds.substr(0, 40));
    std::vector<Nodes> kinds;
    ASSERT_TRUE(ParsePreorderKinds(c.kinds, &kinds));
    EXPECT_EQ(TreeLevels(kinds), c.levels);
  }
}

TEST(DotGraphTest, SmallTreeHasOneNodePerTreeNodeAndItsChildrenInOrder) {
  const std::string dot = DotGraph(SmallTree(), "seed 17, score 0, generality 0.998");
  const std::vector<std::string> lines = LinesOf(dot);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "// seed 17, score 0, generality 0.998");
  EXPECT_NE(dot.find("digraph"), std::string::npos);
  EXPECT_NE(dot.find("ordering=out"), std::string::npos);
  EXPECT_EQ(lines.back(), "}");

  const DotShape shape = ReadDot(dot);
  // Names are numbered in pre-order, so the root's second child ML is n4, after the whole subtree
  // of IBR.
  const std::map<std::string, std::string> labels = {
      {"n0", "PROC2"}, {"n1", "IBR"}, {"n2", "SR"}, {"n3", "MR"}, {"n4", "ML"}};
  const std::map<std::string, std::vector<std::string>> children = {{"n0", {"n1", "n4"}},
                                                                    {"n1", {"n2", "n3"}}};
  EXPECT_EQ(shape.labels, labels);
  EXPECT_EQ(shape.children, children);
}

TEST(DotGraphTest, LeafTreeIsOneNodeWithoutEdges) {
  const DotShape shape = ReadDot(DotGraph({SR}, ""));
  EXPECT_EQ(shape.labels, (std::map<std::string, std::string>{{"n0", "SR"}}));
  EXPECT_TRUE(shape.children.empty());
}

struct CommentCase {
  std::string comment;
  std::string line;
};

// Each control character becomes one space, so a newline before two spaces gives three, and a
// carriage return with a newline gives two. A newline kept as it is would end the comment, and the
// rest would be read as graph text.
const CommentCase kCommentCases[] = {
    {"seed 17, score 0", "// seed 17, score 0"},
    {"seed 1\n}\ndigraph evil {\n  x -> y;", "// seed 1 } digraph evil {   x -> y;"},
    {"a\r\nb", "// a  b"},
    {"tab\there\x7f", "// tab here "},
    {"", "// "},
};

TEST(DotGraphTest, CommentStaysOnTheFirstLineWhateverItHolds) {
  const std::string plain = DotGraph(SmallTree(), "x");
  const std::string body = plain.substr(plain.find('\n'));
  for (const CommentCase& c : kCommentCases) {
    SCOPED_TRACE(c.line);
    const std::string dot = DotGraph(SmallTree(), c.comment);
    const std::size_t end = dot.find('\n');
    EXPECT_EQ(dot.substr(0, end), c.line);
    EXPECT_EQ(dot.substr(end), body);
  }
}

// The x coordinate of each node's label in a drawing by Graphviz, by node
// name: each node is a group with its name as title, then its shape, then
// its label text; an edge's title joins two names.
std::map<std::string, double> DrawnLabelX(const std::string& svg) {
  std::map<std::string, double> x;
  const std::string title = "<title>n";
  for (std::size_t at = svg.find(title); at != std::string::npos; at = svg.find(title, at + 1)) {
    const std::size_t name_end = svg.find('<', at + 1);
    // Adding 7 skips the opening title tag but keeps the n, which belongs to the name.
    const std::string name = svg.substr(at + 7, name_end - at - 7);
    const std::size_t text = svg.find("<text", name_end);
    const std::size_t value = svg.find(" x=\"", text);
    // An edge's title also starts with n but holds more than digits after it. It must be left out,
    // because the next text element after it belongs to something else and would give a false x.
    const bool is_node = name.find_first_not_of("0123456789", 1) == std::string::npos;
    if (is_node && text != std::string::npos && value != std::string::npos) {
      x[name] = std::stod(svg.substr(value + 4));
    }
  }
  return x;
}

TEST(DotGraphTest, GraphvizDrawsEveryNodeAndPutsFirstChildrenOnTheLeft) {
  const std::string dot_program = FindInPath("dot");
  if (dot_program.empty()) {
    GTEST_SKIP() << "Graphviz is not installed";
  }
  for (const CommentCase& c : kCommentCases) {
    SCOPED_TRACE(c.line);
    const StatusOr<ChildResult> ran =
        RunChild(dot_program, {"dot", "-Tsvg"}, DotGraph(SmallTree(), c.comment));
    ASSERT_TRUE(ran.ok()) << ran.status().Message();
    const ChildResult& drawn = *ran;
    ASSERT_TRUE(drawn.exited && drawn.status == 0) << drawn.err;
    // Graphviz can warn on standard error and still exit with 0, so the status alone is not
    // enough.
    EXPECT_EQ(drawn.err, "");

    const std::map<std::string, double> x = DrawnLabelX(drawn.out);
    ASSERT_EQ(x.size(), 5U) << drawn.out;
    EXPECT_LT(x.at("n1"), x.at("n4")) << "the root's first child is drawn right of its second";
    EXPECT_LT(x.at("n2"), x.at("n3")) << "IBR's first child is drawn right of its second";
    // A tree of five nodes has four edges, one to each node but the root.
    std::size_t edges = 0;
    for (std::size_t at = drawn.out.find("class=\"edge\""); at != std::string::npos;
         at = drawn.out.find("class=\"edge\"", at + 1)) {
      ++edges;
    }
    EXPECT_EQ(edges, 4U);
  }
}

}  // namespace
}  // namespace study
