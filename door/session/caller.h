// The caller of one run, as the command line and the drop file together
// say: built once, before anything is sent, and read-only afterwards.
#pragma once

#include <optional>

#include "door/session/drop_file.h"
#include "door/session/options.h"
#include "door/terminal/call_limits.h"
#include "door/terminal/caller_line.h"
#include "shared/text/line_string.h"

namespace session {

using text::LineString;

struct Caller {
  // The name on the wall, in the log and in the ban check.
  LineString name;
  // A local session (COM0 or comm type 0 without /P): nothing is sent to a
  // caller, and no limit is kept.
  bool localMode = false;
  // What the caller's terminal shows: ANSI (else plain text), and RIP as
  // the drop file says (trusted under /D).
  bool ansiCapable = false;
  bool ripCapable = false;

  // The caller's line: its port, where /P or a DOOR32.SYS says it leads,
  // the telnet it speaks, if any (/T negotiates, a DOOR32.SYS telnet line
  // has been negotiated by the BBS), and UTF-8 under /U.
  terminal::CallerLine line;

  // The limits on the waits for the caller's keys.
  terminal::CallerLimits limits;
};

// The sysop at the local console (/L): "SYSOP", ANSI, no line.
Caller SysopAtTheConsole();

// The caller the drop file names, on the line and with the limits the
// options and the drop file give. The drop file names a port; under /P a
// COM0 caller is on the line /P names, as on COM1 to COM4.
Caller CallerOf(const DropFileInfo& dropFile, const Options& options);

}  // namespace session
