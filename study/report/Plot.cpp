#include "report/Plot.h"

#include <vector>

#include "ComparePlotScript.h"
#include "PlotScript.h"
#include "posix/ChildProcess.h"

namespace study {

namespace {

// gnuplot reads a file name that starts with '<' or '|' as a shell command,
// and "-", "+" or "$name" as special sources; a name that starts with '/' or
// "./" is always a plain file.
std::string PlainFileName(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : "./" + path;
}

std::string WithoutTrailingNewlines(std::string text) {
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return text;
}

// Runs gnuplot on `script`, fed on its standard input, with the files as
// its arguments.
bool RunGnuplot(std::string_view script, const std::vector<std::string>& files,
                std::string* error) {
  const std::string gnuplot = FindInPath("gnuplot");
  if (gnuplot.empty()) {
    *error = "gnuplot not found in PATH";
    return false;
  }
  std::vector<std::string> argv = {"gnuplot", "-c", "/dev/stdin"};
  for (const std::string& file : files) {
    argv.push_back(PlainFileName(file));
  }
  ChildResult result;
  if (!RunChild(gnuplot, argv, std::string(script), &result, error)) {
    return false;
  }
  if (result.exited && result.status == 0) {
    return true;
  }
  const std::string said = WithoutTrailingNewlines(result.err);
  *error = "gnuplot " + DescribeChildEnd(result.wait_status) + (said.empty() ? "" : ": " + said);
  return false;
}

}  // namespace

std::string_view PlotScript() { return {kPlotScript, sizeof kPlotScript - 1}; }

std::string_view ComparisonPlotScript() {
  return {kComparePlotScript, sizeof kComparePlotScript - 1};
}

bool GnuplotAvailable() { return !FindInPath("gnuplot").empty(); }

bool DrawPlot(const std::string& summary_csv_path, const std::string& svg_path,
              std::string* error) {
  return RunGnuplot(PlotScript(), {summary_csv_path, svg_path}, error);
}

bool DrawComparisonPlot(const std::string& a_csv_path, const std::string& b_csv_path,
                        const std::string& svg_path, std::string* error) {
  return RunGnuplot(ComparisonPlotScript(), {a_csv_path, b_csv_path, svg_path}, error);
}

}  // namespace study
