#ifndef QUORVANE_STUDY_REPORT_GRAPHPICTURE_H_
#define QUORVANE_STUDY_REPORT_GRAPHPICTURE_H_

#include <optional>
#include <string>

#include "posix/Status.h"

namespace study {

// How a program's graph is written by the name it goes to: as its DOT text,
// or as a picture that Graphviz's dot, run as a child process without a
// shell, draws from that text. The text reaches dot as its standard input
// and the picture comes back as its standard output, so no file name of the
// user's ever reaches it.

enum class GraphForm { kText, kSvg, kPng, kPdf };

// The form that a file name's extension asks for, given in lower case
// without its dot: "dot", "gv" or none for the text, "svg", "png" or "pdf"
// for a picture; none for another extension.
std::optional<GraphForm> GraphFormNamed(const std::string& extension);

// The extensions GraphFormNamed knows, the drawn ones first: ".svg, .png or
// .pdf" and ".dot, .gv or none".
std::string GraphPictureExtensions();
std::string GraphTextExtensions();

// Whether an executable `dot` lies in the directories of PATH.
bool DotAvailable();

// The picture of `form` that dot draws from the DOT text `graph`, when dot
// ended with status 0 and wrote something; otherwise failed, saying what
// went wrong with the first line of what dot wrote on standard error. A
// stop signal caught meanwhile ends dot and the call at once.
// REQUIRES: `form` is not kText.
StatusOr<std::string> DrawGraph(const std::string& graph, GraphForm form);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_GRAPHPICTURE_H_
