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

// Sends the RIPscrip font style for the wall text (font 2, horizontal,
// size 4).
void PrepareRipText(terminal::PortDriver& port, bool localMode, unsigned portNumber);

// Draws entries 1 to 10, oldest at the top, in mode 'R', 'A' or 'I';
// another mode letter draws nothing. RIP output is paced (600 ms, then
// 300 ms after each entry); a hang-up or a signal during a pause ends the
// run. In RIP mode the texts' backslashes, vertical bars and exclamation
// marks are escaped with a backslash.
platform::Status DrawWall(terminal::PortDriver& port, const session::SessionSettings& settings,
                          const WallStore& store, session::TerminalMode mode);

// Sends the file `name` line by line, each line with CR LF, as the text
// reading rule reads it (a CR ends a line, Ctrl-Z ends the file, lines are
// cut at 255 bytes). A missing file ends the run with run-time error 2,
// another failure with its own number; lines sent before stay sent.
platform::Status SendDisplayFile(platform::Files& files, terminal::PortDriver& port, bool localMode,
                                 unsigned portNumber, const std::string& name);

}  // namespace wall
