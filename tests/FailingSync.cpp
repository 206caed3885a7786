// Loaded with LD_PRELOAD into the real program by the end-to-end tests:
// fsync() and fdatasync() fail with EIO, as storage that lost a write
// reports it, once they have been called as often as
// QUORVANE_TEST_FSYNC_FAILS_AFTER and QUORVANE_TEST_FDATASYNC_FAILS_AFTER
// say; each counts its own calls in its own process. When
// QUORVANE_TEST_SYNC_FAILURES is set, only that many calls fail and the
// later ones succeed again. A function whose variable is unset is the
// system's. The program's parent is the only process that syncs, and it
// syncs from one thread, so plain counters do.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace {

using SyncCall = int (*)(int);

struct FailingCall {
  const char* name;      // the function
  const char* variable;  // the calls it makes before it fails
  long calls = 0;
};

FailingCall fsync_call{"fsync", "QUORVANE_TEST_FSYNC_FAILS_AFTER"};
FailingCall fdatasync_call{"fdatasync", "QUORVANE_TEST_FDATASYNC_FAILS_AFTER"};

// Whether this call fails: it comes after the first FAILS_AFTER, and among
// the first SYNC_FAILURES after them when that is set.
bool Fails(FailingCall& call) {
  const char* after = std::getenv(call.variable);
  if (after == nullptr) {
    return false;
  }
  const long number = ++call.calls;
  const long first = std::strtol(after, nullptr, 10) + 1;
  const char* failures = std::getenv("QUORVANE_TEST_SYNC_FAILURES");
  return number >= first &&
         (failures == nullptr || number < first + std::strtol(failures, nullptr, 10));
}

int Sync(FailingCall& call, int fd) {
  if (Fails(call)) {
    errno = EIO;
    return -1;
  }
  const auto system = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, call.name));
  return system(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return Sync(fsync_call, fd); }
extern "C" int fdatasync(int fd) { return Sync(fdatasync_call, fd); }
