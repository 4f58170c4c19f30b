// Draws the ten wall entries in the run's mode, and sends the sysop's
// display files.
#pragma once

#include <string>

#include "door/session/session_settings.h"
#include "door/wall/wall_store.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/terminal/port_driver.h"

namespace wall {

// Sends the RIPscrip font style for the wall text.
void PrepareRipText(terminal::PortDriver& port, bool localMode, unsigned portNumber);

// Draws entries 1 to 10, oldest at the top; another mode letter draws
// nothing. RIP output is paced (600 ms, then 300 ms per entry).
platform::Status DrawWall(terminal::PortDriver& port, const session::SessionSettings& settings,
                          const WallStore& store, session::TerminalMode mode);

// Sends the file `name` line by line. A missing file ends the run with
// run-time error 2.
platform::Status SendDisplayFile(platform::Files& files, terminal::PortDriver& port, bool localMode,
                                 unsigned portNumber, const std::string& name);

}  // namespace wall
