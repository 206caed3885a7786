#include "app/StudyFiles.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/Messages.h"
#include "app/StudySignals.h"
#include "posix/Descriptors.h"
#include "posix/FileIdentity.h"
#include "posix/StopSignals.h"
#include "report/Plot.h"

namespace study {

namespace {

bool Open(const std::string& target, std::unique_ptr<PendingFile>* file, std::string* error) {
  if (target.empty()) {
    return true;
  }
  *file = PendingFile::Create(target, error);
  return *file != nullptr;
}

}  // namespace

std::vector<PendingFile*> StudyFiles::All() const {
  std::vector<PendingFile*> all;
  for (const std::unique_ptr<PendingFile>* file :
       {&runs, &summary, &plot, &dot, &algorithms, &report}) {
    if (*file != nullptr) {
      all.push_back(file->get());
    }
  }
  return all;
}

bool StudyFiles::Finish(std::string* error) {
  for (const bool in_place : {false, true}) {
    for (PendingFile* file : All()) {
      if (file->InPlace() == in_place && !file->Finish(error)) {
        Discard();
        return false;
      }
    }
  }
  return true;
}

bool StudyFiles::Commit(std::string* error) {
  // Every file named before any is renamed, so that only a rename, which
  // takes no space, can fail once a target has been replaced.
  bool committed = true;
  for (PendingFile* file : All()) {
    committed = committed && file->Name(error);
  }
  for (PendingFile* file : All()) {
    committed = committed && file->Commit(error);
  }
  Discard();
  return committed;
}

bool StudyFiles::Deliver(const std::string& tables, std::string* error) {
  std::signal(SIGPIPE, SIG_IGN);
  const bool finished = Finish(error);
  HonourStopSignal(*this);
  if (!finished) {
    return false;
  }
  const bool printed = WriteAllUnlessStopped(STDOUT_FILENO, tables, StopSignalDescriptor());
  const int cause = errno;
  HonourStopSignal(*this);
  if (!printed) {
    Discard();
    *error = "cannot write the tables to standard output: " + std::string(std::strerror(cause));
    return false;
  }
  return Commit(error);
}

void StudyFiles::Discard() {
  runs.reset();
  summary.reset();
  plot.reset();
  dot.reset();
  algorithms.reset();
  report.reset();
}

std::vector<std::pair<std::string, std::string>> RequestedOutputs(const StudyOptions& options) {
  std::vector<std::pair<std::string, std::string>> outputs;
  for (const auto& [name, file] :
       {std::pair{"--runs-csv", &options.runs_csv},
        std::pair{"--summary-csv", &options.summary_csv}, std::pair{"--plot", &options.plot},
        std::pair{"--dot", &options.dot}, std::pair{"--algorithms-csv", &options.algorithms_csv},
        std::pair{"--report", &options.report}}) {
    if (!file->empty()) {
      outputs.emplace_back(name, *file);
    }
  }
  return outputs;
}

bool CheckAliases(const StudyOptions& options, std::string* error) {
  const std::vector<std::pair<std::string, std::string>> outputs = RequestedOutputs(options);
  std::vector<std::pair<std::string, std::string>> inputs;  // option, identity
  for (const auto& [option, files] :
       {std::pair{"--merge", &options.merge}, std::pair{"--compare", &options.compare},
        std::pair{"--against", &options.against}}) {
    for (const std::string& file : *files) {
      inputs.emplace_back(option, FileIdentity(file));
    }
  }
  if (!options.checkpoint.empty()) {
    inputs.emplace_back("--checkpoint", FileIdentity(options.checkpoint));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string identity = FileIdentity(outputs[i].second);
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (identity == FileIdentity(outputs[j].second)) {
        *error = outputs[i].first + " and " + outputs[j].first + " name the same file";
        return false;
      }
    }
    for (const auto& [option, input] : inputs) {
      if (identity == input) {
        *error = outputs[i].first + " names a file that " + option + " reads";
        return false;
      }
    }
  }
  return true;
}

int OpenStudyFiles(const StudyOptions& options, StudyFiles* files) {
  for (const auto& [name, file] :
       {std::pair{"--plot", &options.plot}, std::pair{"--report", &options.report}}) {
    if (!file->empty() && !GnuplotAvailable()) {
      Complain(std::string(name) + " needs gnuplot, and there is none in PATH (see --help)");
      return kExitBadInput;
    }
  }
  if (!WritableDescriptor(STDOUT_FILENO)) {
    Complain("cannot write the tables to standard output: " + std::string(std::strerror(EBADF)));
    return kExitFailed;
  }
  std::string error;
  if (!CheckAliases(options, &error)) {
    Complain(error + " (see --help)");
    return kExitBadInput;
  }
  if (!Open(options.runs_csv, &files->runs, &error) ||
      !Open(options.summary_csv, &files->summary, &error) ||
      !Open(options.plot, &files->plot, &error) || !Open(options.dot, &files->dot, &error) ||
      !Open(options.algorithms_csv, &files->algorithms, &error) ||
      !Open(options.report, &files->report, &error)) {
    const int cause = errno;
    HonourStopSignal(*files);  // while a FIFO waited for its reader
    files->Discard();
    const bool refused = FilesystemRefused(cause);
    Complain(refused ? error : error + " (see --help)");
    return refused ? kExitFailed : kExitBadInput;
  }
  return 0;
}

}  // namespace study
