#ifndef QUORVANE_STUDY_POSIX_DESCRIPTORS_H_
#define QUORVANE_STUDY_POSIX_DESCRIPTORS_H_

#include <string>

namespace study {

// Reading and writing whole texts through file descriptors, resuming after
// partial transfers and interruptions. The caller owns the descriptor.

// Writes the whole of `text` to the descriptor. Returns false, with errno
// set, when a write fails; what was written by then stays written.
bool WriteAll(int fd, const std::string& text);

enum class ReadResult { kMore, kEnd, kFailed };
// Appends what one read gives to `*text`: kMore when something (or nothing,
// on an interruption or a descriptor not ready) was read, kEnd at the end
// of the input, kFailed, with errno set, when the read fails.
ReadResult ReadSome(int fd, std::string* text);
// Appends everything up to the end of the input to `*text`. Returns false,
// with errno set, when a read fails; what was read by then stays appended.
bool ReadAll(int fd, std::string* text);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_DESCRIPTORS_H_
