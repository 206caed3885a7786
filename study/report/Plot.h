#ifndef QUORVANE_STUDY_REPORT_PLOT_H_
#define QUORVANE_STUDY_REPORT_PLOT_H_

#include <string>
#include <string_view>

namespace study {

// Draws a study's summary as an SVG picture with gnuplot, run as a child
// process on the script plot.gp, which the build compiles into this unit.
// The script reaches gnuplot as its standard input; the names of the data
// and the picture reach it only as arguments (ARG1, ARG2), in a form that
// gnuplot cannot read as a command or a pipe, so no file name ever runs
// anything.
//
// The data is a summary CSV with a header row; the script reads its columns
// by name: generation, runs, average_median, best_q1, best_median, best_q3,
// p_solved, p_low, p_high, and, when generality was measured,
// general_median, beyond_median, p_general, pg_low, pg_high. Empty
// generality columns mean the measure was off.
//
// The comparison of two studies is drawn the same way from the script
// compare.gp, with the names of the two studies' data and of the picture as
// ARG1 to ARG3; its data is what ComparisonPlotData writes.

// The embedded plot scripts, byte for byte as kept beside this unit.
std::string_view PlotScript();
std::string_view ComparisonPlotScript();

// Whether an executable `gnuplot` lies in the directories of PATH.
bool GnuplotAvailable();

// Draws the summary at `summary_csv_path` into the SVG file `svg_path`,
// created or replaced. Returns true when gnuplot ended with status 0.
// Otherwise returns false with `*error` saying how it ended, followed by
// what it wrote on standard error; `svg_path` may then hold a partial
// picture or none.
bool DrawPlot(const std::string& summary_csv_path, const std::string& svg_path, std::string* error);

// Draws the comparison of the studies whose plot data lie at `a_csv_path`
// and `b_csv_path` into `svg_path`, and fails as DrawPlot does.
bool DrawComparisonPlot(const std::string& a_csv_path, const std::string& b_csv_path,
                        const std::string& svg_path, std::string* error);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_PLOT_H_
