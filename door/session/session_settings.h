// The door's settings for one run: option flags, the caller, and the
// configuration. Complete before the wall is drawn; read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>

#include "door/wall/mode_table.h"
#include "shared/text/line_string.h"

namespace session {

using text::LineString;

// Option U: whether the caller's terminal speaks UTF-8 rather than code
// page 437 ("/U"), or is asked ("/UA").
enum class Utf8Caller { kNo, kYes, kDetect };

struct SessionSettings {
  bool localMode = false;
  bool allowAnonymous = false;
  bool censorOn = false;
  bool trustDropFileRip = false;
  // Options N and G.
  wall::ScreenChoice screens = wall::ScreenChoice::kBuiltIn;
  LineString userName;
  unsigned portNumber = 0;
  bool ansiCapable = false;
  bool ripCapable = false;
  LineString doorSysDir;
  int16_t authorColour = 0;
  int16_t messageColour = 0;
  // From the drop file: DOOR32.SYS's descriptor of the caller's line, and
  // the caller's time left this call.
  std::optional<int> descriptor;
  std::optional<long> secondsLeft;
  // Option T: the line is a bare telnet connection, whose client the door
  // negotiates with. DOOR32.SYS comm type 2: a telnet connection the BBS
  // has negotiated already.
  bool telnetListener = false;
  bool telnetLine = false;
  // Option I: minutes without a key from the caller before the session
  // ends; 0 turns the limit off.
  int idleMinutes = 5;
  Utf8Caller utf8Caller = Utf8Caller::kNo;
};

}  // namespace session
