// The door's exit codes: the one place where the reason a run ended
// becomes the number the BBS sees.
#pragma once

#include "platform/status.h"

namespace session {

// 0 for every orderly end (a declined or empty posting, a banned caller, a
// missing configuration or drop file, a hang-up, the end of input, time up,
// idle too long), 1 when the caller's line cannot be opened, 255 after
// Ctrl-C, a terminating signal or an internal fault, else the error number
// of a failing file.
int DoorExitCode(const platform::Ending& ending);
// 0 for an ok status (the normal end), else as above.
int DoorExitCode(const platform::Status& status);

}  // namespace session
