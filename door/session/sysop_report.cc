/*
 * Blanks control bytes before adding the newline, so a report stays one line on standard error
 * whatever its words hold.
 */
#include "door/session/sysop_report.h"

#include "shared/terminal/printable_text.h"

namespace session {

void SayToSysop(platform::Platform& platform, const std::string& line) {
  std::string shown = "scrivlet: " + line;
  for (char& c : shown) {
    if (terminal::IsControlByte(static_cast<uint8_t>(c))) c = ' ';
  }
  platform.errors.Write(shown + "\n");
  platform.errors.Flush();
}

}  // namespace session
