#ifndef QUORVANE_STUDY_POSIX_FILEIDENTITY_H_
#define QUORVANE_STUDY_POSIX_FILEIDENTITY_H_

#include <string>

namespace study {

// Telling whether two names, however spelt, name one file, and finding the
// file a name leads to through symbolic links. Both look at the filesystem
// as it is at the call.

// The directory part of `path`: "." for a bare name, "/" for a name in the
// root.
std::string DirectoryOf(const std::string& path);
// The last component of `path`; empty when `path` ends in '/'.
std::string LastComponent(const std::string& path);

// The name that `path` leads to once its last component has been followed
// through every symbolic link: `path` itself when it is no link, and the
// name a dangling link points at. A relative link is read from the link's
// own directory. Gives up after 40 links and returns the name reached.
std::string FollowLinks(const std::string& path);

// A key that two names share exactly when they name the same file: its
// device and inode where the file exists (following links), otherwise the
// absolute name it would be created under, links followed and its
// directory resolved.
std::string FileIdentity(const std::string& path);

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_FILEIDENTITY_H_
