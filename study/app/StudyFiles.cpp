/*
 * Prepares the output files of a study before any work and delivers them after it. OpenStudyFiles
 * checks the names, the drawing programs, standard output and the aliases, then creates a pending
 * file for each output asked for. The caller fills those files, and Deliver finishes them, prints
 * the tables and commits, in that order, so that a failure before the commit leaves no file
 * behind. The outputs are found by walking OptionRows() and following each row's pointers to
 * members, into StudyOptions for the name and into StudyFiles for the pending file.
 */
#include "app/StudyFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <variant>

#include "app/StudySignals.h"
#include "posix/Descriptors.h"
#include "posix/FileIdentity.h"
#include "posix/StopSignals.h"
#include "record/TextFields.h"
#include "report/GraphPicture.h"
#include "report/Plot.h"

namespace study {

namespace {

// The output options, in the order of the rows: the order the files are
// opened, finished and committed in.
std::vector<const FileValue*> Outputs() {
  std::vector<const FileValue*> outputs;
  for (const OptionRow& row : OptionRows()) {
    if (row.file == FileRole::kOutput) {
      // std::get throws when the row holds another kind of value, so a row marked as an output has
      // to hold a FileValue. The pointer stays good because the rows live in a static vector.
      outputs.push_back(&std::get<FileValue>(row.value));
    }
  }
  return outputs;
}

// Each file given to an option of `role`, with the option: ("--plot", "p.svg").
std::vector<std::pair<std::string, std::string>> FilesOf(FileRole role,
                                                         const StudyOptions& options) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const OptionRow& row : OptionRows()) {
    const std::string option = std::string("--") + row.name;
    if (row.file != role) {
      continue;
    }
    // An empty field stands for an option that was not given, here and in the checks below.
    if (const auto* file = std::get_if<FileValue>(&row.value);
        file != nullptr && !(options.*file->field).empty()) {
      files.emplace_back(option, options.*file->field);
    }
    // A set gives one pair for each of its files, so the option's name repeats: "--merge a b"
    // gives ("--merge", "a") and ("--merge", "b").
    if (const auto* set = std::get_if<FilesValue>(&row.value)) {
      for (const std::string& name : options.*set->field) {
        files.emplace_back(option, name);
      }
    }
  }
  return files;
}

// An empty target leaves `*file` null, which is how All() later tells that the output was not
// asked for.
Status Open(const std::string& target, bool compressible, std::unique_ptr<PendingFile>* file) {
  if (target.empty()) {
    return Status::Ok();
  }
  StatusOr<std::unique_ptr<PendingFile>> created = PendingFile::Create(target);
  if (!created.ok()) {
    return created.status();
  }
  *file = *std::move(created);
  // Compression is chosen here, before the caller has the file and can write anything to it.
  if (compressible && NamesGzip(target)) {
    (*file)->Compress();
  }
  return Status::Ok();
}

// Stops at the first failure and leaves the files created so far in `files`; OpenStudyFiles
// discards them.
Status OpenAll(const StudyOptions& options, StudyFiles* files) {
  for (const FileValue* output : Outputs()) {
    if (Status status =
            Open(options.*output->field, output->compressible, &(files->*output->pending));
        !status.ok()) {
      return status;
    }
  }
  return Status::Ok();
}

}  // namespace

// The pointers are borrowed from the members and dangle once Discard has run.
std::vector<PendingFile*> StudyFiles::All() const {
  std::vector<PendingFile*> all;
  for (const FileValue* output : Outputs()) {
    if (this->*output->pending != nullptr) {
      all.push_back((this->*output->pending).get());
    }
  }
  return all;
}

Status StudyFiles::Finish() {
  // False comes first: the files that replace their target, then those written in place.
  for (const bool in_place : {false, true}) {
    for (PendingFile* file : All()) {
      if (file->InPlace() != in_place) {
        continue;
      }
      if (Status status = file->Finish(); !status.ok()) {
        // Frees the very files the loop is walking, so the return has to follow at once.
        Discard();
        return status;
      }
    }
  }
  return Status::Ok();
}

// The members are reset whatever the outcome, so no pending file outlives its commit.
Status StudyFiles::Commit() {
  Status status = PendingFile::CommitAll(All());
  Discard();
  return status;
}

Status StudyFiles::Deliver(const std::string& tables) {
  // Set before anything is finished or printed, and not put back: the signal stays ignored for the
  // rest of the process.
  std::signal(SIGPIPE, SIG_IGN);
  Status finished = Finish();
  // Looked at before the result of Finish, so that a stop signal ends the process as such and is
  // not reported as a failed file.
  HonourStopSignal(*this);
  if (!finished.ok()) {
    return finished;
  }
  const bool printed = WriteAllUnlessStopped(STDOUT_FILENO, tables, StopSignalDescriptor());
  // Kept at once, since the calls in HonourStopSignal may overwrite errno before the message is
  // made.
  const int cause = errno;
  HonourStopSignal(*this);
  if (!printed) {
    // A failed Finish has discarded the files already; here they are finished and still held.
    Discard();
    return Status::Failed("cannot write the tables to standard output: " +
                          std::string(std::strerror(cause)));
  }
  // The tables are out by now, so a commit that fails is reported after they have been printed.
  return Commit();
}

void StudyFiles::Discard() {
  for (const FileValue* output : Outputs()) {
    (this->*output->pending).reset();
  }
}

std::vector<std::pair<std::string, std::string>> RequestedOutputs(const StudyOptions& options) {
  return FilesOf(FileRole::kOutput, options);
}

// Looks at outputs alone: an input such as --experiment may also be marked as made from runs, but
// does not count here.
bool OutputsNeedRuns(const StudyOptions& options) {
  const std::vector<const FileValue*> outputs = Outputs();
  return std::any_of(outputs.begin(), outputs.end(), [&options](const FileValue* output) {
    return output->from_runs && !(options.*output->field).empty();
  });
}

std::string FilesWithoutRuns() {
  std::vector<const OptionRow*> rows;
  for (const OptionRow& row : OptionRows()) {
    const auto* file = std::get_if<FileValue>(&row.value);
    if (file != nullptr && !file->from_runs && (row.commands & CommandBit(Command::kStudy)) != 0) {
      rows.push_back(&row);
    }
  }
  // Moves the outputs to the front and keeps the table's order within each group. The table has
  // --checkpoint before --runs-csv, and the text becomes "--runs-csv and --checkpoint".
  std::stable_partition(rows.begin(), rows.end(),
                        [](const OptionRow* row) { return row->file == FileRole::kOutput; });
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Commas stand between all but the last two names: three would read "--a, --b and --c".
    text += (i == 0                 ? ""
             : i + 1 == rows.size() ? " and "
                                    : ", ") +
            std::string("--") + rows[i]->name;
  }
  return text;
}

Status CheckAliases(const StudyOptions& options) {
  const std::vector<std::pair<std::string, std::string>> outputs = RequestedOutputs(options);
  // Worked out once, since each output is compared with every input.
  std::vector<std::pair<std::string, std::string>> inputs;  // option, identity
  for (const auto& [option, file] : FilesOf(FileRole::kInput, options)) {
    inputs.emplace_back(option, FileIdentity(file));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string identity = FileIdentity(outputs[i].second);
    // Starting past i compares each pair once and no output with itself.
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (identity == FileIdentity(outputs[j].second)) {
        return Status::BadInput(outputs[i].first + " and " + outputs[j].first +
                                " name the same file");
      }
    }
    for (const auto& [option, input] : inputs) {
      if (identity == input) {
        return Status::BadInput(outputs[i].first + " names a file that " + option + " reads");
      }
    }
  }
  return Status::Ok();
}

namespace {

// Refuses, saying why, a picture that gnuplot or dot is to draw when there
// is no such program.
Status CheckDrawers(const StudyOptions& options) {
  // DotForm dereferences its lookup unchecked, so CheckFormats must have accepted the name first.
  // The program is looked for only when a picture is wanted; DOT text needs none.
  if (!options.dot.empty() && DotForm(options.dot) != GraphForm::kText && !DotAvailable()) {
    return Status::BadInput("--dot draws ." + ExtensionOf(options.dot) +
                            " with dot, and there is none in PATH (see --help)");
  }
  for (const OptionRow& row : OptionRows()) {
    const auto* file = std::get_if<FileValue>(&row.value);
    // gnuplot is looked for only once a drawn output is found to be given, so a study without
    // pictures does not depend on it.
    if (file != nullptr && file->drawn && !(options.*file->field).empty() && !GnuplotAvailable()) {
      return Status::BadInput(std::string("--") + row.name +
                              " needs gnuplot, and there is none in PATH (see --help)");
    }
  }
  return Status::Ok();
}

// The extensions a report's page may have; none is one too.
const char* const kPageExtensions[] = {"html", "htm"};

bool IsPageName(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  // The extension is in lower case already, so "Study.HTM" and plain "study" pass, while
  // "study.txt" does not.
  return extension.empty() || std::find(std::begin(kPageExtensions), std::end(kPageExtensions),
                                        extension) != std::end(kPageExtensions);
}

// Refuses, saying why, a plot, a report or a graph whose name's extension
// asks for a format that it is not made in, and a checkpoint named as a
// gzip file, which it is never written as.
Status CheckFormats(const StudyOptions& options) {
  if (!options.plot.empty() && !PictureFormatNamed(ExtensionOf(options.plot))) {
    return Status::BadInput("--plot draws SVG, PNG or PDF, as the name's extension says (" +
                            PictureExtensions() + "), not " +
                            QuotedCell("." + ExtensionOf(options.plot)) + " (see --help)");
  }
  if (!options.dot.empty() && !GraphFormNamed(ExtensionOf(options.dot))) {
    return Status::BadInput("--dot draws a picture for a name ending in " +
                            GraphPictureExtensions() + " and writes the DOT text for " +
                            GraphTextExtensions() + ", not " +
                            QuotedCell("." + ExtensionOf(options.dot)) + " (see --help)");
  }
  if (!options.checkpoint.empty() && NamesGzip(options.checkpoint)) {
    return Status::BadInput(
        "--checkpoint keeps a plain file that it appends to, not a .gz one (see --help)");
  }
  if (!options.report.empty() && !IsPageName(options.report)) {
    return Status::BadInput("--report writes an HTML page, to a name ending in ." +
                            std::string(kPageExtensions[0]) + " or ." + kPageExtensions[1] +
                            ", not " + QuotedCell("." + ExtensionOf(options.report)) +
                            " (see --help)");
  }
  return Status::Ok();
}

}  // namespace

std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // Covers a dot in a directory's name as well as a leading one: in "out.d/plot" the dot is at 3
  // and the name starts at 6, and in "out/.png" both are at 4. Neither has an extension.
  if (dot == std::string::npos || dot <= name) {
    return "";
  }
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    // std::tolower is undefined for a negative value, which a plain char outside ASCII may have,
    // hence the cast to unsigned char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension;
}

PictureFormat PlotFormat(const std::string& path) { return *PictureFormatNamed(ExtensionOf(path)); }

GraphForm DotForm(const std::string& path) { return *GraphFormNamed(ExtensionOf(path)); }

bool NamesGzip(const std::string& path) { return ExtensionOf(path) == "gz"; }

// Whatever can be refused without creating anything is checked first, so that those refusals have
// nothing to clean up. The formats come before the drawers, which rely on accepted names.
Status OpenStudyFiles(const StudyOptions& options, StudyFiles* files) {
  if (Status status = CheckFormats(options); !status.ok()) {
    return status;
  }
  if (Status status = CheckDrawers(options); !status.ok()) {
    return status;
  }
  // Must come before any file is created: with descriptor 1 closed, a newly opened file could be
  // given that number and receive the tables.
  if (!WritableDescriptor(STDOUT_FILENO)) {
    return Status::Failed("cannot write the tables to standard output: " +
                          std::string(std::strerror(EBADF)));
  }
  if (Status status = CheckAliases(options); !status.ok()) {
    return Status::BadInput(status.Message() + " (see --help)");
  }
  // A font size of 0 means that none was given, and the empty optional passes that on to the
  // drawing.
  files->plot_look = {options.plot_size,
                      options.font_size > 0 ? std::optional<int>(options.font_size) : std::nullopt};
  if (Status status = OpenAll(options, files); !status.ok()) {
    HonourStopSignal(*files);  // while a FIFO waited for its reader
    files->Discard();
    // Only a name that the user can correct gets the hint to the help; a filesystem's refusal
    // keeps its message as it is.
    return status.ExitStatus() == kExitBadInput
               ? Status::BadInput(status.Message() + " (see --help)")
               : status;
  }
  return Status::Ok();
}

}  // namespace study
