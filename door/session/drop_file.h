// DOOR.SYS, the BBS's drop file: the caller's port (line 1), name (line 10)
// and graphics ability (line 20).
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace session {

struct DropFileInfo {
  // 1 to 4 for "COM1:" to "COM4:", 0 for "COM0:"; nullopt when line 1
  // names no port (the session keeps the port it has).
  std::optional<unsigned> portNumber;
  bool localMode = false;  // line 1 is "COM0:"
  text::LineString userName;
  bool ansiCapable = false;  // graphics line "GR" or "RIP"
  bool ripCapable = false;   // graphics line "RIP"
};

// Reads DOOR.SYS at `path` (a host path).
platform::Result<DropFileInfo> ReadDropFile(platform::Files& files, const std::string& path);

}  // namespace session
