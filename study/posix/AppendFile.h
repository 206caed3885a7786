#ifndef QUORVANE_STUDY_POSIX_APPENDFILE_H_
#define QUORVANE_STUDY_POSIX_APPENDFILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace study {

// A regular file that one process alone appends to, for as long as the
// object lives: it owns the descriptor and an exclusive record lock on the
// whole file, which processes it forks do not inherit and which ends with
// the process however that ends. Nothing else in the process may open the
// file: closing any descriptor of it would drop the lock. Every write is an
// append of whole records; a record written in part is cut off again, so
// the file ends in whole records whatever fails.
class AppendFile {
 public:
  enum class Opened {
    kOpened,
    kNotRegular,
    kInUse,       // another process holds the lock
    kOpenFailed,  // with errno set
    kLockFailed,  // with errno set
  };

  // Opens `path` for reading and appending, creating it when it does not
  // exist, and locks it. A file it created has its name flushed to the disk
  // by the first Sync.
  static Opened Open(const std::string& path, std::unique_ptr<AppendFile>* file);

  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // For reading the file through, from its start. The descriptor stays the
  // object's. REQUIRES: nothing read from it is written back but by Append.
  int Descriptor() const { return fd_; }
  // The file's length, as this object left it.
  std::uint64_t Size() const { return size_; }

  // Cuts the file to its first `length` bytes, dropping a tail that a cut
  // write left. REQUIRES: `length` no more than the file's length.
  bool Truncate(std::uint64_t length);
  // Appends `bytes` with one write. False, with errno set, leaves the file
  // as it was.
  bool Append(const std::string& bytes);
  // Flushes the file to the disk. A flush that failed once fails every later
  // call too, with the first failure's errno: the system reports a lost
  // write only once, so a later flush could succeed without the bytes
  // having reached the disk.
  bool Sync();
  // The `length` bytes at `offset`. REQUIRES: they lie within Size().
  bool ReadAt(std::uint64_t offset, std::size_t length, std::string* bytes) const;

 private:
  AppendFile(std::string path, int fd, bool created);

  const std::string path_;
  const int fd_;
  std::uint64_t size_ = 0;
  bool directory_unsynced_;  // whether the file was created and its name not flushed
  int sync_error_ = 0;       // the errno of the flush that failed; 0 while none has
};

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_APPENDFILE_H_
