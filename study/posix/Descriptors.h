#ifndef QUORVANE_STUDY_POSIX_DESCRIPTORS_H_
#define QUORVANE_STUDY_POSIX_DESCRIPTORS_H_

#include <string>

namespace study {

// Writes the whole of `text` to the descriptor, resuming after partial
// writes and interruptions. Returns false, with errno set, when a write
// fails; what was written by then stays written.
bool WriteAll(int fd, const std::string& text);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_DESCRIPTORS_H_
