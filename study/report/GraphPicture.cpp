/*
 * Maps a file extension to the form a graph is written in, and gets pictures by piping the DOT
 * text through Graphviz's dot. The two extension tables serve both the lookup and the lists shown
 * to users, so an entry added there reaches both. DrawGraph searches PATH anew on each call, so it
 * does not depend on an earlier DotAvailable.
 */
#include "report/GraphPicture.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "posix/ChildProcess.h"

namespace study {

namespace {

struct NamedForm {
  const char* extension;  // "" for a name without one
  GraphForm form;
};

const NamedForm kPictureForms[] = {
    {"svg", GraphForm::kSvg}, {"png", GraphForm::kPng}, {"pdf", GraphForm::kPdf}};
const NamedForm kTextForms[] = {{"dot", GraphForm::kText}, {"gv", GraphForm::kText}};

// ".a, .b or .c" of `forms`, then "or none" when `none` is true.
template <std::size_t N>
std::string Listed(const NamedForm (&forms)[N], bool none) {
  std::vector<std::string> words;
  for (const NamedForm& named : forms) {
    words.push_back(std::string(".") + named.extension);
  }
  if (none) {
    words.emplace_back("none");
  }
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The last word is joined by "or", the ones between by commas; a single word stands alone.
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  }
  return text;
}

const char* DotLanguage(GraphForm form) {
  switch (form) {
    case GraphForm::kPng:
      return "-Tpng";
    case GraphForm::kPdf:
      return "-Tpdf";
    case GraphForm::kSvg:
    case GraphForm::kText:
      // kText has no picture format and gets the SVG option only because something must be
      // returned; callers rule it out.
      break;
  }
  return "-Tsvg";
}

}  // namespace

std::optional<GraphForm> GraphFormNamed(const std::string& extension) {
  if (extension.empty()) {
    return GraphForm::kText;
  }
  for (const NamedForm& named : kPictureForms) {
    if (extension == named.extension) {
      return named.form;
    }
  }
  for (const NamedForm& named : kTextForms) {
    if (extension == named.extension) {
      return named.form;
    }
  }
  return std::nullopt;
}

std::string GraphPictureExtensions() { return Listed(kPictureForms, false); }

std::string GraphTextExtensions() { return Listed(kTextForms, true); }

bool DotAvailable() { return !FindInPath("dot").empty(); }

StatusOr<std::string> DrawGraph(const std::string& graph, GraphForm form) {
  const std::string dot = FindInPath("dot");
  if (dot.empty()) {
    return Status::Failed("dot not found in PATH");
  }
  StatusOr<ChildResult> ran = RunChild(dot, {"dot", DotLanguage(form)}, graph);
  if (!ran.ok()) {
    return std::move(ran).status();
  }
  ChildResult& result = *ran;
  if (result.stopped) {
    return Status::Failed("dot was stopped by a signal");
  }
  // Status 0 with no output also counts as a failure, so a caller never receives an empty picture.
  if (result.exited && result.status == 0 && !result.out.empty()) {
    return std::move(result.out);
  }
  // Without a newline find() gives npos, and substr then takes the whole message.
  const std::string said = result.err.substr(0, result.err.find('\n'));
  return Status::Failed("dot " + DescribeChildEnd(result.wait_status) +
                        (said.empty() ? "" : ": " + said));
}

}  // namespace study
