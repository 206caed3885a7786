#include "report/MergeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "posix/Descriptors.h"
#include "posix/LineReader.h"

namespace study {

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

RunsFiles::Outcome RunsFiles::Read(const std::string& name, int fd, Tail tail, const Take& take,
                                   std::string* error) {
  names_.push_back(name);
  headless_ = false;
  layout_.clear();
  kept_end_ = 0;
  line_end_ = 0;
  refusal_.clear();
  CsvFault fault;
  RunsCsvReader reader(
      [&](const RunRecord& run, std::size_t line) { return Accept(reader, run, line, take); },
      &fault);
  const Outcome outcome = Lines(fd, tail, &reader);
  const int read_error = errno;
  if (outcome == Outcome::kRefused) {
    *error = refusal_.empty() ? Where(names_.size() - 1, fault.line) + ": " + fault.what : refusal_;
  } else if (outcome == Outcome::kRead && !headless_) {
    layout_ = reader.Layout();
  }
  errno = read_error;
  return outcome;
}

RunsFiles::Outcome RunsFiles::Lines(int fd, Tail tail, RunsCsvReader* reader) {
  LineReader lines(fd);
  std::string line;
  while (true) {
    const bool header = reader->Lines() == 0;
    const LineReader::Result result =
        lines.Next(header ? kRunsHeaderLimit : kRunsLineLimit, &line);
    if (tail == Tail::kCutTail && lines.Compressed()) {
      // Its appends and its cut tail are a plain file's.
      refusal_ = Where(names_.size() - 1, 1) + ": gzip-compressed, which a checkpoint never is";
      return Outcome::kRefused;
    }
    switch (result) {
      case LineReader::Result::kLine:
        line_end_ += line.size() + 1;
        if (!reader->Line(line)) {
          return Outcome::kRefused;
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
      case LineReader::Result::kFailed:
        return Outcome::kFailed;
      case LineReader::Result::kStopped:
        return Outcome::kStopped;
      case LineReader::Result::kDamaged:
        refusal_ = Where(names_.size() - 1, reader->Lines() + 1) + ": " + lines.Fault();
        return Outcome::kRefused;
    }
  }
}

RunsFiles::Outcome RunsFiles::Finish(bool cut, Tail tail, const std::string& line,
                                     RunsCsvReader* reader) {
  if (tail == Tail::kWhole) {
    return (cut ? reader->CutLine(line) : reader->End()) ? Outcome::kRead : Outcome::kRefused;
  }
  if (reader->Lines() > 0) {
    return Outcome::kRead;
  }
  const std::string header = RunsCsvHeader();
  headless_ = !cut || header.compare(0, line.size(), line) == 0;
  return headless_ || reader->CutLine(line) ? Outcome::kRead : Outcome::kRefused;
}

RunsFiles::Outcome RunsFiles::TooLong(RunsCsvReader* reader) {
  if (reader->Lines() == 0) {
    // Longer than any header, so not a header.
    reader->Line("");
    return Outcome::kRefused;
  }
  refusal_ = Where(names_.size() - 1, reader->Lines() + 1) + ": " + LongLine(kRunsLineLimit);
  return Outcome::kRefused;
}

RunsFiles::Expected* RunsFiles::ExpectedOf(const RunRecord& run, const StudySettings& read,
                                           std::size_t line) {
  const std::size_t file = names_.size() - 1;
  const auto known = expected_.find(run.setup);
  if (known != expected_.end()) {
    if (const auto mismatch = CompareSettings(read, known->second.settings)) {
      refusal_ = Where(file, line) + ": " + MismatchText(*mismatch, known->second.source);
      return nullptr;
    }
    return &known->second;
  }
  const bool study = expected_.count(std::string()) > 0;
  if (fixed_ || study || (run.setup.empty() && !expected_.empty())) {
    const std::string& source = expected_.begin()->second.source;
    refusal_ = Where(file, line) + ": " +
               (run.setup.empty() ? "a study's runs, where " + source + " holds an experiment's"
                : study           ? "an experiment's runs, where " + source + " holds a study's"
                                  : "setup " + run.setup + ", which " + source + " does not hold");
    return nullptr;
  }
  return &expected_.emplace(run.setup, Expected{read, names_[file], {}}).first->second;
}

bool RunsFiles::Accept(const RunsCsvReader& reader, const RunRecord& run, std::size_t line,
                       const Take& take) {
  const std::size_t file = names_.size() - 1;
  Expected* expected = ExpectedOf(run, reader.Settings(), line);
  if (expected == nullptr) {
    return false;
  }
  const std::uint64_t here = (std::uint64_t{file} << 32) | line;
  const auto [first, added] = expected->seen.emplace(run.seed, here);
  if (!added) {
    refusal_ = Where(file, line) + ": seed " + std::to_string(run.seed) +
               (run.setup.empty() ? "" : " of setup " + run.setup) + " again, first at " +
               Where(first->second >> 32, first->second & 0xffffffffU);
    return false;
  }
  const RunPlace place{line, kept_end_, line_end_};
  kept_end_ = line_end_;
  return take(run, expected->settings, place, &refusal_);
}

namespace {

std::string CannotRead(const std::string& file, int error_number) {
  return "cannot read " + file + ": " + std::strerror(error_number);
}

}  // namespace

bool ReadMergeFiles(const std::vector<std::string>& files, const MergeTaker& take,
                    std::string* error) {
  error->clear();
  RunsFiles read(std::nullopt, std::string());
  const RunsFiles::Take hand_on = [&take](const RunRecord& run, const StudySettings& settings,
                                          const RunPlace&, std::string*) {
    take(run, settings);
    return true;
  };
  for (const std::string& name : files) {
    const Descriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
      *error = CannotRead(name, errno);
      return false;
    }
    switch (read.Read(name, file.Get(), RunsFiles::Tail::kWhole, hand_on, error)) {
      case RunsFiles::Outcome::kRead:
        continue;
      case RunsFiles::Outcome::kFailed:
        *error = CannotRead(name, errno);
        return false;
      case RunsFiles::Outcome::kStopped:
        error->clear();
        return false;
      case RunsFiles::Outcome::kRefused:
        return false;
    }
  }
  return true;
}

}  // namespace study
