#ifndef QUORVANE_STUDY_REPORT_PVALUECHART_H_
#define QUORVANE_STUDY_REPORT_PVALUECHART_H_

#include <optional>
#include <string>
#include <vector>

namespace study {

// A chart of p-values by generation, drawn by the study itself as an SVG
// element for the page: one line per series on a logarithmic axis from 1
// down to the smallest p-value's power of ten (at least 0.01), a dashed
// line at 0.05, each point with its exact value as a tooltip, and a
// legend. The series keep the experiment plot's colours in order.

// One line: its name and, per generation from 0, its p-value, none where
// there is no test (a generation the control lacks).
struct PValueSeries {
  std::string name;
  std::vector<std::optional<double>> p;
};

// REQUIRES: every p-value within [0, 1]; a p-value of 0 is drawn at the
// axis's foot.
std::string PValueChartSvg(const std::vector<PValueSeries>& series, const std::string& title);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_PVALUECHART_H_
