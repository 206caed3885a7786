#ifndef QUORVANE_STUDY_RECORD_VISIBLETEXT_H_
#define QUORVANE_STUDY_RECORD_VISIBLETEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace study {

// Text from outside (a file name, a command's words) shown to a reader, on
// a terminal or a page, so that it cannot drive the terminal or reorder
// what is shown around it. Ordinary UTF-8 text stays as it is.

// The length of the well-formed UTF-8 sequence at `text[at]`, a byte of
// 0x80 or more, or 0 when there is none: no overlong form, no surrogate,
// nothing above U+10FFFF. REQUIRES: `at` < `text.size()`.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// The code point of the well-formed sequence of `length` bytes at `text[at]`.
char32_t Utf8CodePoint(std::string_view text, std::size_t at, std::size_t length);

// Whether `code` is a C1 control (U+0080 to U+009F) or a bidirectional
// embedding, override or isolate (U+202A to U+202E, U+2066 to U+2069).
bool IsHiddenControl(char32_t code);

// `code` escaped: "\x1b" below U+0080, "\u202e" above.
std::string EscapedCode(char32_t code);

// `text` with every C0 control and DEL, every byte outside a well-formed
// UTF-8 sequence shown as \xNN, and every hidden control as \uNNNN.
std::string VisibleText(std::string_view text);

}  // namespace study

#endif  // QUORVANE_STUDY_RECORD_VISIBLETEXT_H_
