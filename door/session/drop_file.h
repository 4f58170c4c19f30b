// The BBS's drop file, in either of the two formats every package writes:
// - DOOR.SYS: the caller's port (line 1), name (line 10), graphics ability
//   (line 20) and time left (line 18 in seconds, line 19 in minutes);
// - DOOR32.SYS (eleven lines): comm type (line 1: 0 local, 1 serial,
//   2 telnet), comm handle (line 2, a descriptor the BBS left open), real
//   name and handle (lines 6 and 7), minutes left (line 9) and emulation
//   (line 10: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max graphics).
// Both accept CR LF, CR or LF line ends.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace session {

struct DropFileInfo {
  // 1 to 4 for COM1 to COM4 (DOOR32.SYS types 1 and 2 count as 1), 0 for
  // COM0 or type 0; nullopt when line 1 names no port.
  std::optional<unsigned> portNumber;
  bool localMode = false;  // COM0, or DOOR32.SYS comm type 0
  // DOOR32.SYS types 1 and 2: the descriptor of the caller's line (none
  // for a handle of -1 when /P names the line).
  std::optional<int> descriptor;
  bool telnet = false;  // DOOR32.SYS comm type 2 with a descriptor
  // Line 1 as read, for the sysop's message when it names no port.
  text::LineString portLine;
  // The name on the wall, in the log and in the ban check: DOOR.SYS line
  // 10; DOOR32.SYS the handle (line 7), or the real name (line 6) when the
  // handle is empty.
  text::LineString userName;
  bool ansiCapable = false;
  bool ripCapable = false;
  // The caller's time left this call, when the file gives a positive one.
  std::optional<long> secondsLeft;
};

// True when `path` names a DOOR32.SYS (by its file name, in any case).
bool IsDoor32Name(const std::string& path);

// Reads the drop file at `path` (a host path), in the format its name
// tells; missing lines read as empty. A DOOR32.SYS whose comm type or
// handle is not a number in range (empty too: the caller's line is never
// guessed), or whose minutes or emulation line holds something else than a
// number, ends the run with run-time error 106 naming the line; an empty
// minutes or emulation line reads as 0 (no limit, plain text). `lineNamed`
// (the door's /P names the caller's line) makes a handle of -1 no error.
platform::Result<DropFileInfo> ReadDropFile(platform::Files& files, const std::string& path,
                                            bool lineNamed = false);

}  // namespace session
