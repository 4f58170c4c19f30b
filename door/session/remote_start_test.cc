// The remote start of a run: DOOR.SYS, the ban list, the port, and the
// choice of mode as the caller sees it (whether the probe is sent).
#include <gtest/gtest.h>

#include "door/session/run_door.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/drop_files.h"
#include "tests/support/rip_query.h"

namespace session {
namespace {

using testing_support::kRipDetected;
using testing_support::kRipQuery;

// Sets the three DOOR.SYS lines that these tests vary: 1 for the port, 10 for the caller's name
// and 20 for the graphics setting.
std::string DoorSys(const std::string& port, const std::string& name, const std::string& graphics) {
  return testing_support::DoorSysWith({{1, port}, {10, name}, {20, graphics}}, "0", 30);
}

// Each test gets a fresh fake platform with a configuration in place, writes the drop file with
// Caller and then goes through the whole of RunDoor with Run. Cases looped over inside one test
// share that platform, so whatever they compare has to be cleared between runs.
class RemoteStart : public testing::Test {
 protected:
  void SetUp() override {
    fake.files.Put("Scrivlet.cfg", "C:\\BBS\\NODE1\r\n14\r\n10\r\n");
    fake.files.Put("Scrivlet.asc", "PLAIN\r\n");
  }
  void Caller(const std::string& port, const std::string& name, const std::string& graphics) {
    fake.files.Put("C:/BBS/NODE1/door.sys", DoorSys(port, name, graphics));
  }
  int Run(std::vector<std::string> parameters) { return RunDoor(fake.platform, parameters); }
  // Looks at position 0 only: true when the query is the very first thing sent down the line, not
  // when it turns up later.
  bool Probed() const { return fake.channels.line.sent.rfind(kRipQuery, 0) == 0; }

  platform::fake::FakePlatform fake;
};

// COMn stands for /dev/ttyS(n-1), so COM4: opens /dev/ttyS3. A path from /P replaces that device
// whatever the number is, and "-" as the path gives the stdio kind, which has no path.
TEST_F(RemoteStart, PortAndLineFollowDoorSys) {
  struct Case {
    std::string port;
    std::vector<std::string> parameters;
    platform::ChannelSpec::Kind kind;
    std::string path;
  } cases[] = {
      {"COM1:", {}, platform::ChannelSpec::Kind::kDevice, "/dev/ttyS0"},
      {"COM2:", {}, platform::ChannelSpec::Kind::kDevice, "/dev/ttyS1"},
      {"COM4:", {}, platform::ChannelSpec::Kind::kDevice, "/dev/ttyS3"},
      {"COM2:", {"/P/dev/pts/9"}, platform::ChannelSpec::Kind::kDevice, "/dev/pts/9"},
      {"COM3:", {"-p-"}, platform::ChannelSpec::Kind::kStdio, ""},
      // COM0: is a local session, but for the line that /P names.
      {"COM0:", {}, platform::ChannelSpec::Kind::kNone, ""},
      {"COM0:", {"/P/dev/pts/9"}, platform::ChannelSpec::Kind::kDevice, "/dev/pts/9"},
      // WWIV's line 1: no colon; any case and trailing blanks.
      {"COM2", {}, platform::ChannelSpec::Kind::kDevice, "/dev/ttyS1"},
      {"com3: ", {}, platform::ChannelSpec::Kind::kDevice, "/dev/ttyS2"},
      {"COM0", {"/P-"}, platform::ChannelSpec::Kind::kStdio, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    // The fakes go on recording from run to run; without this the second case would find two
    // opened channels.
    fake.channels.opened.clear();
    fake.channels.line = {};
    Caller(c.port, "Ann Ly", "NG");
    EXPECT_EQ(Run(c.parameters), 0);
    // Fatal on failure, because the next lines index the first entry. COM0: opens a channel too,
    // one of kind kNone.
    ASSERT_EQ(fake.channels.opened.size(), 1u);
    EXPECT_EQ(fake.channels.opened[0].kind, c.kind);
    EXPECT_EQ(fake.channels.opened[0].path, c.path);
    // ReachCaller sets 9600, 8, N, 1 once after the line is opened, whatever its kind, so a run
    // leaves this single byte.
    EXPECT_EQ(fake.channels.line.lineSettings, std::vector<uint8_t>{0xe3});
  }
}

// A line 1 that names no port: the sysop is told what was read, its
// control bytes as blanks, nothing is sent, and the run ends with exit
// code 1.
TEST_F(RemoteStart, LineOneNamingNoPortIsReported) {
  struct Case {
    std::string port;
    // Each control byte, NUL and 0x7f among them, becomes one blank, while 0x9a stays as it is.
    // The row with the NUL gives its length, 9, because the string would otherwise end after "CO".
    std::string shown;
  } cases[] = {
      {"COM5:", "COM5:"},
      {"", ""},
      {"ttyS0", "ttyS0"},
      {"\x1b]0;owned\x07\x1b[2J", " ]0;owned  [2J"},
      {std::string("CO\0M1:\x7f\tx", 9), "CO M1:  x"},
      {"COM\x9a!", "COM\x9a!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    fake.errors.written.clear();
    fake.channels.opened.clear();
    Caller(c.port, "Ann Ly", "GR");
    EXPECT_EQ(Run({"/P-"}), 1);
    // Standard output is the caller's: the message goes to standard error.
    EXPECT_EQ(fake.errors.written, "DOOR.SYS line 1 is \"" + c.shown +
                                       "\", which names no port (COM0 to COM4): nothing was "
                                       "sent.\r\n");
    EXPECT_TRUE(fake.channels.opened.empty());
  }
}

// ReachCaller asks the ban list before it calls FossilInit, so exit code 0 instead of 1 proves the
// order. COM0: is tried as well because it reads the drop file and the list like any other port.
TEST_F(RemoteStart, BannedCallerEndsBeforeTheDriverIsLookedFor) {
  for (std::string port : {"COM1:", "COM0:"}) {
    SCOPED_TRACE(port);
    Caller(port, "Karl Kroot", "RIP");
    fake.files.Put("BADUSERS.DAT", "Joe\r\nKarl Kroot\r\n");
    fake.channels.present = false;  // would end with exit code 1 if looked for
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(fake.channels.opened.empty());
    EXPECT_EQ(fake.screen.written, "");
    EXPECT_EQ(fake.errors.written, "");
  }
}

TEST_F(RemoteStart, CallerNotListedGoesOn) {
  Caller("COM1:", "Karl Kroot", "GR");
  // Neither line matches, one for its capitals and one for its trailing blank: names are compared
  // exactly.
  fake.files.Put("Badusers.dat", "KARL KROOT\r\nKarl Kroot \r\n");
  EXPECT_EQ(Run({"/D"}), 0);
  EXPECT_EQ(fake.channels.opened.size(), 1u);
}

TEST_F(RemoteStart, LocalModeNeverReadsTheBanList) {
  platform::fake::FaultyFiles faulty(fake.files);
  // Should the list be opened after all, this fault would end the run with an error, so exit code
  // 0 shows that it was left alone.
  faulty.FailOpen("adusers", platform::ErrorNumber::kReadFault);
  // The same fakes as the fixture's with only the files replaced, so the screen and the channels
  // still record this run. Run cannot be used here, as it passes fake.platform.
  platform::Platform platform{fake.screen, fake.errors,  fake.keyboard, fake.noKeyboard,
                              fake.clock,  fake.speaker, faulty,        fake.channels};
  fake.files.Put("Badusers.dat", "SYSOP\r\n");
  EXPECT_EQ(RunDoor(platform, {"/L"}), 0);
  EXPECT_TRUE(fake.channels.opened.empty());
}

TEST_F(RemoteStart, UnreadableBanListIsARunTimeError) {
  platform::fake::FaultyFiles faulty(fake.files);
  faulty.FailOpen("adusers", platform::ErrorNumber::kAccessDenied);
  platform::Platform platform{fake.screen, fake.errors,  fake.keyboard, fake.noKeyboard,
                              fake.clock,  fake.speaker, faulty,        fake.channels};
  Caller("COM1:", "Ann", "GR");
  fake.files.Put("Badusers.dat", "Joe\r\n");
  // The error number becomes the exit code, 5 for kAccessDenied, and also appears in the report.
  EXPECT_EQ(RunDoor(platform, {}), 5);
  EXPECT_EQ(fake.screen.written.rfind("Run-time error 5: ", 0), 0u);
  // A list that cannot be read does not count as an empty one: the run ends before the line is
  // opened.
  EXPECT_TRUE(fake.channels.opened.empty());
}

// The probe runs only for a graphics-capable caller without /D. Lower-case "gr" does not count as
// capable, and under /D the drop file's word is taken without asking the terminal.
TEST_F(RemoteStart, ModeChoiceDecidesWhetherTheProbeRuns) {
  struct Case {
    std::string graphics;
    std::vector<std::string> parameters;
    bool probed;
  } cases[] = {
      {"GR", {}, true},  {"RIP", {}, true}, {"GR", {"/D"}, false}, {"RIP", {"/D"}, false},
      {"NG", {}, false}, {"gr", {}, false}, {"NG", {"/D"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphics + (c.parameters.empty() ? "" : " /D"));
    fake.channels.line = {};
    Caller("COM1:", "Ann", c.graphics);
    EXPECT_EQ(Run(c.parameters), 0);
    EXPECT_EQ(Probed(), c.probed);
  }
}

TEST_F(RemoteStart, NoProbeWhenDoorSysNamesComZero) {
  // COM0: makes the session local, and ChooseMode does not probe in a local session even when the
  // drop file says RIP.
  Caller("COM0:", "Ann", "RIP");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(fake.screen.written.find("Testing for RIP"), std::string::npos);
  EXPECT_EQ(fake.channels.line.sent, "");
}

TEST_F(RemoteStart, ProbeAnswerIsEchoedLocally) {
  Caller("COM1:", "Ann", "GR");
  // Queued before the run starts, so the answer is already waiting when the probe's pause ends.
  fake.channels.line.input = {'R', 'I', 'P', 'S', 'C', 'R', 'I', 'P', '\r'};
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(Probed());
  // Searched for rather than compared whole, since the screens of the visit are written to the
  // same console.
  EXPECT_NE(fake.screen.written.find(kRipQuery + "RIPSCRIP\r" + kRipDetected), std::string::npos);
}

}  // namespace
}  // namespace session
