// The next key for the door's questions and for line input: from the local
// keyboard, or in a remote session from the caller (a key already waiting at
// the local keyboard is taken first). Nothing is echoed.
#pragma once

#include <cstdint>

#include "platform/status.h"
#include "shared/terminal/port_driver.h"

namespace terminal {

// One key byte. Cursor and function keys of the local keyboard come as 0 and
// then their scan code, on two calls. The caller's "#" bytes are dropped (a
// "#" typed locally is returned). Everything queued is written out before
// the wait; a hang-up or Ctrl-C ends the run through the returned status.
platform::Result<uint8_t> GetKey(PortDriver& port, bool localMode, unsigned portNumber);

}  // namespace terminal
