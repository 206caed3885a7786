#include "report/Plot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "ComparePlotScript.h"
#include "ExperimentPlotScript.h"
#include "PlotScript.h"
#include "posix/ChildProcess.h"
#include "posix/Descriptors.h"
#include "report/ExperimentTable.h"

namespace study {

namespace {

constexpr std::size_t kTailLength = 64;

const std::pair<const char*, PictureFormat> kPictureExtensions[] = {
    {"svg", PictureFormat::kSvg}, {"png", PictureFormat::kPng}, {"pdf", PictureFormat::kPdf}};

// A scratch file holding a text for gnuplot to read; closed when destroyed.
class ScratchText {
 public:
  ScratchText() : fd_(ScratchFile()) {}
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

// How a whole picture of each format ends, trailing white space aside.
std::string PictureEnd(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return {"\0\0\0\0IEND\xAE\x42\x60\x82", 12};
    case PictureFormat::kPdf:
      return "%%EOF";
    case PictureFormat::kSvg:
      break;
  }
  return "</svg>";
}

// Whether the picture's file ends as its format's files end.
bool WholePicture(const Picture& picture) {
  struct stat info = {};
  if (fstat(picture.fd, &info) != 0 || info.st_size <= 0) {
    return false;
  }
  const off_t start = info.st_size > static_cast<off_t>(kTailLength)
                          ? info.st_size - static_cast<off_t>(kTailLength)
                          : 0;
  std::string tail(kTailLength, '\0');
  const ssize_t got = pread(picture.fd, tail.data(), tail.size(), start);
  if (got <= 0) {
    return false;
  }
  tail.resize(static_cast<std::size_t>(got));
  while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())) != 0) {
    tail.pop_back();
  }
  const std::string end = PictureEnd(picture.format);
  return tail.size() >= end.size() && tail.compare(tail.size() - end.size(), end.size(), end) == 0;
}

// The definition of picture_terminal(width, height) for the format, ahead
// of every script. The cairo terminals take the SVG's size in pixels as
// PNG's and as PDF's in points, and the PDF's fonts and lines are kept at
// the scale of the others' (pdfcairo halves both by default), so that the
// three formats look alike.
std::string TerminalDefinition(PictureFormat format) {
  const std::string look = " enhanced font 'sans,11' background rgb 'white'";
  std::string command;
  switch (format) {
    case PictureFormat::kSvg:
      command = "sprintf(\"set terminal svg size %d,%d dynamic" + look + "\", w, h)";
      break;
    case PictureFormat::kPng:
      command = "sprintf(\"set terminal pngcairo size %d,%d" + look + "\", w, h)";
      break;
    case PictureFormat::kPdf:
      command = "sprintf(\"set terminal pdfcairo size %.4fin,%.4fin fontscale 1 linewidth 2" +
                look + "\", w / 72.0, h / 72.0)";
      break;
  }
  return "picture_terminal(w, h) = " + command + "\n";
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
// descriptor, then `words`, after the definition of the picture's terminal,
// and checks that the picture is whole.
Status RunGnuplot(std::string_view script, const std::vector<std::string>& data,
                  const Picture& picture, const std::vector<std::string>& words) {
  const std::string gnuplot = FindInPath("gnuplot");
  if (gnuplot.empty()) {
    return Status::Failed("gnuplot not found in PATH");
  }
  std::vector<std::unique_ptr<ScratchText>> files;
  std::vector<std::string> argv = {"gnuplot", "-c", "/dev/stdin"};
  std::vector<int> inherited;
  for (const std::string& text : data) {
    files.push_back(std::make_unique<ScratchText>());
    if (!files.back()->Hold(text)) {
      return Status::Failed(std::string("cannot keep the data for gnuplot: ") +
                            std::strerror(errno));
    }
    argv.push_back(DeviceName(files.back()->Get()));
    inherited.push_back(files.back()->Get());
  }
  argv.push_back(DeviceName(picture.fd));
  inherited.push_back(picture.fd);
  argv.insert(argv.end(), words.begin(), words.end());
  const StatusOr<ChildResult> ran =
      RunChild(gnuplot, argv, TerminalDefinition(picture.format) + std::string(script), inherited);
  if (!ran.ok()) {
    return ran.status();
  }
  const ChildResult& result = *ran;
  if (result.stopped) {
    return Status::Failed("gnuplot was stopped by a signal");
  }
  if (result.exited && result.status == 0) {
    return WholePicture(picture)
               ? Status::Ok()
               : Status::Failed("gnuplot left the picture incomplete (is the disk full?)");
  }
  const std::string said = WithoutTrailingNewlines(result.err);
  return Status::Failed("gnuplot " + DescribeChildEnd(result.wait_status) +
                        (said.empty() ? "" : ": " + said));
}

}  // namespace

std::string_view PlotScript() { return {kPlotScript, sizeof kPlotScript - 1}; }

std::string_view ExperimentPlotScript() {
  return {kExperimentPlotScript, sizeof kExperimentPlotScript - 1};
}

std::string_view ComparisonPlotScript() {
  return {kComparePlotScript, sizeof kComparePlotScript - 1};
}

bool GnuplotAvailable() { return !FindInPath("gnuplot").empty(); }

std::optional<PictureFormat> PictureFormatNamed(const std::string& extension) {
  if (extension.empty()) {
    return PictureFormat::kSvg;
  }
  for (const auto& [name, format] : kPictureExtensions) {
    if (extension == name) {
      return format;
    }
  }
  return std::nullopt;
}

std::string PictureExtensions() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kPictureExtensions); ++i) {
    text += std::string(i == 0                                   ? ""
                        : i + 1 == std::size(kPictureExtensions) ? " or "
                                                                 : ", ") +
            "." + kPictureExtensions[i].first;
  }
  return text;
}

Status DrawPlot(const std::string& summary_csv, const Picture& picture) {
  return RunGnuplot(PlotScript(), {summary_csv}, picture, {});
}

Status DrawPlot(const std::string& summary_csv, LengthSpan trained, LengthSpan beyond,
                const Picture& picture) {
  return RunGnuplot(PlotScript(), {summary_csv}, picture, {SpanText(trained), SpanText(beyond)});
}

Status DrawComparisonPlot(const std::string& a_csv, const std::string& b_csv,
                          const Picture& picture) {
  return RunGnuplot(ComparisonPlotScript(), {a_csv, b_csv}, picture, {});
}

// The names are words of letters, digits, '-' and '_', so they stand in a
// quoted string as they are.
Status DrawExperimentPlot(const std::string& data_csv, const std::vector<std::string>& names,
                          bool logscale, const Picture& picture) {
  std::string words;
  for (const std::string& name : names) {
    words += (words.empty() ? "" : " ") + name;
  }
  const std::string script = "setups = " + std::to_string(names.size()) + "\nnames = \"" + words +
                             "\"\ncontrol = \"" + ControlPhrase(names[0]) +
                             "\"\nlogscale = " + (logscale ? "1" : "0") + "\n" +
                             std::string(ExperimentPlotScript());
  return RunGnuplot(script, {data_csv}, picture, {});
}

}  // namespace study
