#include "door/session/exit_code.h"

#include <gtest/gtest.h>

namespace session {
namespace {

using platform::EndReason;
using platform::ErrorNumber;
using platform::Status;

// The door's exit codes as the manual lists them: every orderly end is 0
// (the BBS takes the caller back), 1 for no line to the caller, 255 after
// Ctrl-C or a signal, and a failing file's own error number.
TEST(DoorExitCode, EachReasonGivesTheDocumentedNumber) {
  struct Case {
    const char* what;
    Status status;
    int exitCode;
  } cases[] = {
      {"normal end", Status::Ok(), 0},
      {"declined posting", Status::End(EndReason::kDeclined), 0},
      {"nothing said", Status::End(EndReason::kNothingSaid), 0},
      {"banned caller", Status::End(EndReason::kBanned), 0},
      {"no configuration", Status::End(EndReason::kNoConfiguration), 0},
      {"no drop file", Status::End(EndReason::kNoDropFile), 0},
      {"hang-up", Status::Hangup(), 0},
      {"end of input", Status::End(EndReason::kEndOfInput), 0},
      {"time up", Status::End(EndReason::kTimeUp), 0},
      {"idle", Status::End(EndReason::kIdle), 0},
      {"no driver", Status::End(EndReason::kNoDriver), 1},
      {"interrupted", Status::Interrupted(), 255},
      {"internal error", Status::End(EndReason::kInternalError), 255},
      {"file not found", Status::Failure(ErrorNumber::kFileNotFound, "a"), 2},
      {"path not found", Status::Failure(ErrorNumber::kPathNotFound, "a"), 3},
      {"too many open files", Status::Failure(ErrorNumber::kTooManyOpenFiles, "a"), 4},
      {"access denied", Status::Failure(ErrorNumber::kAccessDenied, "a"), 5},
      {"read fault", Status::Failure(ErrorNumber::kReadFault, "a"), 100},
      {"write fault", Status::Failure(ErrorNumber::kWriteFault, "a"), 101},
      {"invalid number", Status::Failure(ErrorNumber::kInvalidNumber, "a"), 106},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoorExitCode(c.status), c.exitCode) << c.what;
  }
}

}  // namespace
}  // namespace session
