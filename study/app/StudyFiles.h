#ifndef QUORVANE_STUDY_APP_STUDYFILES_H_
#define QUORVANE_STUDY_APP_STUDYFILES_H_

#include <memory>
#include <string>
#include <vector>

#include "app/StudyOptions.h"
#include "posix/PendingFile.h"
#include "posix/Status.h"
#include "report/GraphPicture.h"
#include "report/Plot.h"

namespace study {

// The output files a study, merge or comparison was asked for, each pending
// until the end (see PendingFile.h), and what they need before any work
// starts. The caller fills them and then delivers them with its tables all
// at once; a member is null when its option was not given. Each member is
// the pending file of one output row of OptionRows(), which lists them.
struct StudyFiles {
  std::unique_ptr<PendingFile> runs;
  std::unique_ptr<PendingFile> summary;
  std::unique_ptr<PendingFile> plot;
  std::unique_ptr<PendingFile> dot;
  std::unique_ptr<PendingFile> algorithms;
  std::unique_ptr<PendingFile> report;
  // How the plot's file is drawn, by --plot-size and --font-size; the
  // report's copy of the plot keeps the screen's look.
  PictureLook plot_look;

  // Readies every file for its commit: those replaced first, then those
  // written in place, so that a device is written only once everything
  // that can fail elsewhere has not. On failure discards them all.
  Status Finish();
  // Commits every file together (PendingFile::CommitAll): on failure every
  // target is as it was. REQUIRES: Finish succeeded.
  Status Commit();
  void Discard();

  // Finishes the files, writes `tables` to standard output, and only then
  // commits the files: so a study whose tables cannot be written (a closed
  // or full output, a broken pipe, which fails as EPIPE here rather than
  // killing the process) fails with no file; a failure is bad input when a
  // target has become a checkpoint in use by another study. A stop signal
  // caught before the commit ends the process by that signal with no file;
  // once the commit has begun, it completes. REQUIRES: every file written.
  Status Deliver(const std::string& tables);

 private:
  std::vector<PendingFile*> All() const;
};

// The output options given, each with its file ("--plot", "p.svg"), in the
// order of OptionRows().
std::vector<std::pair<std::string, std::string>> RequestedOutputs(const StudyOptions& options);

// Whether an output given is made from runs, which a shard without seeds has none of.
bool OutputsNeedRuns(const StudyOptions& options);
// The file options a study without runs may still be given, its outputs
// first: "--runs-csv and --checkpoint".
std::string FilesWithoutRuns();

// Refuses, as bad input, two outputs that name one file, and an output
// that names a file that an input option (--merge, --compare, --against,
// --checkpoint) reads, under any spelling: through links, hard links, relative and
// absolute names.
Status CheckAliases(const StudyOptions& options);

// The extension of a file name's last part, after its last dot, in lower
// case: "png" for "out/Plot.PNG"; empty when it has none, a leading dot
// being part of the name.
std::string ExtensionOf(const std::string& path);

// The format --plot draws `path` in, by its extension.
// REQUIRES: OpenStudyFiles accepted `path` for --plot.
PictureFormat PlotFormat(const std::string& path);

// The form --dot writes `path` in, by its extension.
// REQUIRES: OpenStudyFiles accepted `path` for --dot.
GraphForm DotForm(const std::string& path);

// Whether `path` names a gzip file: its extension is "gz", in any case.
bool NamesGzip(const std::string& path);

// Checks what the outputs need and creates their pending files, before any
// work. Fails saying why in one line, with nothing created: bad input for
// a name that cannot be used (aliases, a missing
// directory, a directory, no permission), a plot or report without gnuplot,
// or a plot or report whose extension asks for a format it is not made in
// (a plot is SVG, PNG or PDF, a report HTML or none, a graph the DOT text or a
// picture that dot draws), a checkpoint named as a gzip file, or a graph
// picture without dot; failed for a filesystem that refuses (read-only,
// full, out of inodes) or a standard output that is closed. A stop signal
// caught meanwhile (a FIFO waiting for its reader) ends the process by that
// signal.
Status OpenStudyFiles(const StudyOptions& options, StudyFiles* files);

}  // namespace study

#endif  // QUORVANE_STUDY_APP_STUDYFILES_H_
