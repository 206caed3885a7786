#ifndef QUORVANE_STUDY_POSIX_PENDINGFILE_H_
#define QUORVANE_STUDY_POSIX_PENDINGFILE_H_

#include <memory>
#include <string>

namespace study {

// An output file that appears under its name only when it is complete. It
// is written to a temporary file beside its target, created up front so that
// a file that cannot be created is known before any work starts, and
// renamed over the target by `Commit`. Until then the target is untouched:
// a pending file that is discarded, or destroyed uncommitted, removes its
// temporary file and leaves whatever stood under the target's name.
//
// The object owns its temporary file and its descriptor; not copyable.
class PendingFile {
 public:
  // Creates the temporary file, with the permissions a new file would get.
  // Returns null and sets `*error` if it cannot be created or the target is
  // a directory.
  static std::unique_ptr<PendingFile> Create(const std::string& target, std::string* error);

  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // Appends `contents` to the temporary file. On failure returns false,
  // sets `*error`, and removes the temporary file.
  // REQUIRES: neither committed nor discarded yet.
  bool Write(const std::string& contents, std::string* error);
  // Renames the temporary file, with whatever was written to it through
  // `Write` or by another program through its name, over the target. On
  // failure returns false, sets `*error`, and removes the temporary file.
  // REQUIRES: neither committed nor discarded yet.
  bool Commit(std::string* error);
  // Removes the temporary file; does nothing once committed or discarded.
  void Discard();

  const std::string& Target() const { return target_; }
  const std::string& Temporary() const { return temporary_; }

 private:
  PendingFile(std::string target, std::string temporary, int fd);

  const std::string target_;
  const std::string temporary_;
  int fd_;  // -1 once committed or discarded
};

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_PENDINGFILE_H_
