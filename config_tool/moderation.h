// The sysop's moderation of the wall in scrivcfg: the wall's entries with
// who posted each and when, and the removal of one (shared/wall_store's
// removal.h does the work). Two ways in: the M key of the menu (a list,
// a number, a confirmation), and two commands for scripts.
//
//   scrivcfg --list       one line per slot, 1 (the top of the wall, the
//                         oldest) to 10 (the newest), fields parted by a TAB:
//                         the number; the time the entry was posted
//                         "MM/DD/YYYY HH:MM:SS", or "unknown" when no log
//                         record made it, or "empty" for an empty slot (no
//                         more fields then); the poster's name from the log
//                         (also for an anonymous entry) or "unknown"; the
//                         author as the wall shows it; the message. Control
//                         bytes are shown as blanks; other bytes are code
//                         page 437, as stored. Exit 0.
//   scrivcfg --remove N   removes entry N (1 to 10, as listed) and prints
//                         "Removed N<TAB>" and the entry's other fields as
//                         --list gives them. Exit 0; 1 when the slot is
//                         empty (nothing removed); 106 when N is not a number
//                         from 1 to 10.
//
// Both exit with the error number of a failing file (2, 3, 4, 5, 100, 101),
// with "Run-time error ..." on standard error, as the door does.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "shared/terminal/console_line_input.h"
#include "shared/terminal/local_console.h"
#include "shared/wall_store/removal.h"

namespace config_tool {

// The removal command's name in the removals file, per way in.
inline constexpr char kMenuCommand[] = "scrivcfg menu";
inline constexpr char kRemoveCommand[] = "scrivcfg --remove";

int RunListCommand(platform::Platform& platform);
int RunRemoveCommand(platform::Platform& platform, std::string_view number);

// The menu's moderation screen, until the sysop goes back to the menu with
// an empty line.
platform::Status ModerateWall(terminal::LocalConsole& console, terminal::ConsoleLineState& line,
                              platform::Files& files);

// One --list line (without its line end) of slot `number`.
std::string ListingLine(std::size_t number, const wall::WallEntry& entry,
                        const std::optional<wall::PostingRecord>& record);

}  // namespace config_tool
