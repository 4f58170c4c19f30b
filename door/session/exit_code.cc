/*
 * Maps the reason a run ended to the process's exit number; a file error alone passes on a number
 * carried by the ending itself.
 */
#include "door/session/exit_code.h"

namespace session {

using platform::EndReason;

int DoorExitCode(const platform::Ending& ending) {
  switch (ending.reason) {
    case EndReason::kDeclined:
    case EndReason::kNothingSaid:
    case EndReason::kBanned:
    case EndReason::kNoConfiguration:
    case EndReason::kNoDropFile:
    case EndReason::kHungUp:
    case EndReason::kEndOfInput:
    case EndReason::kTimeUp:
    case EndReason::kIdle:
      return 0;
    case EndReason::kNoDriver:
      return 1;
    case EndReason::kFileError:
      return platform::ToInt(ending.error);
    case EndReason::kInterrupted:
    case EndReason::kInternalError:
      return 255;
  }
  // Reached when the reason matches no case above; it then counts as an internal fault.
  return 255;
}

int DoorExitCode(const platform::Status& status) {
  return status.ok() ? 0 : DoorExitCode(status.ending());
}

}  // namespace session
