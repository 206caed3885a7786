#include "posix/PendingFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "posix/Descriptors.h"

namespace study {

namespace {

std::string Failure(const std::string& what, const std::string& name) {
  return "cannot " + what + " " + name + ": " + std::strerror(errno);
}

// mkstemp makes the file readable by its owner only; a finished output
// should have the permissions any new file gets.
void GiveUsualPermissions(int fd) {
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

}  // namespace

std::unique_ptr<PendingFile> PendingFile::Create(const std::string& target, std::string* error) {
  struct stat status = {};
  if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    *error = "cannot create " + target + ": it is a directory";
    return nullptr;
  }
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = Failure("create", target);
    return nullptr;
  }
  GiveUsualPermissions(fd);
  return std::unique_ptr<PendingFile>(new PendingFile(target, name.data(), fd));
}

PendingFile::PendingFile(std::string target, std::string temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Write(const std::string& contents, std::string* error) {
  if (!WriteAll(fd_, contents)) {
    *error = Failure("write", target_);
    Discard();
    return false;
  }
  return true;
}

bool PendingFile::Commit(std::string* error) {
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) {
    *error = Failure("write", target_);
    unlink(temporary_.c_str());
    return false;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *error = Failure("rename the finished file to", target_);
    unlink(temporary_.c_str());
    return false;
  }
  return true;
}

void PendingFile::Discard() {
  if (fd_ < 0) {
    return;
  }
  close(fd_);
  fd_ = -1;
  unlink(temporary_.c_str());
}

}  // namespace study
