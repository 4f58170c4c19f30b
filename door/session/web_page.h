// The door's side of the wall's web page (shared/web_wall): written again
// after each posting and each toss that brought postings, and on demand by
// "scrivlet --web". Its problems are the sysop's, on standard error, and
// never touch a caller's session or a toss's exit code.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "shared/web_wall/web_wall.h"

namespace session {

// After a change of the wall: the page and JSON written when Webwall.cfg
// names them, a problem said on standard error. `colours` are those of the
// Scrivlet.cfg the run read, if it read one.
void RefreshWebPage(platform::Platform& platform,
                    const std::optional<web_wall::WebColours>& colours = std::nullopt);

// "scrivlet --web": 0 when the files were written (or Webwall.cfg names
// none, which is said), 106 for a malformed Webwall.cfg, else a failing
// file's error number.
int RunWeb(platform::Platform& platform);

}  // namespace session
