// The built door serving a remote caller over a pty (/P<slave>) and over a
// socket as its standard input and output (/P-): the probe, the mode choice
// as the caller sees it, the ban list, and the caller's copy of every byte
// compared with the local console's.
#include <termios.h>

#include <algorithm>

#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

// Display files that show which mode the door chose (option G).
constexpr char kAnsiScreen[] = "ANSI OPENING\r\n";
constexpr char kRipScreen[] = "!|RIP OPENING\r\n";
constexpr char kPlainScreen[] = "PLAIN OPENING\r\n";

struct Case {
  const char* name;
  std::string graphics;               // DOOR.SYS line 20
  std::vector<std::string> args;      // besides /G and the /P option
  bool probed;                        // the probe's lines are sent
  std::string answer;                 // the terminal's answer to the probe
  std::string echoed;                 // what the probe reads of it
  char mode;                          // 'R', 'A' or 'I'
  std::string keys;                   // typed once the opening screen is there
  const char* sameBytesAs = nullptr;  // a case whose caller gets the same bytes
};

const Case kCases[] = {
    {"ANSI, probe unanswered", "GR", {}, true, "", "", 'A', "n"},
    {"RIP by the probe", "GR", {}, true, "RIPSCRIP015400\r", "RIPSCRIP015400", 'R', "N"},
    {"RIP line and probe answer", "RIP", {}, true, "RIPSCRIP015400\r", "RIPSCRIP015400", 'R', "N"},
    {"lower-case answer", "GR", {}, true, "ripscrip015400\r", "ripscrip015400", 'A', "n"},
    {"answer too short", "GR", {}, true, "RIP\r", "RIP\r", 'A', "n"},
    {"RIP under option D", "RIP", {"/D"}, false, "", "", 'R', "N"},
    {"ANSI under option D", "GR", {"/D"}, false, "", "", 'A', "n"},
    {"plain text", "NG", {}, false, "", "", 'I', "n"},
    {"caller's # bytes are dropped",
     "GR",
     {"/D"},
     false,
     "",
     "",
     'A',
     "##n",
     "ANSI under option D"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const char* ScreenOf(char mode) {
  return mode == 'R' ? kRipScreen : mode == 'A' ? kAnsiScreen : kPlainScreen;
}

struct Outcome {
  int exitCode = -1;
  std::string caller;  // everything the caller's line received
  std::string local;   // the door's standard output
  std::string errors;  // its standard error
};

Outcome RunCase(const Case& c, Channel channel, std::vector<std::string> extraArgs = {"/G"}) {
  RemoteDoor run;
  run.Caller("COM2:", "Ann Ly", c.graphics);
  run.dir.Write("SCRIVLET.ANS", kAnsiScreen);
  run.dir.Write("Scrivlet.RIP", kRipScreen);
  run.dir.Write("Scrivlet.asc", kPlainScreen);
  auto before = Snapshot(run.dir);
  std::vector<std::string> args = c.args;
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  run.Start(channel, args);
  if (c.probed) {
    EXPECT_TRUE(run.Await(kRipQuery));
    if (!c.answer.empty()) {
      EXPECT_TRUE(run.line->Write(c.answer));
    }
  }
  // The keys go once the door is past the probe: in ANSI mode at the
  // question, else once the opening screen has begun (before that the line
  // may not be raw yet, and a pty would echo them).
  bool ownScreens = std::find(args.begin(), args.end(), "/G") != args.end();
  std::string awaited = c.mode == 'A' ? kQuestion : ownScreens ? ScreenOf(c.mode) : "<>BUG-OUT<>N";
  if (run.Await(awaited) && run.door->running()) {
    run.line->Write(c.keys);
  }
  Outcome outcome;
  outcome.exitCode = run.Finish();
  outcome.caller = run.line->received();
  outcome.local = run.door->out();
  outcome.errors = run.door->err();
  EXPECT_EQ(Snapshot(run.dir), before) << "the wall or the log changed";
  return outcome;
}

// The local console's copy: what the caller got, with the probe's echo of
// the answer after the four lines.
std::string LocalCopy(const Case& c, const std::string& caller) {
  if (c.echoed.empty() || caller.rfind(kRipQuery, 0) != 0) return caller;
  return kRipQuery + c.echoed + kRipDetected + caller.substr(kRipQuery.size());
}

const Case* CaseNamed(const char* name) {
  for (const Case& c : kCases) {
    if (std::string(c.name) == name) return &c;
  }
  return nullptr;
}

class EachMode : public testing::TestWithParam<Case> {};

TEST_P(EachMode, OverAPtyAndOverStandardIo) {
  const Case& c = GetParam();
  Outcome pty = RunCase(c, Channel::kPty);
  EXPECT_EQ(pty.exitCode, 0);
  EXPECT_EQ(pty.caller.rfind(kRipQuery, 0) == 0, c.probed);
  EXPECT_NE(pty.caller.find(ScreenOf(c.mode)), std::string::npos) << pty.caller;
  EXPECT_EQ(pty.local, LocalCopy(c, pty.caller));
  EXPECT_EQ(pty.errors, "");
  if (c.sameBytesAs != nullptr) {
    const Case* other = CaseNamed(c.sameBytesAs);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(pty.caller, RunCase(*other, Channel::kPty).caller);
  }

  Outcome stdio = RunCase(c, Channel::kSocket);
  EXPECT_EQ(stdio.exitCode, 0);
  EXPECT_EQ(stdio.caller, pty.caller) << "the caller sees the same over either channel";
  EXPECT_EQ(stdio.local, "");
  EXPECT_EQ(stdio.errors, c.echoed.empty() ? "" : c.echoed + kRipDetected);
}

INSTANTIATE_TEST_SUITE_P(RemoteSession, EachMode, testing::ValuesIn(kCases), ParamName<Case>);

TEST(RemoteSession, BuiltInScreensReachTheCallerAsTheyReachTheConsole) {
  for (const char* name : {"ANSI, probe unanswered", "RIP under option D", "ANSI under option D"}) {
    SCOPED_TRACE(name);
    const Case& c = *CaseNamed(name);
    Outcome pty = RunCase(c, Channel::kPty, {});
    EXPECT_EQ(pty.exitCode, 0);
    EXPECT_GT(pty.caller.size(), kRipQuery.size());
    EXPECT_EQ(pty.local, pty.caller);
    Outcome stdio = RunCase(c, Channel::kSocket, {});
    EXPECT_EQ(stdio.caller, pty.caller);
  }
}

TEST(RemoteSession, BannedCallerGetsNothingAtAll) {
  for (Channel channel : {Channel::kPty, Channel::kSocket}) {
    SCOPED_TRACE(NameOf(channel));
    RemoteDoor run;
    run.Caller("COM1:", "Karl Kroot", "RIP");
    run.dir.Write("BadUsers.DAT", "Joe\r\nKarl Kroot\r\n");
    termios before{}, after{};
    if (channel == Channel::kPty) {
      run.pty = std::make_unique<testing_support::PtyPair>();
      ASSERT_EQ(tcgetattr(run.pty->slaveFd(), &before), 0);
    }
    run.Start(channel, {});
    EXPECT_EQ(run.door->WaitForExit(kLimitMs), 0);
    if (channel == Channel::kPty) {
      // The door never opened the line: its settings are as they were.
      ASSERT_EQ(tcgetattr(run.pty->slaveFd(), &after), 0);
      EXPECT_EQ(after.c_lflag, before.c_lflag);
      EXPECT_EQ(after.c_cflag, before.c_cflag);
    }
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.line->received(), "");
    EXPECT_EQ(run.door->out(), "");
    EXPECT_EQ(run.door->err(), "");
  }
}

TEST(RemoteSession, LineIsSetRawEightNoneOneAtTheRateItHas) {
  RemoteDoor run;
  run.Caller("COM2:", "Ann Ly", "GR");
  // As a BBS might leave the line: two stop bits, modem lines ignored,
  // DTR dropped on close, hardware flow control.
  run.pty = std::make_unique<testing_support::PtyPair>();
  termios left{};
  ASSERT_EQ(tcgetattr(run.pty->slaveFd(), &left), 0);
  left.c_cflag |= CSTOPB | CLOCAL | HUPCL | CRTSCTS;
  // A modem locked at 115200, where the BBS opened the line: the door's
  // 9600 would give the caller garbage.
  cfsetspeed(&left, B115200);
  ASSERT_EQ(tcsetattr(run.pty->slaveFd(), TCSANOW, &left), 0);
  run.Start(Channel::kPty, {});
  ASSERT_TRUE(run.Await(kRipQuery));
  // The test's copy of the slave sees the door's settings of the line.
  termios modes{};
  ASSERT_EQ(tcgetattr(run.pty->slaveFd(), &modes), 0);
  EXPECT_EQ(cfgetospeed(&modes), B115200) << "the rate is left as the line has it";
  EXPECT_EQ(cfgetispeed(&modes), B115200);
  EXPECT_EQ(modes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(modes.c_cflag & (PARENB | CSTOPB | CLOCAL | HUPCL), 0u);
  EXPECT_NE(modes.c_cflag & CRTSCTS, 0u) << "flow control is left as it was";
  EXPECT_NE(modes.c_cflag & CREAD, 0u);
  EXPECT_EQ(modes.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(modes.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
  EXPECT_EQ(modes.c_oflag & OPOST, 0u);
  ASSERT_TRUE(run.Await(kQuestion));
  run.line->Write("n");
  EXPECT_EQ(run.Finish(), 0);
}

// A COM0: that the BBS wrote for a caller (or a sysop's misconfigured node)
// under /P: the caller is on the line /P names, probed and served as on
// COM1, and the local keyboard is no caller.
TEST(RemoteSession, ComZeroUnderP_ServesTheCallerOnTheNamedLine) {
  for (Channel channel : {Channel::kPty, Channel::kSocket}) {
    SCOPED_TRACE(NameOf(channel));
    RemoteDoor run;
    run.Caller("COM0:", "Ann Ly", "RIP");
    run.dir.Write("Scrivlet.asc", kPlainScreen);
    run.Start(channel, {});
    ASSERT_TRUE(run.Await(kRipQuery));
    ASSERT_TRUE(run.Await(kQuestion));
    run.line->Write("n");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.line->received().find("Fine! Then Don't"), std::string::npos);
  }
}

}  // namespace
}  // namespace remote_door
