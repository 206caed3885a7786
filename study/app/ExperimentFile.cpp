#include "app/ExperimentFile.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/StudyOptions.h"
#include "posix/Descriptors.h"
#include "record/TextFields.h"

namespace study {

namespace {

// The most an experiment file may hold: room for hundreds of setups, so a
// file named by mistake (a device, a log) is refused once that much is read.
constexpr std::size_t kMaxExperimentBytes = 1 << 16;

// A name as a message quotes it: as an option's value, in single quotes,
// left for the message's printing to escape (see VisibleText).
std::string QuotedName(const std::string& name) { return "'" + name + "'"; }

// Refuses, saying why, a name that cannot name a setup.
Status CheckName(const std::string& name, const std::vector<ExperimentSetup>& setups) {
  if (name.empty()) {
    return Status::BadInput("no setup name before the ':'");
  }
  if (!IsSetupWord(name)) {
    return Status::BadInput(
        "the setup name " + QuotedName(name) +
        " is not a word of letters, digits, '-' and '_' that starts with a letter");
  }
  if (name.size() > kMaxSetupName) {
    return Status::BadInput("the setup name " + QuotedName(name) + " is longer than " +
                            std::to_string(kMaxSetupName) + " characters");
  }
  const bool taken =
      std::any_of(setups.begin(), setups.end(),
                  [&name](const ExperimentSetup& setup) { return setup.name == name; });
  return taken ? Status::BadInput("the setup name " + name + " is given twice") : Status::Ok();
}

// The words of `text` between spaces and tabs.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  // Carriage returns count as blanks too, so a file with CRLF line ends parses like one without.
  while ((at = text.find_first_not_of(" \t\r", at)) != std::string::npos) {
    // The last word may run to the end of the text, where the search gives npos and min brings it
    // back to the size.
    const std::size_t end = std::min(text.find_first_of(" \t\r", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// REQUIRES: `text` holds a word; for a blank one `first` is npos and substr throws.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Reads one line, its comment cut off, into `*setups`; bad input saying
// what is wrong with it.
Status ParseLine(const std::string& line, const StudySettings& base,
                 std::vector<ExperimentSetup>* setups) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) {
    return Status::BadInput("no ':' after the setup's name");
  }
  const std::string head = line.substr(0, colon);
  const std::vector<std::string> head_words = Words(head);
  if (head_words.size() > 1) {
    return Status::BadInput("the setup name " + QuotedName(Trimmed(head)) +
                            " is more than one word");
  }
  ExperimentSetup setup{head_words.empty() ? std::string() : head_words[0], base};
  if (Status status = CheckName(setup.name, *setups); !status.ok()) {
    return status;
  }
  if (Status status = ParseSearchSettings(Words(line.substr(colon + 1)), &setup.settings);
      !status.ok()) {
    return status;
  }
  setups->push_back(std::move(setup));
  return Status::Ok();
}

// "FILE:LINE: what".
Status LineFault(const std::string& file, std::size_t line, const std::string& fault) {
  return Status::BadInput(file + ":" + std::to_string(line) + ": " + fault);
}

std::string CannotRead(const std::string& path, int error_number) {
  return "cannot read " + path + ": " + std::strerror(error_number);
}

}  // namespace

StatusOr<std::vector<ExperimentSetup>> ParseExperiment(const std::string& text,
                                                       const std::string& file,
                                                       const StudySettings& base) {
  std::vector<ExperimentSetup> read;
  // A NUL would end an option's word early, as the command line never could.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    return LineFault(
        file, std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1,
        "a NUL byte, which no option holds");
  }
  const std::vector<std::string> lines = Split(text, '\n');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = lines[i].substr(0, lines[i].find('#'));
    if (Words(line).empty()) {
      continue;
    }
    if (Status status = ParseLine(line, base, &read); !status.ok()) {
      return LineFault(file, i + 1, status.Message());
    }
  }
  if (read.empty()) {
    return Status::BadInput(file + ": no setup");
  }
  return read;
}

StatusOr<std::vector<ExperimentSetup>> ReadExperiment(const std::string& path,
                                                      const StudySettings& base) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    return Status::BadInput(CannotRead(path, errno));
  }
  std::string text;
  ReadResult result = ReadResult::kMore;
  while (result == ReadResult::kMore && text.size() <= kMaxExperimentBytes) {
    result = ReadSome(file.Get(), &text);
  }
  if (result == ReadResult::kFailed) {
    return Status::BadInput(CannotRead(path, errno));
  }
  if (text.size() > kMaxExperimentBytes) {
    return Status::BadInput(path + ": longer than the " + std::to_string(kMaxExperimentBytes) +
                            " bytes an experiment file may hold");
  }
  return ParseExperiment(text, path, base);
}

}  // namespace study
