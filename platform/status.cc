/*
 * Words the run-time error reports that Status::Failure stores in its Ending, and guards how
 * statuses are used: Result passes each stop through NotOk, and IsMissingFile reads the stored
 * error number back.
 */
#include "platform/status.h"

#include <cassert>

namespace platform {
namespace {

std::string_view Describe(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::kFileNotFound:
      return "file not found";
    case ErrorNumber::kPathNotFound:
      return "path not found";
    case ErrorNumber::kTooManyOpenFiles:
      return "too many open files";
    case ErrorNumber::kAccessDenied:
      return "file access denied";
    case ErrorNumber::kReadFault:
      return "disk read error";
    case ErrorNumber::kWriteFault:
      return "disk write error";
    case ErrorNumber::kInvalidNumber:
      return "invalid numeric format";
  }
  // Reached by a value that matches no enumerator, as the switch has no default.
  return "file operation failed";
}

}  // namespace

std::string RunTimeErrorReport(ErrorNumber number, std::string_view file) {
  std::string line = "Run-time error " + std::to_string(ToInt(number)) + ": ";
  line += Describe(number);
  // Without a name the line ends early: "Run-time error 100: disk read error".
  if (!file.empty()) {
    line += ": ";
    line += file;
  }
  return line;
}

Status NotOk(Status stop) {
  assert(!stop.ok() && "a Result needs a value or an ending");
  if (stop.ok())
    return Ending{EndReason::kInternalError, {}, "Internal error: a result without value"};
  return stop;
}

bool IsMissingFile(const Status& status) {
  // ok() is tested first because ending() dereferences an optional that an ok status leaves empty.
  if (status.ok() || status.ending().reason != EndReason::kFileError) return false;
  ErrorNumber number = status.ending().error;
  return number == ErrorNumber::kFileNotFound || number == ErrorNumber::kPathNotFound;
}

}  // namespace platform
