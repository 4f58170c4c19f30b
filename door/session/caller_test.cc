#include "door/session/caller.h"

#include <gtest/gtest.h>

namespace session {
namespace {

using platform::TelnetStart;

// /T negotiates whatever the drop file says; a DOOR32.SYS telnet line
// alone is one the BBS has negotiated; else no telnet at all.
TEST(CallerOf, TelnetIsOneChoiceOfTheOptionAndTheDropFile) {
  struct Case {
    const char* name;
    bool listener;  // /T
    bool dropFileTelnet;
    std::optional<TelnetStart> telnet;
  } cases[] = {
      {"neither", false, false, std::nullopt},
      {"/T", true, false, TelnetStart::kNegotiate},
      {"DOOR32.SYS telnet", false, true, TelnetStart::kFilterOnly},
      {"both: /T", true, true, TelnetStart::kNegotiate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropFileInfo info;
    info.portNumber = 1;
    info.telnet = c.dropFileTelnet;
    Options options;
    options.telnetListener = c.listener;
    EXPECT_EQ(CallerOf(info, options).line.telnet, c.telnet);
  }
}

// A remote caller's time left and the idle minutes become the limits; a
// COM0 session has nobody on a line and keeps none.
TEST(CallerOf, LimitsOnlyForACallerOnALine) {
  DropFileInfo info;
  info.portNumber = 2;
  info.userName = "Joe";
  info.secondsLeft = 90;
  Options options;
  options.idleMinutes = 3;
  Caller remote = CallerOf(info, options);
  EXPECT_EQ(remote.name.str(), "Joe");
  EXPECT_EQ(remote.line.portNumber, 2u);
  EXPECT_EQ(remote.limits.timeLeftMs, 90 * 1000);
  EXPECT_EQ(remote.limits.idleMs, 3 * 60 * 1000);

  info.portNumber = 0;
  info.localMode = true;
  Caller com0 = CallerOf(info, options);
  EXPECT_TRUE(com0.localMode);
  EXPECT_EQ(com0.limits.timeLeftMs, std::nullopt);
  EXPECT_EQ(com0.limits.idleMs, 0);
}

}  // namespace
}  // namespace session
