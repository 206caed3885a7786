/*
 * Checks the SVG text that ProgramSvg makes from a program's kinds in pre-order. DrawnNodes turns
 * the text back into kinds and positions, so the tests can compare the layout by relation instead
 * of fixed coordinates. Edges and labels are counted directly in the text.
 */
#include "report/ProgramDrawing.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "record/TreeText.h"

namespace study {
namespace {

struct DrawnNode {
  std::string kind;
  double x;  // the centre
  double y;  // the top
};

std::vector<DrawnNode> DrawnNodes(const std::string& svg) {
  // Groups 2 and 5 are the kind in the title and in the label, 3 the rectangle's y and 4 the
  // label's x. A node written in any other form is not matched, which the tests' size checks
  // reveal.
  const std::regex node(
      "<g class=\"node (inner|leaf)\"><title>(\\w+): [^<]*</title><rect x=\"[-0-9.]+\" "
      "y=\"([-0-9.]+)\"[^>]*/><text x=\"([-0-9.]+)\"[^>]*>(\\w+)</text></g>");
  std::vector<DrawnNode> nodes;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), node); it != std::sregex_iterator();
       ++it) {
    EXPECT_EQ((*it)[2], (*it)[5]);
    nodes.push_back({(*it)[5], std::stod((*it)[4]), std::stod((*it)[3])});
  }
  return nodes;
}

// PROC2 ( IBR ( MR, SR ), IAE ( ML, SR ) ), nodes 0 to 6 in pre-order.
TEST(ProgramDrawingTest, LeavesStandInOrderAndEachParentIsCentredAboveItsChildren) {
  std::vector<Nodes> kinds;
  ASSERT_TRUE(ParsePreorderKinds("PROC2 IBR MR SR IAE ML SR", &kinds));
  const std::string svg = ProgramSvg(kinds, "seven <nodes>");
  const std::vector<DrawnNode> nodes = DrawnNodes(svg);
  ASSERT_EQ(nodes.size(), 7U);
  const std::vector<std::string> order = {"PROC2", "IBR", "MR", "SR", "IAE", "ML", "SR"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(nodes[i].kind, order[i]) << i;
  }
  // Nodes 2, 3, 5 and 6 are the leaves, from left to right.
  EXPECT_LT(nodes[2].x, nodes[3].x);
  EXPECT_LT(nodes[3].x, nodes[5].x);
  EXPECT_LT(nodes[5].x, nodes[6].x);
  // Each row is a parent and its two children. IBR's subtree fills 1 to 3, so PROC2's second child
  // is 4.
  const int parents[][3] = {{0, 1, 4}, {1, 2, 3}, {4, 5, 6}};
  for (const auto& family : parents) {
    const DrawnNode& parent = nodes[family[0]];
    EXPECT_DOUBLE_EQ(parent.x, (nodes[family[1]].x + nodes[family[2]].x) / 2) << family[0];
    // In SVG y grows downwards, so a child has the larger value.
    EXPECT_GT(nodes[family[1]].y, parent.y);
    EXPECT_EQ(nodes[family[1]].y, nodes[family[2]].y);
  }
  // Every node but the root has one edge to its parent: 7 - 1 = 6.
  EXPECT_EQ(Count(svg, "<line "), 6);
  EXPECT_EQ(Count(svg, ">1st</text>"), 1);
  EXPECT_EQ(Count(svg, ">2nd</text>"), 1);
  EXPECT_EQ(Count(svg, ">yes</text>"), 2);
  EXPECT_EQ(Count(svg, ">no</text>"), 2);
  EXPECT_NE(svg.find("<title>seven &lt;nodes&gt;</title>"), std::string::npos);
}

TEST(ProgramDrawingTest, ALeafAloneIsOneNodeWithoutEdges) {
  const std::string svg = ProgramSvg({SR}, "one");
  ASSERT_EQ(DrawnNodes(svg).size(), 1U);
  EXPECT_EQ(Count(svg, "<line "), 0);
}

}  // namespace
}  // namespace study
