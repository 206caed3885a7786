#ifndef QUORVANE_STUDY_REPORT_PROGRAMDRAWING_H_
#define QUORVANE_STUDY_REPORT_PROGRAMDRAWING_H_

#include <string>
#include <vector>

#include "TreeNode.h"

namespace study {

// A program tree drawn as an SVG picture, laid out here so that the report
// needs no drawing tool beyond gnuplot: leaves side by side in pre-order,
// each inner node centred over its children, one row per depth. A branch's
// edges say which child runs when its test holds ("yes") and when not
// ("no"); a sequence's say which runs first. Each node is a group of class
// "node" with a <title> naming its kind.
// REQUIRES: `kinds` is a whole tree in pre-order, as ParsePreorderKinds
// accepts it.
std::string ProgramSvg(const std::vector<Nodes>& kinds, const std::string& title);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_PROGRAMDRAWING_H_
