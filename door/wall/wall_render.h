// Draws the ten wall entries in each mode, and sends the sysop's display
// files.
#pragma once

#include <cstdint>
#include <string>

#include "door/terminal/caller_screen.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

// The colour numbers (1 to 15) of the wall's author and message lines.
struct WallColours {
  int16_t author = 0;
  int16_t message = 0;
};

// Sends the RIPscrip font style for the wall text (font 2, horizontal,
// size 4).
void PrepareRipText(terminal::CallerScreen& screen);

// Draw entries 1 to 10, oldest at the top, in each mode. The texts come
// from callers and drop files: a control byte in them reaches the caller as
// a blank, in every mode, but for a backspace in a message on a text
// terminal, which moves back within the entry.
//
// RIP: the output is paced (600 ms, then 300 ms after each entry); a
// hang-up or a signal during a pause ends the run. The texts' backslashes,
// vertical bars and exclamation marks are escaped with a backslash.
platform::Status DrawRipWall(terminal::CallerScreen& screen, const WallStore& store,
                             const WallColours& colours);
// ANSI: each line in its colour at column 9 of its row, within the frame.
platform::Status DrawAnsiWall(terminal::CallerScreen& screen, const WallStore& store,
                              const WallColours& colours);
// Plain text: the lines as they are, without colours.
platform::Status DrawPlainWall(terminal::CallerScreen& screen, const WallStore& store,
                               const WallColours& colours);

// Sends the file `name` line by line, each line with CR LF, as the text
// reading rule reads it (CR, CR LF or a lone LF ends a line, since sysops
// draw these files with any editor; Ctrl-Z ends the file, lines are cut at
// 255 bytes). A missing file ends the run with run-time error 2,
// another failure with its own number; lines sent before stay sent. Once
// the caller's line is gone, nothing more is read and the run ends as on a
// hang-up. A long file is written out in pieces as it goes.
platform::Status SendDisplayFile(platform::Files& files, terminal::CallerScreen& screen,
                                 const std::string& name);

}  // namespace wall
