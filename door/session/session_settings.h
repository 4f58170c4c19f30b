// The door's settings for one run: option flags, the caller, and the
// configuration. Complete before the wall is drawn; read-only afterwards.
#pragma once

#include <cstdint>

#include "shared/text/line_string.h"

namespace session {

using text::LineString;

struct SessionSettings {
  bool localMode = false;
  bool allowAnonymous = false;
  bool censorOn = false;
  bool trustDropFileRip = false;
  bool useBuiltInScreens = true;
  bool normGraphics = false;
  LineString userName;
  unsigned portNumber = 0;
  bool ansiCapable = false;
  bool ripCapable = false;
  LineString doorSysDir;
  LineString doorSysPath;
  int16_t authorColour = 0;
  int16_t messageColour = 0;
};

}  // namespace session
