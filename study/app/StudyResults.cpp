#include "app/StudyResults.h"

#include <memory>

#include "app/Messages.h"
#include "app/StudyPage.h"
#include "app/StudySignals.h"
#include "posix/PendingFile.h"
#include "posix/StopSignals.h"
#include "report/GraphPicture.h"
#include "report/MergeFiles.h"

namespace study {

namespace {

// Writes what `make` gives to `file`, made only when the file is asked for.
Status Write(const std::unique_ptr<PendingFile>& file, const std::function<std::string()>& make) {
  return file != nullptr && make ? file->Write(make()) : Status::Ok();
}

// Writes the graph that `results` makes to `file` in the form its name asks for.
Status WriteGraph(const StudyResults& results, const std::unique_ptr<PendingFile>& file) {
  if (file == nullptr || !results.graph) {
    return Status::Ok();
  }
  const GraphForm form = DotForm(file->Target());
  if (form == GraphForm::kText) {
    return Write(file, results.graph);
  }
  StatusOr<std::string> picture = DrawGraph(results.graph(), form);
  if (!picture.ok()) {
    return Status::Failed("cannot draw " + file->Target() + ": " + picture.status().Message());
  }
  return file->Write(*picture);
}

Status DrawPlotFile(const StudyResults& results, PendingFile& plot, const PictureLook& look) {
  const Status drawn = results.plot({plot.Descriptor(), PlotFormat(plot.Target()), look});
  if (!drawn.ok()) {
    return Status::Failed("cannot draw " + plot.Target() + ": " + FirstLine(drawn.Message()));
  }
  return Status::Ok();
}

// Writes the report, with a plot drawn for it alone.
Status WriteReport(const StudyResults& results, PendingFile& report) {
  const StatusOr<std::string> svg = DrawForPage(results.plot);
  if (!svg.ok()) {
    return Status::Failed("cannot draw the plot of " + report.Target() + ": " +
                          FirstLine(svg.status().Message()));
  }
  return report.Write(results.page(*svg));
}

// Fills every pending file but the per-run file. Only the committed files
// appear under their names.
Status WriteFiles(const StudyResults& results, const StudyFiles& files) {
  if (Status status = Write(files.summary, results.summary); !status.ok()) {
    return status;
  }
  if (Status status = WriteGraph(results, files.dot); !status.ok()) {
    return status;
  }
  if (Status status = Write(files.algorithms, results.algorithms); !status.ok()) {
    return status;
  }
  if (files.plot != nullptr) {
    if (Status status = DrawPlotFile(results, *files.plot, files.plot_look); !status.ok()) {
      return status;
    }
  }
  return files.report == nullptr ? Status::Ok() : WriteReport(results, *files.report);
}

}  // namespace

Status Deliver(const StudyResults& results, StudyFiles& files) {
  Status status = WriteFiles(results, files);
  // A stop outranks a failure: the process ends by the signal either way.
  if (Status stop = StopSignalStatus(); !stop.ok()) {
    status = stop;
  }
  if (status.ok()) {
    status = files.Deliver(results.tables);
  }
  if (!status.ok()) {
    files.Discard();
  }
  return status;
}

Status ReadRunFiles(const std::vector<std::string>& paths, const MergeTaker& take) {
  Status status = ReadMergeFiles(paths, take);
  // A stop outranks a refusal: the process ends by the signal either way.
  if (!status.ok() && CaughtStopSignal() != 0) {
    return Status::Stopped(CaughtStopSignal());
  }
  return status;
}

Status ReadRunFiles(const std::vector<std::string>& paths, std::optional<SummaryCounts>* counts) {
  bool experiment = false;
  Status status = ReadRunFiles(
      paths, [counts, &experiment](const RunRecord& run, const StudySettings& settings) {
        // One run with a setup name sets the flag for good, and later runs are skipped. Runs
        // counted before it stay in `*counts`, so the caller must go by the status.
        experiment = experiment || !run.setup.empty();
        if (experiment) {
          return;
        }
        // The counts are built from the settings that come with the first run, so `*counts` is
        // still empty at the end when no run was counted.
        if (!*counts) {
          counts->emplace(settings);
        }
        (*counts)->Add(run);
      });
  if (!status.ok()) {
    return status;
  }
  if (experiment) {
    return Status::BadInput("the files hold an experiment's runs, which only --merge reads");
  }
  return *counts ? Status::Ok() : Status::BadInput("the files hold no runs");
}

}  // namespace study
