#ifndef QUORVANE_STUDY_POSIX_PENDINGFILE_H_
#define QUORVANE_STUDY_POSIX_PENDINGFILE_H_

#include <memory>
#include <string>
#include <vector>

#include "posix/Status.h"

namespace study {

class GzipWriter;

// An output file that appears only when it is complete, never replacing
// what it must not. Its contents gather in a pending file, made up front so
// that a target that cannot be written is known before any work starts;
// until `Commit` the target is untouched, and a pending file that is
// discarded, or destroyed uncommitted, leaves nothing of its own behind.
//
// The target decides how it is written:
// - a regular file, or a name where nothing is yet, is replaced atomically:
//   the pending file lies in the target's directory, unnamed where the
//   filesystem allows (so not even SIGKILL leaves a name behind), else under
//   a short hidden name, and `Commit` renames it over the target. A target
//   that is a symbolic link has the file it names replaced (or created, for
//   a dangling link), and the link stays;
// - anything else that exists (a device, a FIFO, a terminal, standard
//   output under any of its names) is never replaced: the contents gather
//   in a scratch file and `Finish` streams them into the target in place.
//   A target that is the file standard output is open on is written
//   through standard output itself, so it takes its place in that stream.
//
// Two phases, so that a caller with several files commits none until all
// are ready: `Finish` does everything that can fail for want of space or
// permission (the sync to storage, the checks, the stream into a device);
// `CommitAll` only puts the files under their names. It names every pending
// file and keeps every target it replaces under a hidden link first, then
// renames them all, then syncs each directory once; a rename that fails
// puts back every target replaced before it, so a failed commit leaves
// every target as it was (but for a target on a filesystem without hard
// links, which cannot be kept).
//
// A target is refused, when the file is made and again at the commit, when
// it is a directory, another user's file in a sticky directory, a file its
// owner may not write (as cp refuses it), or a checkpoint that another
// study holds locked. The finished file takes the mode of the file it
// replaces, and its group where this process may give it.
//
// Every hidden name in use (".quorvane-" and six letters or digits) is held
// under an exclusive flock for as long as its study runs. A study killed in
// its commit leaves some hidden names behind; the next file made in that
// directory removes every hidden name that no live study holds.
//
// The object owns its pending file and its descriptors; not copyable. It is
// written by appending, any number of times, so it can take a file that is
// streamed in as the work goes on; compressed, what is appended becomes one
// gzip stream, which Finish ends, so the commit and the mode hold alike.
class PendingFile {
 public:
  // Whether the pending file of a replaced target may be unnamed; kShortName
  // is what a filesystem without unnamed files gets.
  enum class Naming { kUnnamedWherePossible, kShortName };

  // Creates the pending file, with the permissions a new file would get, or
  // opens the target for writing in place. Fails, leaving errno saying why,
  // if that fails, if the target is a directory, or if it exists in a sticky
  // directory and belongs to someone who would not let this process replace
  // it: bad input for a name that cannot be used, failed for a filesystem
  // that refuses (FilesystemRefused). REQUIRES: `target` is not empty.
  static StatusOr<std::unique_ptr<PendingFile>> Create(
      const std::string& target, Naming naming = Naming::kUnnamedWherePossible);

  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // Makes the file gzip-compressed: what Write appends from now on is
  // compressed. REQUIRES: nothing written yet.
  void Compress();
  // Appends `contents`. On failure discards the file.
  // REQUIRES: neither finished nor discarded yet.
  Status Write(const std::string& contents);
  // Readies the file for its commit: syncs a replacing file to storage and
  // checks that its pending file is still its own and that the target can
  // still be replaced (it has not become a directory meanwhile); streams an
  // in-place file into its target, giving up with errno EINTR if a stop
  // signal is caught while the target does not take it. On failure discards
  // the file; the failure is bad input when the target has become a
  // checkpoint in use by another study (errno EBUSY), the name's fault.
  // REQUIRES: neither finished nor discarded yet.
  Status Finish();
  // Commits every file of `files` together, as above; an in-place file is
  // already written. On failure leaves errno saying why, every target as it
  // was and nothing of its own behind; the failure is bad input for a
  // target that is a checkpoint in use (EBUSY), as Finish says. Discards
  // every file either way. REQUIRES: each finished.
  static Status CommitAll(const std::vector<PendingFile*>& files);
  // CommitAll of this file alone.
  Status Commit();
  // Drops the pending file; does nothing once committed or discarded.
  void Discard();

  const std::string& Target() const { return target_; }
  // Whether the target is written in place rather than replaced.
  bool InPlace() const { return in_place_; }
  // The pending contents, for another program to write through
  // /dev/fd/N (which it may reopen, and truncate, for reading and writing).
  int Descriptor() const { return fd_; }
  // The pending file's name in the target's directory; empty while it has
  // none (unnamed, or in place).
  const std::string& PendingName() const { return pending_; }

 private:
  PendingFile(std::string target, int fd);

  // Finish but for the kind of its failure.
  Status Ready();
  // Opens the target, or a copy of standard output when it is the file
  // standard output is open on.
  Status OpenInPlace(bool is_standard_output);
  Status OpenReplacing(Naming naming);
  // Creates the pending file under a short name, held from the start.
  Status CreateShortNamed();
  Status Replaceable() const;
  Status NotInUse() const;
  Status StillOwn() const;
  Status Adopt();
  Status Stream() const;
  // The short name the file open as `fd` is given beside the target.
  StatusOr<std::string> Link(int fd) const;
  // The steps of CommitAll. Name gives an unnamed pending file the short
  // name it is renamed from (which can fail on a full disk) and checks that
  // it is still this one and the target no checkpoint in use; Keep links the
  // target it replaces under a hidden name; Rename puts the file over its
  // target, and Restore puts the kept target back.
  Status Name();
  Status Keep();
  Status Rename();
  void Restore();
  // Fails saying that `what` failed as errno says, and discards the file.
  Status Fail(const std::string& what);
  // Writes the end of a compressed file's stream.
  Status EndStream();

  const std::string target_;  // as the caller named it
  bool in_place_ = false;
  std::string name_;     // replacing: the name replaced in `dir_`
  std::string pending_;  // replacing: the pending file's name in `dir_`, or empty
  std::string kept_;     // replacing, in the commit: the replaced target's hidden name, or empty
  int kept_fd_ = -1;     // replacing, in the commit: the replaced target, held
  bool unkept_ = false;  // replacing, in the commit: the target could not be kept
  int dir_ = -1;         // replacing: the target's directory
  int device_ = -1;      // in place: the target, open for writing
  int fd_ = -1;          // the pending contents; -1 once committed or discarded
  std::unique_ptr<GzipWriter> gzip_;  // while a compressed file's stream is open
};

// Whether a failure to create or write a file with this errno lies with the
// filesystem (read-only, full, out of inodes, failing) rather than with the
// name it was given.
bool FilesystemRefused(int error_number);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_PENDINGFILE_H_
