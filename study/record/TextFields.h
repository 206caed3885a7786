#ifndef QUORVANE_STUDY_RECORD_TEXTFIELDS_H_
#define QUORVANE_STUDY_RECORD_TEXTFIELDS_H_

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

namespace study {

// Reading the study's own text back: a worker's record and a per-run file.
// Both are written by the study itself, so the readers accept exactly what
// it writes and nothing else.

// The parts of `text` between the separators: one more than there are
// separators, empty parts included.
std::vector<std::string> Split(const std::string& text, char separator);

// `cell` in single quotes, for a message about a bad cell of a file that
// may hold anything: cut after its first 40 bytes (then marked "..." and
// followed by its length, " (N bytes)"), and every byte but printable ASCII
// shown as \xNN, the backslash and the quote escaped too, so no cell can
// flood a terminal or drive it.
std::string QuotedCell(const std::string& cell);

// Reads `text` as plain decimal digits that fit in T: no sign, no space,
// no other base. Returns false, leaving `*value` unspecified, otherwise.
template <typename T>
bool ParseDecimal(const std::string& text, T* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

// ParseDecimal for a number the study wrote itself, which never has a
// leading zero: "0" is read, "007" is refused.
template <typename T>
bool ParseWrittenDecimal(const std::string& text, T* value) {
  return (text.size() == 1 || text[0] != '0') && ParseDecimal(text, value);
}

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_TEXTFIELDS_H_
