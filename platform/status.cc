#include "platform/status.h"

namespace platform {
namespace {

std::string_view Describe(int number) {
  switch (number) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "file access denied";
    case kReadFault:
      return "disk read error";
    case kWriteFault:
      return "disk write error";
    case kInvalidNumber:
      return "invalid numeric format";
    default:
      return "file operation failed";
  }
}

}  // namespace

std::string RunTimeErrorReport(int number, std::string_view file) {
  std::string line = "Run-time error " + std::to_string(number) + ": ";
  line += Describe(number);
  if (!file.empty()) {
    line += ": ";
    line += file;
  }
  return line;
}

}  // namespace platform
