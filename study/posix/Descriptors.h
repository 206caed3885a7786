#ifndef QUORVANE_STUDY_POSIX_DESCRIPTORS_H_
#define QUORVANE_STUDY_POSIX_DESCRIPTORS_H_

#include <string>

namespace study {

// Reading and writing whole texts through file descriptors, resuming after
// partial transfers and interruptions, and the few facts about descriptors
// the study depends on. The caller owns every descriptor passed in, unless
// it hands it to a Descriptor.

// Owns one file descriptor, -1 for none, and closes it when destroyed; not
// copyable.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int Get() const { return fd_; }

 private:
  const int fd_;
};

// Writes the whole of `text` to the descriptor. Returns false, with errno
// set, when a write fails; what was written by then stays written.
bool WriteAll(int fd, const std::string& text);

// Writes the whole of `text` as WriteAll does, with SIGPIPE held back: a
// pipe whose reader has gone fails the write (EPIPE) instead of ending the
// process, and the signal it raised is taken, not left pending. For a
// stream whose loss must not cost the results, such as standard error.
// Returns false, with errno set, when a write fails.
bool WriteAllUnsignalled(int fd, const std::string& text);

// Writes the whole of `text` as WriteAll does, but waits for the descriptor
// in poll, a pipe's worth at a time, so that a reader that never reads
// cannot hold the writer once `stop_fd` becomes readable: then returns false
// with errno EINTR. A negative `stop_fd` is never readable.
bool WriteAllUnlessStopped(int fd, const std::string& text, int stop_fd);

enum class ReadResult { kMore, kEnd, kFailed };
// Appends what one read gives to `*text`: kMore when something (or nothing,
// on an interruption or a descriptor not ready) was read, kEnd at the end
// of the input, kFailed, with errno set, when the read fails.
ReadResult ReadSome(int fd, std::string* text);
// Appends everything up to the end of the input to `*text`. Returns false,
// with errno set, when a read fails; what was read by then stays appended.
bool ReadAll(int fd, std::string* text);

// Makes sure descriptors 0 to 2 are open, so that no descriptor the process
// opens later can take one of their numbers: a closed one is opened on
// /dev/null, standard input for reading and both outputs for reading only,
// so that a write to an output that was closed still fails (EBADF). Returns
// false if one cannot be opened.
bool OpenStandardDescriptors();

// Whether `fd` is open for writing.
bool WritableDescriptor(int fd);

// An anonymous file for reading and writing, closed on exec, that has no
// name and vanishes with its last descriptor: in the temporary directory
// (TMPDIR, else /tmp) where it allows that, else in memory. Returns -1, with
// errno set, when neither can be made.
int ScratchFile();

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_DESCRIPTORS_H_
