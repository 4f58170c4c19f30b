// Asks the caller's terminal for its RIPscrip version.
#pragma once

#include "platform/status.h"
#include "shared/terminal/port_driver.h"

namespace session {

// True when the terminal answered "RIPSCRIP" in its first eight bytes.
platform::Result<bool> ProbeRip(terminal::PortDriver& port, bool localMode, unsigned portNumber);

}  // namespace session
