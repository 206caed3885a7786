#ifndef QUORVANE_STUDY_REPORT_PLOT_H_
#define QUORVANE_STUDY_REPORT_PLOT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/Status.h"
#include "report/Summary.h"

namespace study {

// Draws a study's summary as a picture with gnuplot, run as a child
// process on the script plot.gp, which the build compiles into this unit.
// The script reaches gnuplot as its standard input; the data and the
// picture reach it as inherited descriptors, named /dev/fd/N in its
// arguments (ARG1, ARG2), so no file name of the user's ever reaches it and
// the picture can go to a file that has no name yet.
//
// The data is a summary CSV with a header row; the script reads its columns
// by name: generation, runs, average_median, best_q1, best_median, best_q3,
// p_solved, p_low, p_high, and, when generality was measured,
// general_median, beyond_median, p_general, pg_low, pg_high. Empty
// generality columns mean the measure was off.
//
// The comparison of two studies is drawn the same way from the script
// compare.gp, with the two studies' data and the picture as ARG1 to ARG3;
// its data is what ComparisonPlotData writes.

// An experiment's setups are drawn from the script experiment.gp, with the
// data ExperimentPlotData writes and the picture as ARG1 and ARG2, after
// the few definitions it asks for.
//
// Every script sets its terminal by `eval picture_terminal(WIDTH, HEIGHT)`,
// its own size in SVG pixels, a function this unit defines ahead of the
// script for the picture's format and look, after which come the
// definitions of layout.gp: how a logarithmic axis is labelled (`eval
// log_tics(AXIS)`, "1 2 5 10 ... 500 10³ 2·10³ ..."), and the layout of a
// picture drawn at a print size, which follows its size and font.

// The formats a picture is drawn in: SVG by gnuplot's svg terminal, PNG
// and PDF by its cairo terminals, at the same size and font.
enum class PictureFormat { kSvg, kPng, kPdf };

// A picture's size on paper, in inches, each side from kMinPrintInches to
// kMaxPrintInches.
struct PrintSize {
  double width;
  double height;
};
constexpr double kMinPrintInches = 0.5;
constexpr double kMaxPrintInches = 40;

// A print size written "WxH" and a unit, "in", "cm" or "mm": "3.5x2.5in",
// "9x6cm"; none for anything else or a side out of range.
std::optional<PrintSize> PrintSizeNamed(const std::string& text);

// A picture drawn at a print size has that size in every format: an SVG
// of that width and height, whose user unit is the point; a PNG of
// kPrintDpi pixels per inch, its fonts and lines scaled to match; a PDF
// page of that many points (72 to the inch).
constexpr int kPrintDpi = 300;

// The font size pictures are drawn in unless asked otherwise, in points
// (SVG user units): kDefaultFontPoints at the screen's size, and at a print
// size kPrintFontPoints, a size that reads in a column of a paper, for a
// picture at least kPrintTextLines of it tall, and for a shorter one the
// size that many lines fit, down to kMinPrintFontPoints (8 pt from 3⅓ in
// tall, 6 pt at 2.5 in). At a print size the headings are
// kPrintHeadingPoints larger than the text rather than kHeadingPoints; and
// a request may take the range from kMinFontPoints to kMaxFontPoints.
constexpr int kDefaultFontPoints = 11;
constexpr int kPrintFontPoints = 8;
constexpr int kMinPrintFontPoints = 6;
constexpr int kPrintTextLines = 30;
constexpr int kHeadingPoints = 3;
constexpr int kPrintHeadingPoints = 1;
constexpr int kMinFontPoints = 4;
constexpr int kMaxFontPoints = 48;

// How a picture is drawn beside its format.
struct PictureLook {
  std::optional<PrintSize> size;   // none: the script's own size, in SVG pixels
  std::optional<int> font_points;  // none: the default for the size
};

// The font size `look` draws its text in.
int FontPoints(const PictureLook& look);

// A file open for a picture, and the format and look to draw it in.
struct Picture {
  int fd;  // open for reading and writing, above 2; gnuplot reopens and truncates it
  PictureFormat format;
  PictureLook look = {};
};

// The format that a file name's extension asks for, given in lower case
// without its dot: "svg", "png" or "pdf", and SVG for a name without one;
// none for another extension.
std::optional<PictureFormat> PictureFormatNamed(const std::string& extension);
// The extensions PictureFormatNamed knows: ".svg, .png or .pdf".
std::string PictureExtensions();

// The embedded plot scripts, byte for byte as kept beside this unit.
std::string_view PlotScript();
std::string_view ComparisonPlotScript();
std::string_view ExperimentPlotScript();
std::string_view LayoutScript();

// Whether an executable `gnuplot` lies in the directories of PATH.
bool GnuplotAvailable();

// Draws the summary CSV `summary_csv` into `picture`. Ok when gnuplot
// ended with status 0 and the file holds a whole picture (it ends as its
// format's files end, in "</svg>", PNG's IEND chunk or "%%EOF": gnuplot
// does not notice a write that fails, on a full disk for one). Otherwise
// fails saying what went wrong, with what gnuplot wrote on standard error;
// the file may then hold a partial picture or none. A stop signal caught
// meanwhile ends gnuplot and the call at once.
Status DrawPlot(const std::string& summary_csv, const Picture& picture);
// The same naming the lengths `trained` and `beyond` in the generality's
// titles, as ARG3 and ARG4, where the call above names those of the
// defaults.
Status DrawPlot(const std::string& summary_csv, LengthSpan trained, LengthSpan beyond,
                const Picture& picture);

// Draws the comparison of the studies whose plot data are `a_csv` and
// `b_csv` into `picture`, and fails as DrawPlot does.
Status DrawComparisonPlot(const std::string& a_csv, const std::string& b_csv,
                          const Picture& picture);

// Draws an experiment's setups, whose plot data is `data_csv`, named by
// `names` in order, the first the control (its title's ControlPhrase), into `picture`,
// on a logarithmic axis of passes when `logscale`; fails as DrawPlot does.
// REQUIRES: every name IsSetupWord.
Status DrawExperimentPlot(const std::string& data_csv, const std::vector<std::string>& names,
                          bool logscale, const Picture& picture);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_PLOT_H_
