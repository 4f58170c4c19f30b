// Error values shared by every layer: how a run ends early and why (an
// orderly end, or a run-time error report), and Result<T> for
// operations that either give a value or end the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

// The DOS error numbers that run-time error reports name.
enum class ErrorNumber : uint8_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadFault = 100,
  kWriteFault = 101,
  kInvalidNumber = 106,
};

constexpr int ToInt(ErrorNumber number) { return static_cast<int>(number); }

// Why a run ends before its normal end. Each program turns the reason into
// its own exit code.
enum class EndReason : uint8_t {
  kDeclined,         // the caller chose not to post; the farewell is out
  kNothingSaid,      // the caller's line was too short; the reproach is out
  kBanned,           // the caller is on the ban list
  kNoConfiguration,  // no configuration file; the message is out
  kNoDropFile,       // no drop file where it was looked for; the message is out
  kNoDriver,         // no usable line to the caller; the message is out
  kHungUp,           // the line to the caller dropped, or the caller stopped reading
  kEndOfInput,       // the keyboard or the caller's input ended
  kTimeUp,           // the caller's time ran out; the notice is out
  kIdle,             // no key from the caller for too long
  kInterrupted,      // Ctrl-C, Ctrl-Break, SIGINT or SIGTERM
  kFileError,        // a failing file operation: see Ending::error
  kInternalError,    // a fault of the program itself
};

struct Ending {
  EndReason reason = EndReason::kInternalError;
  // The error number of a kFileError; not set for any other reason.
  ErrorNumber error{};
  // The run-time error line for the local console; empty for an orderly end
  // (whose message, if any, has already been written).
  std::string report;
};

// The one-line report of a failing file operation, for example
// "Run-time error 2: file not found: Scrivlet.asc".
std::string RunTimeErrorReport(ErrorNumber number, std::string_view file);

// Either "go on" or the end of the run.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Ending ending) : ending_(std::move(ending)) {}  // NOLINT: implicit on purpose

  static Status Ok() { return {}; }
  // An end for `reason` (not kFileError); any message is already out.
  static Status End(EndReason reason) { return Ending{reason, {}, {}}; }
  // The caller hung up.
  static Status Hangup() { return End(EndReason::kHungUp); }
  // Ctrl-C, Ctrl-Break, SIGINT or SIGTERM.
  static Status Interrupted() { return End(EndReason::kInterrupted); }
  // A failing file operation: its error number and report.
  static Status Failure(ErrorNumber number, std::string_view file) {
    return Ending{EndReason::kFileError, number, RunTimeErrorReport(number, file)};
  }

  bool ok() const { return !ending_.has_value(); }
  const Ending& ending() const { return *ending_; }
  const Status& status() const { return *this; }

 private:
  std::optional<Ending> ending_;
};

// Whether `status` is the failure of a file or of a folder on its path
// that does not exist.
bool IsMissingFile(const Status& status);

// `stop`, which must not be ok: a Result built from an ok status would hold
// neither a value nor an ending. Debug builds stop on one; elsewhere the
// run ends for an internal error instead of going on without a value.
Status NotOk(Status stop);

// A value, or the end of the run. Built from a status, that status must
// not be ok: a result always holds one or the other.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}                 // NOLINT: implicit on purpose
  Result(Status stop) : v_(NotOk(std::move(stop))) {}       // NOLINT: must not be ok
  Result(Ending ending) : v_(Status(std::move(ending))) {}  // NOLINT

  bool ok() const { return std::holds_alternative<T>(v_); }
  Status status() const { return ok() ? Status::Ok() : std::get<Status>(v_); }
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, Status> v_;
};

}  // namespace platform

#define SCRIV_CONCAT_INNER(a, b) a##b
#define SCRIV_CONCAT(a, b) SCRIV_CONCAT_INNER(a, b)

// Returns the status of `expr` from the enclosing function unless it is ok.
#define SCRIV_TRY(expr)                               \
  do {                                                \
    if (auto scriv_try_ = (expr); !scriv_try_.ok()) { \
      return scriv_try_.status();                     \
    }                                                 \
  } while (0)

// Evaluates a Result<T>; returns its status unless ok, else moves the value
// into `lhs` (a declaration or an lvalue).
#define SCRIV_ASSIGN(lhs, expr) SCRIV_ASSIGN_IMPL(SCRIV_CONCAT(scriv_res_, __LINE__), lhs, expr)
#define SCRIV_ASSIGN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                      \
  if (!tmp.ok()) return tmp.status();     \
  lhs = std::move(*tmp)
