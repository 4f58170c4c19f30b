/*
 * Writes the wall's web page through web_wall and passes its problems to the sysop; after a change
 * of the wall nothing is returned, while the command gives an exit code.
 */
#include "door/session/web_page.h"

#include "door/session/exit_code.h"
#include "door/session/sysop_report.h"
#include "shared/web_wall/web_publish.h"

namespace session {

void RefreshWebPage(platform::Platform& platform,
                    const std::optional<web_wall::WebColours>& colours) {
  web_wall::WriteWebWallAfterChange(
      platform.files, [&platform](const std::string& line) { SayToSysop(platform, line); },
      colours);
}

int RunWeb(platform::Platform& platform) {
  // Also the temporaries of writes killed before, which a change of the
  // wall leaves for it.
  platform::Result<web_wall::WebWrite> write =
      web_wall::WriteWebWall(platform.files, web_wall::Leftovers::kRemoved);
  if (!write.ok()) {
    SayToSysop(platform, write.status().ending().report);
    return DoorExitCode(write.status());
  }
  // Tested before `written`, because a malformed file writes nothing either and would otherwise be
  // reported as naming no page, with exit code 0.
  if (write->malformed) {
    SayToSysop(platform, *write->malformed);
    return 106;
  }
  if (!write->written) {
    SayToSysop(platform, std::string(web_wall::kWebSettingsFileName) +
                             " names no page or json here: nothing to write");
  }
  return 0;
}

}  // namespace session
