// The door's entry: one fixed run from the options to the closing screen.
// Every decision about how a run ends is taken here.
#pragma once

#include <string>
#include <vector>

#include "door/terminal/caller_screen.h"
#include "platform/platform.h"
#include "platform/status.h"
#include "shared/terminal/local_console.h"

namespace session {

// Runs the door for one caller and returns its exit code (DoorExitCode).
int RunDoor(platform::Platform& platform, const std::vector<std::string>& parameters);

// The help screen, on the local console only.
void ShowHelp(terminal::LocalConsole& console);

}  // namespace session
