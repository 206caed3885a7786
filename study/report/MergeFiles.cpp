/*
 * Streams per-run CSV files and checks that their runs can stand together before handing each one
 * to a taker. Read feeds the lines of one descriptor to a RunsCsvReader, whose callback lands in
 * Accept while a line is still being parsed; Accept finds or makes the setup's expectations,
 * records the seed and calls the taker. Expectations and seeds last from one Read to the next on
 * the same object, while offsets, layout and flags start anew with each file. ReadMergeFiles sends
 * its files through one such object in order and stops at the first failure.
 */
#include "report/MergeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "posix/Descriptors.h"
#include "posix/LineReader.h"
#include "posix/StopSignals.h"

namespace study {

// Given settings become the entry under the empty setup name, which stands for a study's runs;
// without them the map stays empty until ExpectedOf fills it from the first run.
RunsFiles::RunsFiles(std::optional<StudySettings> settings, std::string source)
    : fixed_(settings.has_value()) {
  if (settings) {
    expected_.emplace(std::string(), Expected{*settings, std::move(source), {}});
  }
}

RunsFiles::RunsFiles(const std::map<std::string, StudySettings>& setups, const std::string& source)
    : fixed_(true) {
  for (const auto& [name, settings] : setups) {
    expected_.emplace(name, Expected{settings, source, {}});
  }
}

std::string RunsFiles::Where(std::size_t file, std::size_t line) const {
  return names_[file] + ":" + std::to_string(line);
}

Status RunsFiles::Read(const std::string& name, int fd, Tail tail, const Take& take) {
  // Pushed before any line is read, since refusals and new expectations take the last name as the
  // current file's.
  names_.push_back(name);
  headless_ = false;
  layout_.clear();
  kept_end_ = 0;
  line_end_ = 0;
  placed_ = false;
  RunsCsvReader reader(
      [&](const RunRecord& run, std::size_t line) { return Accept(reader, run, line, take); });
  Status status = Lines(fd, tail, &reader);
  if (status.ok() && !headless_) {
    layout_ = reader.Layout();
  }
  return status;
}

Status RunsFiles::Placed(const RunsCsvReader& reader, const Status& status) const {
  // A refusal made in Accept comes back through the reader's status with its FILE:LINE in front;
  // placed_ keeps it from getting a second one.
  if (status.ok() || placed_) {
    return status;
  }
  return Status::BadInput(Where(names_.size() - 1, reader.Lines()) + ": " + status.Message());
}

Status RunsFiles::Refuse(std::size_t line, const std::string& what) {
  placed_ = true;
  return Status::BadInput(Where(names_.size() - 1, line) + ": " + what);
}

namespace {

std::string CannotRead(const std::string& file, int error_number) {
  return "cannot read " + file + ": " + std::strerror(error_number);
}

}  // namespace

Status RunsFiles::Lines(int fd, Tail tail, RunsCsvReader* reader) {
  LineReader lines(fd);
  std::string line;
  while (true) {
    // Asked before Line moves the count on; asked after it, the header's end would never be stored
    // in kept_end_.
    const bool header = reader->Lines() == 0;
    const LineReader::Result result = lines.Next(header ? kRunsHeaderLimit : kRunsLineLimit, &line);
    if (tail == Tail::kCutTail && lines.Compressed()) {
      // Its appends and its cut tail are a plain file's.
      return Refuse(1, "gzip-compressed, which a checkpoint never is");
    }
    switch (result) {
      case LineReader::Result::kLine:
        // Adds one for the newline, and comes before Line because Accept runs inside that call and
        // takes line_end_ as the run's end.
        line_end_ += line.size() + 1;
        if (Status status = reader->Line(line); !status.ok()) {
          return Placed(*reader, status);
        }
        if (header) {
          kept_end_ = line_end_;
        }
        continue;
      case LineReader::Result::kEnd:
        return Finish(false, tail, line, reader);
      case LineReader::Result::kCut:
        return Finish(true, tail, line, reader);
      case LineReader::Result::kTooLong:
        return TooLong(reader);
      case LineReader::Result::kFailed: {
        // Building the message may change errno, which Read promises to its caller, so it is saved
        // and put back.
        const int cause = errno;
        Status failed = Status::Failed(CannotRead(names_.back(), cause));
        errno = cause;
        return failed;
      }
      case LineReader::Result::kStopped:
        return Status::Stopped(CaughtStopSignal());
      case LineReader::Result::kDamaged:
        return Refuse(reader->Lines() + 1, lines.Fault());
    }
  }
}

Status RunsFiles::Finish(bool cut, Tail tail, const std::string& line, RunsCsvReader* reader) {
  if (tail == Tail::kWhole) {
    return Placed(*reader, cut ? reader->CutLine(line) : reader->End());
  }
  // An incomplete last run is passed over by not asking the reader to end; KeptEnd() then tells
  // where the whole runs stop.
  if (reader->Lines() > 0) {
    return Status::Ok();
  }
  const std::string header = RunsCsvHeader();
  // No line at all means an empty file; a cut line passes only as a prefix of the expected header,
  // so one longer than the header fails.
  headless_ = !cut || header.compare(0, line.size(), line) == 0;
  return headless_ ? Status::Ok() : Placed(*reader, reader->CutLine(line));
}

Status RunsFiles::TooLong(RunsCsvReader* reader) {
  if (reader->Lines() == 0) {
    // Longer than any header, so not a header.
    return Placed(*reader, reader->Line(""));
  }
  // The long line never reached the reader, so its number is one past the reader's count.
  return Refuse(reader->Lines() + 1, LongLine(kRunsLineLimit));
}

StatusOr<RunsFiles::Expected*> RunsFiles::ExpectedOf(const RunRecord& run,
                                                     const StudySettings& read, std::size_t line) {
  const std::size_t file = names_.size() - 1;
  const auto known = expected_.find(run.setup);
  if (known != expected_.end()) {
    if (const auto mismatch = CompareSettings(read, known->second.settings)) {
      return Refuse(line, MismatchText(*mismatch, known->second.source));
    }
    return &known->second;
  }
  const bool study = expected_.count(std::string()) > 0;
  // A setup not seen before is added only when the settings were not given and the run is of the
  // same kind, study or experiment, as those read.
  if (fixed_ || study || (run.setup.empty() && !expected_.empty())) {
    const std::string& source = expected_.begin()->second.source;
    return Refuse(line, run.setup.empty()
                            ? "a study's runs, where " + source + " holds an experiment's"
                        : study ? "an experiment's runs, where " + source + " holds a study's"
                                : "setup " + run.setup + ", which " + source + " does not hold");
  }
  return &expected_.emplace(run.setup, Expected{read, names_[file], {}}).first->second;
}

Status RunsFiles::Accept(const RunsCsvReader& reader, const RunRecord& run, std::size_t line,
                         const Take& take) {
  const std::size_t file = names_.size() - 1;
  StatusOr<Expected*> expected = ExpectedOf(run, reader.Settings(), line);
  if (!expected.ok()) {
    return expected.status();
  }
  const std::uint64_t here = (std::uint64_t{file} << 32) | line;
  // For a seed already there, emplace leaves the old entry as it was, so the refusal can name the
  // first place.
  const auto [first, added] = (*expected)->seen.emplace(run.seed, here);
  if (!added) {
    return Refuse(line, "seed " + std::to_string(run.seed) +
                            (run.setup.empty() ? "" : " of setup " + run.setup) +
                            " again, first at " +
                            Where(first->second >> 32, first->second & 0xffffffffU));
  }
  // A run begins where the last one, or the header, ended, so its place must be built before
  // kept_end_ moves on.
  const RunPlace place{line, kept_end_, line_end_};
  kept_end_ = line_end_;
  const Status taken = take(run, (*expected)->settings, place);
  // Whatever kind of failure the taker returns, it becomes bad input at the run's first row.
  return taken.ok() ? taken : Refuse(line, taken.Message());
}

Status ReadMergeFiles(const std::vector<std::string>& files, const MergeTaker& take) {
  RunsFiles read(std::nullopt, std::string());
  const RunsFiles::Take hand_on = [&take](const RunRecord& run, const StudySettings& settings,
                                          const RunPlace&) {
    take(run, settings);
    return Status::Ok();
  };
  for (const std::string& name : files) {
    const Descriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
      return Status::BadInput(CannotRead(name, errno));
    }
    Status status = read.Read(name, file.Get(), RunsFiles::Tail::kWhole, hand_on);
    if (status.IsStopped()) {
      return status;
    }
    if (!status.ok()) {
      // A file that cannot be read is the input's fault.
      return Status::BadInput(status.Message());
    }
  }
  return Status::Ok();
}

}  // namespace study
