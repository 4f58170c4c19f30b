#include "door/session/caller.h"

namespace session {

Caller SysopAtTheConsole() {
  Caller sysop;
  sysop.name = "SYSOP";
  sysop.localMode = true;
  sysop.ansiCapable = true;
  return sysop;
}

Caller CallerOf(const DropFileInfo& dropFile, const Options& options) {
  Caller caller;
  caller.name = dropFile.userName;
  // COM0 (or comm type 0) with /P: the sysop's command line says where the
  // caller is, whatever the BBS wrote.
  caller.localMode = dropFile.localMode && options.portPath.empty();
  caller.ansiCapable = dropFile.ansiCapable;
  caller.ripCapable = dropFile.ripCapable;
  caller.line.portNumber = dropFile.portNumber.value_or(0);
  caller.line.portPath = options.portPath;
  caller.line.descriptor = dropFile.descriptor;
  if (options.telnetListener) {
    caller.line.telnet = platform::TelnetStart::kNegotiate;
  } else if (dropFile.telnet) {
    caller.line.telnet = platform::TelnetStart::kFilterOnly;
  }
  caller.line.utf8 = options.utf8Caller == Utf8Caller::kYes;
  // A local COM0 session keeps no limit: nobody is on a line.
  if (!caller.localMode) {
    if (dropFile.secondsLeft) caller.limits.timeLeftMs = *dropFile.secondsLeft * int64_t{1000};
    caller.limits.idleMs = int64_t{options.idleMinutes} * 60 * 1000;
  }
  return caller;
}

}  // namespace session
