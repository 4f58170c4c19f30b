// The sysop's report lines on standard error ("scrivlet: ..."), for what a
// run met that the caller need not see. Their words may come from a
// stranger (a packet's name, a poster's), so control bytes are drawn as
// blanks.
#pragma once

#include <string>

#include "platform/platform.h"

namespace session {

void SayToSysop(platform::Platform& platform, const std::string& line);

}  // namespace session
