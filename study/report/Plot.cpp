/*
 * Draws the plots as SVG by running gnuplot as a child process. Each drawing function picks a
 * script and its data and leaves the rest to RunGnuplot, which keeps the data in scratch files,
 * names them and the picture to gnuplot as inherited descriptors, and feeds the script on standard
 * input. A plot counts as drawn only if gnuplot exits with 0 and the picture then ends in its
 * closing tag. The picture's descriptor is the caller's and is not closed here.
 */
#include "report/Plot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "ComparePlotScript.h"
#include "ExperimentPlotScript.h"
#include "PlotScript.h"
#include "posix/ChildProcess.h"
#include "posix/Descriptors.h"

namespace study {

namespace {

// How many bytes at the end of the picture are searched for the closing tag. The tag takes 6, so
// it is found with up to 58 bytes of white space after it.
constexpr std::size_t kTailLength = 64;

// A scratch file holding a text for gnuplot to read; closed when destroyed.
class ScratchText {
 public:
  ScratchText() : fd_(ScratchFile()) {}
  // A copy would hold the same descriptor, and both destructors would close it.
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;
  ~ScratchText() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  bool Hold(const std::string& text) const { return fd_ >= 0 && WriteAll(fd_, text); }
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string DeviceName(int fd) { return "/dev/fd/" + std::to_string(fd); }

std::string WithoutTrailingNewlines(std::string text) {
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return text;
}

// Whether the file ends in the SVG's closing tag, trailing white space aside.
bool WholePicture(int fd) {
  struct stat info = {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0) {
    return false;
  }
  // A picture of 1000 bytes is read from offset 936, and one of 40 bytes from 0, after which the
  // buffer is shortened to the 40 bytes got.
  const off_t start = info.st_size > static_cast<off_t>(kTailLength)
                          ? info.st_size - static_cast<off_t>(kTailLength)
                          : 0;
  std::string tail(kTailLength, '\0');
  const ssize_t got = pread(fd, tail.data(), tail.size(), start);
  if (got <= 0) {
    return false;
  }
  tail.resize(static_cast<std::size_t>(got));
  // The cast is needed because isspace is undefined for a negative char, such as a byte of UTF-8
  // text may be.
  while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())) != 0) {
    tail.pop_back();
  }
  const std::string end = "</svg>";
  return tail.size() >= end.size() && tail.compare(tail.size() - end.size(), end.size(), end) == 0;
}

// "5–9", as the plot's titles name lengths; empty for no lengths.
std::string SpanText(LengthSpan span) {
  if (span.first > span.last) {
    return "";
  }
  return std::to_string(span.first) + "–" + std::to_string(span.last);
}

// Runs gnuplot on `script`, fed on its standard input, with the texts of
// `data` and then the picture as its arguments, each an inherited
// descriptor, then `words`, and checks that the picture is whole.
bool RunGnuplot(std::string_view script, const std::vector<std::string>& data, int svg_fd,
                const std::vector<std::string>& words, std::string* error) {
  const std::string gnuplot = FindInPath("gnuplot");
  if (gnuplot.empty()) {
    *error = "gnuplot not found in PATH";
    return false;
  }
  // These must outlive RunChild, since each closes its descriptor when destroyed, and gnuplot
  // opens the data by descriptor number. They are held by pointer because a ScratchText can be
  // neither copied nor moved as the vector grows.
  std::vector<std::unique_ptr<ScratchText>> files;
  // With -c, gnuplot gives the script the arguments after its name as ARG1, ARG2 and so on. The
  // order below is therefore part of what the scripts rely on: with one data text the picture is
  // ARG2, with two it is ARG3, and the words follow.
  std::vector<std::string> argv = {"gnuplot", "-c", "/dev/stdin"};
  std::vector<int> inherited;
  for (const std::string& text : data) {
    files.push_back(std::make_unique<ScratchText>());
    if (!files.back()->Hold(text)) {
      *error = std::string("cannot keep the data for gnuplot: ") + std::strerror(errno);
      return false;
    }
    argv.push_back(DeviceName(files.back()->Get()));
    inherited.push_back(files.back()->Get());
  }
  argv.push_back(DeviceName(svg_fd));
  inherited.push_back(svg_fd);
  argv.insert(argv.end(), words.begin(), words.end());
  ChildResult result;
  if (!RunChild(gnuplot, argv, std::string(script), &result, error, inherited)) {
    return false;
  }
  if (result.stopped) {
    *error = "gnuplot was stopped by a signal";
    return false;
  }
  // The exit status alone is not enough, as a write that failed may leave a cut picture behind a
  // status of 0.
  if (result.exited && result.status == 0) {
    if (WholePicture(svg_fd)) {
      return true;
    }
    *error = "gnuplot left the picture incomplete (is the disk full?)";
    return false;
  }
  const std::string said = WithoutTrailingNewlines(result.err);
  *error = "gnuplot " + DescribeChildEnd(result.wait_status) + (said.empty() ? "" : ": " + said);
  return false;
}

}  // namespace

// sizeof counts the array's terminating null, which the view leaves out. This holds only while the
// script is an array, not a pointer; the two functions below depend on the same.
std::string_view PlotScript() { return {kPlotScript, sizeof kPlotScript - 1}; }

std::string_view ExperimentPlotScript() {
  return {kExperimentPlotScript, sizeof kExperimentPlotScript - 1};
}

std::string_view ComparisonPlotScript() {
  return {kComparePlotScript, sizeof kComparePlotScript - 1};
}

bool GnuplotAvailable() { return !FindInPath("gnuplot").empty(); }

bool DrawPlot(const std::string& summary_csv, int svg_fd, std::string* error) {
  return RunGnuplot(PlotScript(), {summary_csv}, svg_fd, {}, error);
}

bool DrawPlot(const std::string& summary_csv, LengthSpan trained, LengthSpan beyond, int svg_fd,
              std::string* error) {
  // An empty span still passes an empty word, so the text for the lengths beyond keeps its
  // position among the arguments.
  return RunGnuplot(PlotScript(), {summary_csv}, svg_fd, {SpanText(trained), SpanText(beyond)},
                    error);
}

bool DrawComparisonPlot(const std::string& a_csv, const std::string& b_csv, int svg_fd,
                        std::string* error) {
  return RunGnuplot(ComparisonPlotScript(), {a_csv, b_csv}, svg_fd, {}, error);
}

// The names are words of letters, digits, '-' and '_', so they stand in a
// quoted string as they are.
bool DrawExperimentPlot(const std::string& data_csv, const std::vector<std::string>& names,
                        bool logscale, int svg_fd, std::string* error) {
  std::string words;
  for (const std::string& name : names) {
    words += (words.empty() ? "" : " ") + name;
  }
  // The variables are set ahead of the script so that they exist when it runs. Names a and b
  // without a log scale give setups = 2, names = "a b" and logscale = 0; a space within a name
  // would make the words outnumber the setups.
  const std::string script = "setups = " + std::to_string(names.size()) + "\nnames = \"" + words +
                             "\"\nlogscale = " + (logscale ? "1" : "0") + "\n" +
                             std::string(ExperimentPlotScript());
  return RunGnuplot(script, {data_csv}, svg_fd, {}, error);
}

}  // namespace study
