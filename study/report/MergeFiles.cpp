#include "report/MergeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "posix/Descriptors.h"
#include "posix/LineReader.h"
#include "report/StudyCsv.h"

namespace study {

namespace {

std::string Where(const std::string& file, std::size_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

std::string CannotRead(const std::string& file, int error_number) {
  return "cannot read " + file + ": " + std::strerror(error_number);
}

// Reads the files in turn, remembering where each seed was first seen: the
// file's index and the line, packed in one number to keep a merge of a
// million runs small.
class Merge {
 public:
  Merge(const std::vector<std::string>& files, const MergeTaker& take, std::string* error)
      : files_(files), take_(take), error_(error) {}

  bool ReadAll();

 private:
  bool ReadFile(std::size_t file);
  // Feeds the file's lines to `reader`; the first line may be no longer
  // than the header.
  bool ReadLines(std::size_t file, int fd, RunsCsvReader* reader, const CsvFault& fault);
  bool Take(std::size_t file, const RunsCsvReader& reader, const RunRecord& run,
            std::size_t first_line);
  std::string Place(std::uint64_t packed) const {
    return files_[packed >> 32] + ":" + std::to_string(packed & 0xffffffffU);
  }

  const std::vector<std::string>& files_;
  const MergeTaker& take_;
  std::string* const error_;
  std::unordered_map<unsigned, std::uint64_t> seen_;
  std::optional<StudySettings> settings_;
  std::size_t settings_file_ = 0;  // the first file with runs
  bool file_settled_ = false;      // whether the current file's settings were checked
};

bool Merge::ReadAll() {
  for (std::size_t f = 0; f < files_.size(); ++f) {
    if (!ReadFile(f)) {
      return false;
    }
  }
  return true;
}

bool Merge::ReadFile(std::size_t file) {
  const std::string& name = files_[file];
  const Descriptor open_file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (open_file.Get() < 0) {
    *error_ = CannotRead(name, errno);
    return false;
  }
  file_settled_ = false;
  CsvFault fault;
  RunsCsvReader reader([&](const RunRecord& run,
                           std::size_t first_line) { return Take(file, reader, run, first_line); },
                       &fault);
  return ReadLines(file, open_file.Get(), &reader, fault);
}

bool Merge::ReadLines(std::size_t file, int fd, RunsCsvReader* reader, const CsvFault& fault) {
  const std::string& name = files_[file];
  LineReader lines(fd);
  const std::size_t header = RunsCsvHeader().size() - 1;
  std::string line;
  bool read = true;
  while (read) {
    const std::size_t limit = reader->Lines() == 0 ? header : kMergeLineLimit;
    switch (lines.Next(limit, &line)) {
      case LineReader::Result::kLine:
        read = reader->Line(line);
        continue;
      case LineReader::Result::kEnd:
        read = reader->End();
        break;
      case LineReader::Result::kCut:
        read = reader->Lines() == 0 && line + '\n' != RunsCsvHeader() ? reader->Line(line)
                                                                      : reader->CutLine();
        break;
      case LineReader::Result::kTooLong:
        if (reader->Lines() > 0) {
          *error_ = Where(name, reader->Lines() + 1) + "a line longer than " +
                    std::to_string(kMergeLineLimit) + " bytes";
          return false;
        }
        // Longer than the header, so not the header.
        read = reader->Line("");
        break;
      case LineReader::Result::kFailed:
        *error_ = CannotRead(name, errno);
        return false;
      case LineReader::Result::kStopped:
        error_->clear();
        return false;
    }
    break;
  }
  if (!read && error_->empty()) {
    *error_ = Where(name, fault.line) + fault.what;
  }
  return read;
}

bool Merge::Take(std::size_t file, const RunsCsvReader& reader, const RunRecord& run,
                 std::size_t first_line) {
  const std::string& name = files_[file];
  if (!settings_) {
    settings_ = reader.Settings();
    settings_file_ = file;
  }
  if (!file_settled_) {
    file_settled_ = true;
    if (const auto difference = FirstDifference(reader.Settings(), *settings_)) {
      *error_ = Where(name, 2) + difference->name + " " + std::to_string(difference->value) +
                ", not " + std::to_string(difference->expected) + " as in " +
                files_[settings_file_];
      return false;
    }
    if (reader.Settings().simplify != settings_->simplify) {
      *error_ = Where(name, 2) +
                (reader.Settings().simplify ? "simplified programs, not none"
                                            : "no simplified programs, not some") +
                " as in " + files_[settings_file_];
      return false;
    }
  }
  const std::uint64_t here = (std::uint64_t{file} << 32) | first_line;
  const auto [first, added] = seen_.emplace(run.seed, here);
  if (!added) {
    *error_ = Place(here) + ": seed " + std::to_string(run.seed) + " again, first at " +
              Place(first->second);
    return false;
  }
  take_(run, *settings_);
  return true;
}

}  // namespace

bool ReadMergeFiles(const std::vector<std::string>& files, const MergeTaker& take,
                    std::string* error) {
  error->clear();
  return Merge(files, take, error).ReadAll();
}

}  // namespace study
