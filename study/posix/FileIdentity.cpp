/*
 * Splits paths at the last slash, follows symbolic links one at a time and turns a path into a
 * comparable key. FileIdentity asks stat first; when that fails, it splits what FollowLinks
 * returns and resolves only the directory.
 */
#include "posix/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace study {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FollowLinks(const std::string& path) {
  std::string name = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat info = {};
    if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return name;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(name.c_str(), link.data(), link.size());
    if (length <= 0) {
      return name;
    }
    // readlink adds no terminating NUL, so its length alone says where the target ends.
    link.resize(static_cast<std::size_t>(length));
    // A link /a/b that holds "c" leads to "/a/c", wherever the process is working.
    if (link[0] != '/') {
      link.insert(0, DirectoryOf(name) + "/");
    }
    name = link;
  }
  return name;
}

std::string FileIdentity(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) == 0) {
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  const std::string name = FollowLinks(path);
  // Only the directory goes to realpath, which fails on a name that does not exist. If the
  // directory cannot be resolved either, its unresolved spelling is used.
  const std::unique_ptr<char, decltype(&std::free)> directory(
      realpath(DirectoryOf(name).c_str(), nullptr), &std::free);
  return "name " + (directory != nullptr ? std::string(directory.get()) : DirectoryOf(name)) + "/" +
         LastComponent(name);
}

}  // namespace study
