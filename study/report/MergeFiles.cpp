#include "report/MergeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "posix/Descriptors.h"
#include "report/StudyCsv.h"

namespace study {

namespace {

// Every run of a per-run file has generations + 1 rows after the header.
std::size_t RunStartLine(std::size_t run, const StudySettings& settings) {
  return 2 + run * (static_cast<std::size_t>(settings.generations) + 1);
}

std::string Where(const std::string& file, std::size_t line) {
  return file + ":" + std::to_string(line) + ": ";
}

std::string CannotRead(const std::string& file, int error_number) {
  return "cannot read " + file + ": " + std::strerror(error_number);
}

bool ReadWhole(const std::string& file, std::string* text, std::string* error) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = CannotRead(file, errno);
    return false;
  }
  const bool read = ReadAll(fd, text);
  const int read_error = errno;
  close(fd);
  if (!read) {
    *error = CannotRead(file, read_error);
  }
  return read;
}

}  // namespace

bool ReadMergeFiles(const std::vector<std::string>& files, std::vector<RunRecord>* runs,
                    StudySettings* settings, std::string* error) {
  runs->clear();
  // Where each seed was first seen: its file and line.
  std::unordered_map<unsigned, std::string> seen;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::string& file = files[f];
    std::string text;
    if (!ReadWhole(file, &text, error)) {
      return false;
    }
    std::vector<RunRecord> file_runs;
    StudySettings file_settings;
    CsvFault fault;
    if (!ReadRunsCsv(text, &file_runs, &file_settings, &fault)) {
      *error = Where(file, fault.line) + fault.what;
      return false;
    }
    if (f == 0) {
      *settings = file_settings;
    }
    if (const auto difference = FirstDifference(file_settings, *settings)) {
      *error = Where(file, 2) + difference->name + " " + std::to_string(difference->value) +
               ", not " + std::to_string(difference->expected) + " as in " + files[0];
      return false;
    }
    if (file_settings.simplify != settings->simplify) {
      *error = Where(file, 2) +
               (file_settings.simplify ? "simplified programs, not none"
                                       : "no simplified programs, not some") +
               " as in " + files[0];
      return false;
    }
    for (std::size_t r = 0; r < file_runs.size(); ++r) {
      const std::string here = file + ":" + std::to_string(RunStartLine(r, *settings));
      const auto [first, added] = seen.emplace(file_runs[r].seed, here);
      if (!added) {
        *error = here + ": seed " + std::to_string(file_runs[r].seed) + " again, first at " +
                 first->second;
        return false;
      }
      runs->push_back(std::move(file_runs[r]));
    }
  }
  return true;
}

}  // namespace study
