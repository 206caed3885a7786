/*
 * Splits lines of text into fields and quotes a field for display in a message. The two functions
 * share no state, and both return new strings.
 */
#include "record/TextFields.h"

#include <cstddef>
#include <cstdio>

namespace study {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      // The rest is added even when empty: "a,,b," gives "a", "", "b" and "", and an empty text
      // gives one empty part.
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string QuotedCell(const std::string& cell) {
  constexpr std::size_t kShown = 40;
  std::string quoted = "'";
  for (std::size_t i = 0; i < cell.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(cell[i]);
    if (byte == '\\' || byte == '\'') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7f) {
      quoted += static_cast<char>(byte);
    } else {
      // A backslash, an x, two hex digits and the terminating null.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      quoted += escaped;
    }
  }
  // The limit counts bytes of the cell, not the escaped output.
  if (cell.size() > kShown) {
    return quoted + "...' (" + std::to_string(cell.size()) + " bytes)";
  }
  return quoted + "'";
}

}  // namespace study
