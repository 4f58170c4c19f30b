// "Badusers.dat": callers whose names are listed are sent back to the BBS
// before anything reaches them.
#pragma once

#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace session {

// Returns when `userName` is not listed; ends the run with exit code 0 when
// it is.
platform::Status CheckBanList(platform::Files& files, const text::LineString& userName);

}  // namespace session
