#include "door/session/rip_probe.h"

namespace session {

platform::Result<bool> ProbeRip(terminal::PortDriver& port, bool localMode, unsigned portNumber) {
  (void)port;
  (void)localMode;
  (void)portNumber;
  return false;
}

}  // namespace session
