// The door's command line. Every parameter is one option, chosen by its
// second character (a to z folded to upper case); the first is not looked
// at, so "/l", "-L" and "xL" all select local mode. Unknown letters and
// one-character parameters select nothing.
#pragma once

#include <string>
#include <vector>

#include "door/session/session_settings.h"

namespace session {

struct Options {
  bool showHelp = false;  // "?" was met; the parameters after it were not examined
  // The /P option's value: the caller's device or FIFO, or "-" for
  // standard input and output. Empty when not given.
  std::string portPath;
};

// Applies the options to `settings` (its flags only) and returns the rest.
Options ReadOptions(const std::vector<std::string>& parameters, SessionSettings& settings);

}  // namespace session
