// What one run of the door works with: the platform's files and clock, the
// port driver, the run's settings and the wall.
#pragma once

#include "door/session/session_settings.h"
#include "door/wall/wall_store.h"
#include "platform/platform.h"
#include "shared/terminal/port_driver.h"

namespace session {

struct Door {
  terminal::PortDriver& port;
  platform::Files& files;
  platform::Clock& clock;
  SessionSettings settings;
  wall::WallStore wall;
};

}  // namespace session
