// The door's entry: one fixed run from the options to the closing screen.
#pragma once

#include <string>
#include <vector>

#include "door/session/session_settings.h"
#include "platform/platform.h"
#include "shared/terminal/port_driver.h"

namespace session {

// Runs the door for one caller and returns its exit code: 0 for every
// orderly end, 1 when the caller's line cannot be opened, 255 after Ctrl-C
// or a terminating signal, else the error number of a failing file.
platform::ExitCode RunDoor(platform::Platform& platform,
                           const std::vector<std::string>& parameters);

// The help screen, on the local console only.
void ShowHelp(terminal::PortDriver& port);

// Clears the screen and resets the attributes, on both copies.
void CloseScreen(terminal::PortDriver& port, bool localMode, unsigned portNumber,
                 TerminalMode mode);

}  // namespace session
