// Asks the caller's terminal for its RIPscrip version: the query, a two
// second wait, then the answer read up to its CR or blank.
//
// A bad terminal cannot hang or overrun the probe: the answer holds at most
// 14 bytes (reading stops there and the rest stays for the next reader), and
// once it has begun each further byte is waited for at most one second.
#pragma once

#include "door/terminal/caller_screen.h"
#include "platform/status.h"

namespace session {

// True when the terminal answered "RIPSCRIP" in its first eight bytes.
platform::Result<bool> ProbeRip(terminal::CallerScreen& screen);

}  // namespace session
