// "Badusers.dat": callers whose names are listed are sent back to the BBS
// before anything reaches them. One name a line; CR LF, CR or a lone LF ends
// a line, since sysops write the list with any editor.
#pragma once

#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace session {

// True when `userName` is listed; a missing list bans nobody.
platform::Result<bool> CheckBanList(platform::Files& files, const text::LineString& userName);

}  // namespace session
