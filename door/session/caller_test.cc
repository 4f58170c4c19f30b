#include "door/session/caller.h"

#include <gtest/gtest.h>

#include "door/terminal/port_driver.h"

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

// COM0 (or comm type 0) is the sysop's local session, unless /P names the
// line: then the caller is on it, with the limits and the telnet a caller
// on COM1 to COM4 has. A DOOR32.SYS handle of -1 under /P leaves the line
// to /P alone.
TEST(CallerOf, ComZeroUnderP_IsACallerOnTheNamedLine) {
  struct Case {
    const char* name;
    unsigned port;
    bool dropFileLocal;
    std::string portPath;
    bool listener;  // /T
    bool local;
    platform::ChannelSpec::Kind kind;
  } cases[] = {
      {"COM0", 0, true, "", false, true, platform::ChannelSpec::Kind::kNone},
      {"COM0 /P-", 0, true, "-", false, false, platform::ChannelSpec::Kind::kStdio},
      {"COM0 /P device", 0, true, "/dev/ttyUSB0", false, false,
       platform::ChannelSpec::Kind::kDevice},
      {"COM0 /P- /T", 0, true, "-", true, false, platform::ChannelSpec::Kind::kStdio},
      {"handle -1 /P-", 1, false, "-", false, false, platform::ChannelSpec::Kind::kStdio},
      {"COM1", 1, false, "", false, false, platform::ChannelSpec::Kind::kDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropFileInfo info;
    info.portNumber = c.port;
    info.localMode = c.dropFileLocal;
    info.secondsLeft = 90;
    Options options;
    options.portPath = c.portPath;
    options.telnetListener = c.listener;
    options.idleMinutes = 3;
    Caller caller = CallerOf(info, options);
    EXPECT_EQ(caller.localMode, c.local);
    EXPECT_EQ(terminal::ChannelFor(caller.line).kind, c.kind);
    EXPECT_EQ(caller.limits.timeLeftMs, c.local ? std::nullopt : std::optional<int64_t>(90000));
    EXPECT_EQ(caller.limits.idleMs, c.local ? 0 : 3 * 60 * 1000);
    EXPECT_EQ(caller.line.telnet,
              c.listener ? std::optional(platform::TelnetStart::kNegotiate) : std::nullopt);
  }
}

}  // namespace
}  // namespace session
