/*
 * Makes text printable by walking it from left to right, copying each unit or replacing it with an
 * ASCII escape. A unit is an ASCII byte, a well-formed UTF-8 sequence, or a single byte that
 * starts none. Validation has to come before decoding, since Utf8CodePoint makes no checks of its
 * own.
 */
#include "record/VisibleText.h"

#include <cstdio>

namespace study {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

std::string EscapedByte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
  return text;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 with a second byte below A0 would be an overlong form of a code below U+0800; ED with one
    // above 9F would be a surrogate.
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 with a second byte below 90 would be overlong, and F4 with one above 8F would pass
    // U+10FFFF.
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // The length test comes first, so byte(1) is not read past the end of a cut-off sequence.
  if (at + length > text.size() || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) {
      return 0;
    }
  }
  return length;
}

char32_t Utf8CodePoint(std::string_view text, std::size_t at, std::size_t length) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The bytes E2 80 AE build up as 0x2, then 0x80, then 0x202E.
  char32_t code = static_cast<unsigned char>(text[at]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3FU);
  }
  return code;
}

bool IsHiddenControl(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

std::string EscapedCode(char32_t code) {
  if (code < 0x80) {
    return EscapedByte(static_cast<unsigned char>(code));
  }
  char text[16];
  std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(code));
  return text;
}

std::string VisibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte >= 0x80 ? Utf8SequenceLength(text, i) : 1;
    if (length == 0) {
      shown += EscapedByte(byte);
      // Moves on by one byte, so a sequence that starts at the next byte is still recognised.
      ++i;
      continue;
    }
    const char32_t code = length == 1 ? byte : Utf8CodePoint(text, i, length);
    const bool hidden = code < 0x20 || code == 0x7F || IsHiddenControl(code);
    shown += hidden ? EscapedCode(code) : std::string(text.substr(i, length));
    i += length;
  }
  return shown;
}

}  // namespace study
