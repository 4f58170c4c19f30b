// DOOR.SYS, the BBS's drop file: the caller's port (line 1), name (line 10)
// and graphics ability (line 20).
#pragma once

#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace terminal {

struct DropFileInfo {
  unsigned portNumber = 0;
  bool localMode = false;
  text::LineString userName;
  bool ansiCapable = false;
  bool ripCapable = false;
};

// Reads DOOR.SYS at `path` (a host path) into `info`. Every field but
// `portNumber` is always written; it is kept when line 1 names no port.
platform::Status ReadDropFile(platform::Files& files, const std::string& path, DropFileInfo& info);

}  // namespace terminal
