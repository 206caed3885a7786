#include "report/Plot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "ComparePlotScript.h"
#include "ExperimentPlotScript.h"
#include "LayoutScript.h"
#include "PlotScript.h"
#include "posix/ChildProcess.h"
#include "posix/Descriptors.h"
#include "report/ExperimentTable.h"

namespace study {

namespace {

// How many bytes at the end of the picture are searched for the closing tag. The tag takes 6, so
// it is found with up to 58 bytes of white space after it.
constexpr std::size_t kTailLength = 64;

// The units of a print size, and how many of each make an inch.
const std::pair<const char*, double> kPrintUnits[] = {{"in", 1}, {"cm", 2.54}, {"mm", 25.4}};

const std::pair<const char*, PictureFormat> kPictureExtensions[] = {
    {"svg", PictureFormat::kSvg}, {"png", PictureFormat::kPng}, {"pdf", PictureFormat::kPdf}};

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

// "3.5", "12" or ".5" as a number: digits with at most one point, no sign
// or exponent; none for anything else.
std::optional<double> PlainDecimal(const std::string& text) {
  const bool digits = text.find_first_not_of("0123456789.") == std::string::npos &&
                      text.find_first_of("0123456789") != std::string::npos &&
                      std::count(text.begin(), text.end(), '.') <= 1;
  if (!digits) {
    return std::nullopt;
  }
  return std::strtod(text.c_str(), nullptr);
}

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

constexpr double kPointsPerInch = 72;
// How wide a character of the plots' sans-serif text is on average, and
// how far apart gnuplot sets its lines, in ems; the first errs large, so
// that a text the layout fits to a width fits it.
constexpr double kCharacterEms = 0.55;
constexpr double kLineEms = 1.5;
constexpr double kCairoFontScale = 72.0 / 96;

// `format` filled in with numbers, as snprintf does; short texts only.
template <typename... Numbers>
std::string Printf(const char* format, Numbers... numbers) {
  char text[96];
  std::snprintf(text, sizeof text, format, numbers...);
  return text;
}

// The command that sets the picture's terminal, whose text gnuplot's
// sprintf completes with the script's own size, w and h, where no print
// size is asked. The cairo terminals take the SVG's size in pixels as
// PNG's and as PDF's in points, and the PDF's fonts and lines are kept at
// the scale of the others' (pdfcairo halves both by default), so that the
// three formats look alike; at a print size the PNG's pixels are
// kPrintDpi to the inch, and its fonts and lines scaled by as much, and
// the cairo terminals' fonts, which they set for 96 pixels to the inch,
// are scaled by kCairoFontScale, so that a font of N points is N points
// tall on paper in every format.
std::string TerminalCommand(const Picture& picture) {
  const std::string look = " enhanced font 'sans," + std::to_string(FontPoints(picture.look)) +
                           "' background rgb 'white'";
  const std::optional<PrintSize>& size = picture.look.size;
  switch (picture.format) {
    case PictureFormat::kSvg:
      if (size) {
        return "\"set terminal svg size " +
               Printf("%.0f,%.0f", size->width * kPointsPerInch, size->height * kPointsPerInch) +
               " dynamic" + look + "\"";
      }
      return "sprintf(\"set terminal svg size %d,%d dynamic" + look + "\", w, h)";
    case PictureFormat::kPng:
      if (size) {
        const double scale = kPrintDpi / kPointsPerInch;
        return "\"set terminal pngcairo size " +
               Printf("%.0f,%.0f", size->width * kPrintDpi, size->height * kPrintDpi) +
               Printf(" fontscale %.4f linewidth %.4f", scale * kCairoFontScale, scale) + look +
               "\"";
      }
      return "sprintf(\"set terminal pngcairo size %d,%d" + look + "\", w, h)";
    case PictureFormat::kPdf:
      if (size) {
        return "\"set terminal pdfcairo size " +
               Printf("%.4fin,%.4fin", size->width, size->height) +
               Printf(" fontscale %.4f linewidth 2", kCairoFontScale) + look + "\"";
      }
      break;
  }
  return "sprintf(\"set terminal pdfcairo size %.4fin,%.4fin fontscale 1 linewidth 2" + look +
         "\", w / 72.0, h / 72.0)";
}

// The headings' font size of `look`.
int HeadingPoints(const PictureLook& look) {
  return FontPoints(look) + (look.size ? kPrintHeadingPoints : kHeadingPoints);
}

// What every script finds defined ahead of it, as layout.gp lists it: the
// picture's terminal, its headings' font and, at a print size, its sides
// and the characters and lines it holds; then layout.gp itself.
std::string Prelude(const Picture& picture) {
  const std::optional<PrintSize>& size = picture.look.size;
  std::string prelude = "picture_terminal(w, h) = " + TerminalCommand(picture) +
                        "\nheading_font = \"," + std::to_string(HeadingPoints(picture.look)) +
                        "\"\npaper = " + (size ? "1" : "0") + "\n";
  if (size) {
    const double width = size->width * kPointsPerInch;
    const double height = size->height * kPointsPerInch;
    const double em = FontPoints(picture.look);
    prelude += Printf("paper_width = %.4f\npaper_height = %.4f\n", width, height) +
               Printf("paper_columns = %.3f\npaper_lines = %.3f\nheading_columns = %.3f\n",
                      width / (em * kCharacterEms), height / (em * kLineEms),
                      width / (HeadingPoints(picture.look) * kCharacterEms));
  }
  return prelude + std::string(LayoutScript());
}

// Gives the SVG file drawn at a print size its width and height in inches,
// which gnuplot's svg terminal, sized in its user units, leaves out.
Status SetSvgSize(const Picture& picture) {
  std::string svg;
  if (lseek(picture.fd, 0, SEEK_SET) != 0 || !ReadAll(picture.fd, &svg)) {
    return Status::Failed(std::string("cannot read the picture back: ") + std::strerror(errno));
  }
  const std::size_t start = svg.find("<svg");
  if (start == std::string::npos) {
    return Status::Failed("gnuplot wrote no <svg> element");
  }
  svg.insert(start + 4, Printf(R"( width="%gin" height="%gin")", picture.look.size->width,
                               picture.look.size->height));
  if (lseek(picture.fd, 0, SEEK_SET) != 0 || !WriteAll(picture.fd, svg)) {
    return Status::Failed(std::string("cannot size the picture: ") + std::strerror(errno));
  }
  return Status::Ok();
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
      RunChild(gnuplot, argv, Prelude(picture) + std::string(script), inherited);
  if (!ran.ok()) {
    return ran.status();
  }
  const ChildResult& result = *ran;
  if (result.stopped) {
    return Status::Failed("gnuplot was stopped by a signal");
  }
  if (result.exited && result.status == 0) {
    if (!WholePicture(picture)) {
      return Status::Failed("gnuplot left the picture incomplete (is the disk full?)");
    }
    return picture.format == PictureFormat::kSvg && picture.look.size ? SetSvgSize(picture)
                                                                      : Status::Ok();
  }
  const std::string said = WithoutTrailingNewlines(result.err);
  return Status::Failed("gnuplot " + DescribeChildEnd(result.wait_status) +
                        (said.empty() ? "" : ": " + said));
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

std::string_view LayoutScript() { return {kLayoutScript, sizeof kLayoutScript - 1}; }

int FontPoints(const PictureLook& look) {
  if (look.font_points) {
    return *look.font_points;
  }
  if (!look.size) {
    return kDefaultFontPoints;
  }
  const int fitting = static_cast<int>(look.size->height * kPointsPerInch / kPrintTextLines);
  return std::clamp(fitting, kMinPrintFontPoints, kPrintFontPoints);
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

std::optional<PrintSize> PrintSizeNamed(const std::string& text) {
  for (const auto& [unit, per_inch] : kPrintUnits) {
    const std::size_t length = std::strlen(unit);
    if (text.size() <= length || text.compare(text.size() - length, length, unit) != 0) {
      continue;
    }
    const std::string sides = text.substr(0, text.size() - length);
    const std::size_t cross = sides.find('x');
    if (cross == std::string::npos) {
      return std::nullopt;
    }
    const std::optional<double> width = PlainDecimal(sides.substr(0, cross));
    const std::optional<double> height = PlainDecimal(sides.substr(cross + 1));
    if (!width || !height) {
      return std::nullopt;
    }
    const PrintSize size{*width / per_inch, *height / per_inch};
    for (const double side : {size.width, size.height}) {
      if (side < kMinPrintInches || side > kMaxPrintInches) {
        return std::nullopt;
      }
    }
    return size;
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
