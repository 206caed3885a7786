#ifndef QUORVANE_STUDY_POSIX_STATUS_H_
#define QUORVANE_STUDY_POSIX_STATUS_H_

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace study {

// The exit statuses beside 0: a run, an output or the system failed; the
// command line or an input file was not usable.
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;

// How a command, or a step of one, ended: done, failed (exit status 1), given
// input it cannot use (exit status 2), or stopped by a stop signal, which the
// process then ends by. A failure carries its one-line message, composed
// where the context is known; an empty message says nothing is left to say
// (the step has said it already, or a stop needs no words). A value type:
// whoever holds one may copy or overwrite it; none may be dropped unseen.
//
// Propagation, where a step's failure ends its caller:
//   if (Status status = Step(); !status.ok()) return status;
class [[nodiscard]] Status {
 public:
  static Status Ok() { return {Code::kOk, std::string(), 0}; }
  static Status Failed(std::string message) { return {Code::kFailed, std::move(message), 0}; }
  static Status BadInput(std::string message) { return {Code::kBadInput, std::move(message), 0}; }
  // REQUIRES: `signal` is the stop signal caught.
  static Status Stopped(int signal) { return {Code::kStopped, std::string(), signal}; }

  // A status's usual test, spelt as such so `if (!status.ok())` reads as one.
  bool ok() const { return code_ == Code::kOk; }  // NOLINT(readability-identifier-naming)
  bool IsStopped() const { return code_ == Code::kStopped; }
  // The stop signal; 0 unless IsStopped().
  int Signal() const { return signal_; }
  // 0, 1 or 2. REQUIRES: !IsStopped(), since a stopped process ends by its
  // signal instead.
  int ExitStatus() const;
  const std::string& Message() const { return message_; }

 private:
  enum class Code { kOk, kFailed, kBadInput, kStopped };

  Status(Code code, std::string message, int signal)
      : code_(code), message_(std::move(message)), signal_(signal) {}

  Code code_;
  std::string message_;
  int signal_;
};

// A step's result, or the status that kept it from being made: it holds a
// value exactly when ok(), and a failure passes on whole (kind, message and
// signal). A value type, as Status is; none may be dropped unseen.
//
// Propagation, where a step's failure ends its caller:
//   StatusOr<Layout> layout = ReadLayout(line);
//   if (!layout.ok()) return layout.status();
//   Use(*layout);
template <typename T>
class [[nodiscard]] StatusOr {
 public:
  // REQUIRES: !status.ok(), since an ok result holds its value.
  StatusOr(Status status) : status_(std::move(status)) { assert(!status_.ok()); }
  StatusOr(T value) : status_(Status::Ok()), value_(std::move(value)) {}

  // The names are a value-or-status type's usual ones, as ok() is Status's.
  bool ok() const { return status_.ok(); }  // NOLINT(readability-identifier-naming)
  // Status::Ok() when a value is held.
  const Status& status() const& { return status_; }  // NOLINT(readability-identifier-naming)
  Status status() && { return std::move(status_); }  // NOLINT(readability-identifier-naming)

  // REQUIRES: ok().
  const T& value() const& { return *value_; }    // NOLINT(readability-identifier-naming)
  T& value() & { return *value_; }               // NOLINT(readability-identifier-naming)
  T&& value() && { return *std::move(value_); }  // NOLINT(readability-identifier-naming)
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return *std::move(value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_STATUS_H_
