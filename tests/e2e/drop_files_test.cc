// The built door under the drop files that BBS packages write: several
// nodes in one door folder, each with its own drop file named by /F, all on
// one wall; DOOR32.SYS with the caller's line left open as a socket or a
// serial line; WWIV's port line; and the caller's time left and idle limit.
#include "tests/support/drop_files.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/e2e/remote_door.h"
#include "tests/support/monotonic_ms.h"

namespace remote_door {
namespace {

using testing_support::RunningProgram;
using testing_support::SocketPair;
using testing_support::StartOptions;

// A DOOR32.SYS with LF line ends, as Linux packages write it.
std::string Door32(const std::string& type, int handle, const std::string& realName,
                   const std::string& alias, const std::string& emulation = "1") {
  return type + "\n" + std::to_string(handle) + "\n38400\nTest BBS\n7\n" + realName + "\n" + alias +
         "\n100\n30\n" + emulation + "\n1\n";
}

// A door folder whose configuration names a folder that holds no drop file:
// every run names its own with /F.
class DropFiles : public testing::Test {
 protected:
  void SetUp() override { dir.Write("Scrivlet.cfg", dir.path() + "/none\r\n14\r\n10\r\n"); }

  std::unique_ptr<RunningProgram> Start(std::vector<std::string> args, StartOptions options) {
    options.folder = dir.path();
    return std::make_unique<RunningProgram>(SCRIVLET_BIN, args, options);
  }

  testing_support::TempDir dir;
};

TEST_F(DropFiles, SeveralNodesShareOneWall) {
  constexpr int kNodes = 4;
  struct Node {
    std::unique_ptr<SocketPair> line;
    std::unique_ptr<RunningProgram> door;
  } nodes[kNodes];
  for (int n = 0; n < kNodes; ++n) {
    std::string folder = "node" + std::to_string(n + 1);
    std::filesystem::create_directory(dir / folder);
    std::string name = "Caller " + std::to_string(n + 1);
    // Half the nodes are named by their folder, half by the file itself.
    std::string named =
        n % 2 == 0 ? dir.path() + "/" + folder : dir.path() + "/" + folder + "/door.sys";
    dir.Write(folder + "/door.sys", DoorSys("COM1:", name, "GR"));
    nodes[n].line = std::make_unique<SocketPair>();
    StartOptions options;
    options.stdinFd = options.stdoutFd = nodes[n].line->doorFd();
    nodes[n].door = Start({"/D", "/P-", "/F" + named}, options);
    nodes[n].line->CloseDoorEnd();
  }
  for (Node& node : nodes) ASSERT_TRUE(node.line->ReadUntil(kQuestion, kLimitMs));
  // All answer at once: the saves meet on the one wall.
  for (int n = 0; n < kNodes; ++n) {
    nodes[n].line->Write("yhello from node " + std::to_string(n + 1) + "\r");
  }
  for (Node& node : nodes) EXPECT_EQ(node.door->WaitForExit(kLimitMs), 0) << node.door->err();

  std::vector<std::string> wall = WallLines(dir);
  ASSERT_EQ(wall.size(), 20u);
  std::set<std::string> postings;
  for (std::size_t k = 20 - 2 * kNodes; k < 20; k += 2) {
    std::string message = wall[k + 1];
    // Only the newest entry still holds the CR of its Enter key.
    if (!message.empty() && message.back() == '\r') message.pop_back();
    postings.insert(wall[k] + "|" + message);
  }
  std::set<std::string> expected;
  for (int n = 1; n <= kNodes; ++n) {
    expected.insert("Caller " + std::to_string(n) + "|hello from node " + std::to_string(n));
  }
  EXPECT_EQ(postings, expected);
  std::string log = dir.Read("Scrivlet.Log");
  for (int n = 1; n <= kNodes; ++n) {
    EXPECT_NE(log.find("Caller " + std::to_string(n) + " on "), std::string::npos);
  }
}

// DOOR32.SYS names the descriptor the BBS left open; no /P is given.
TEST_F(DropFiles, Door32SysWithASocketHandle) {
  std::filesystem::create_directory(dir / "node7");
  dir.Write("node7/door32.sys", Door32("2", 20, "Ann Real", "Annie"));
  SocketPair line;
  StartOptions options;
  options.inherited = {{line.doorFd(), 20}};
  auto door = Start({"/D", "/F" + dir.path() + "/node7"}, options);
  line.CloseDoorEnd();
  ASSERT_TRUE(line.ReadUntil(kQuestion, kLimitMs));
  line.Write("yover the socket\r");
  EXPECT_EQ(door->WaitForExit(kLimitMs), 0) << door->err();
  std::vector<std::string> wall = WallLines(dir);
  ASSERT_EQ(wall.size(), 20u);
  EXPECT_EQ(wall[18], "Annie") << "the handle, as the caller chose to be seen";
  EXPECT_EQ(wall[19], "over the socket\r");
  // The local console still mirrors the caller's screen.
  EXPECT_NE(door->out().find("Do ya wanna put"), std::string::npos);
}

TEST_F(DropFiles, Door32SysWithASerialHandleKeepsTheLinesRate) {
  dir.Write("DOOR32.SYS", Door32("1", 21, "Bob Real", "", "0"));
  testing_support::PtyPair line;
  termios modes{};
  ASSERT_EQ(tcgetattr(line.slaveFd(), &modes), 0);
  cfsetspeed(&modes, B2400);
  ASSERT_EQ(tcsetattr(line.slaveFd(), TCSANOW, &modes), 0);
  int slave = open(line.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  dir.Write("Scrivlet.asc", "PLAIN WALL\r\n");
  StartOptions options;
  options.inherited = {{slave, 21}};
  auto door = Start({"/F" + dir.path() + "/door32.sys"}, options);
  close(slave);
  ASSERT_TRUE(line.ReadUntil("PLAIN WALL\r\n", kLimitMs)) << door->err();
  // Raw for the door, at the rate the BBS set.
  ASSERT_EQ(tcgetattr(line.slaveFd(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(cfgetospeed(&modes), B2400);
  line.Write("n");
  EXPECT_EQ(door->WaitForExit(kLimitMs), 0);
  EXPECT_NE(door->out().find("PLAIN WALL"), std::string::npos);
}

TEST_F(DropFiles, Door32SysHandleThatIsNoUsableLineMeansNoDriver) {
  int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  struct Case {
    const char* name;
    int handle;
    std::vector<std::pair<int, int>> inherited;
  } cases[] = {
      {"not open", 23, {}},
      {"open for reading only", 22, {{readOnly, 22}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("door32.sys", Door32("2", c.handle, "Ann", "Ann"));
    StartOptions options;
    options.inherited = c.inherited;
    auto door = Start({"/F" + dir.path()}, options);
    EXPECT_EQ(door->WaitForExit(kLimitMs), 1);
    EXPECT_EQ(door->out(),
              "\r\n\x04 Fossil driver is not loaded.\r\nTried descriptor " +
                  std::to_string(c.handle) +
                  " (DOOR32.SYS line 2): it is not open for reading and writing. If the BBS hands "
                  "the caller on standard input and output, give /P-.\r\n");
  }
  close(readOnly);
}

TEST_F(DropFiles, MalformedDoor32SysIsRunTimeError106) {
  dir.Write("door32.sys", "telnet\n5\n");
  auto door = Start({"/F" + dir.path() + "/door32.sys", "/P-"}, {});
  EXPECT_EQ(door->WaitForExit(kLimitMs), 106);
  EXPECT_EQ(door->err().rfind("Run-time error 106: invalid numeric format: ", 0), 0u)
      << door->err();
  EXPECT_NE(door->err().find("(line 1, comm type 0, 1 or 2: \"telnet\")"), std::string::npos);
}

TEST_F(DropFiles, AMissingDropFileIsNamed) {
  auto door = Start({"/F" + dir.path() + "/node9", "/P-"}, {});
  EXPECT_EQ(door->WaitForExit(kLimitMs), 0);
  EXPECT_EQ(door->err(), "No DOOR.SYS or DOOR32.SYS at " + dir.path() + "/node9\r\n");
}

// A folder that /F names but that holds no drop file is told as such (not
// a run-time error on the folder), whether named with a relative path or a
// whole one, with a trailing slash or without.
TEST_F(DropFiles, AFolderWithoutADropFileIsNamed) {
  std::filesystem::create_directory(dir / "node7");
  dir.Write("node7/notes.txt", "not a drop file\r\n");
  for (const std::string& named : {std::string("node7"), dir.path() + "/node7/"}) {
    SCOPED_TRACE(named);
    auto door = Start({"/F" + named, "/P-"}, {});
    EXPECT_EQ(door->WaitForExit(kLimitMs), 0);
    EXPECT_EQ(door->err(), "No DOOR.SYS or DOOR32.SYS in " + dir.path() + "/node7\r\n");
    EXPECT_EQ(door->out(), "");
  }
}

// WWIV writes line 1 without a colon; a line that names no port is told,
// its control bytes as blanks.
TEST(DoorSysPortLine, AsThePackagesWriteIt) {
  struct Case {
    std::string line;
    int exitCode;
    bool callerServed;
    std::string shown;  // in the message when the line names no port
  } cases[] = {
      {"COM1", 0, true, ""},
      {"com2:  ", 0, true, ""},
      {"COM0", 0, true, ""},  // a caller on the line /P- names
      {"COM7:", 1, false, "COM7:"},
      {std::string("\x1b[2J\0COM1\x1b]2;x\x07", 15), 1, false, " [2J COM1 ]2;x "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    RemoteDoor run;
    run.Caller(c.line, "Wendy", "GR");
    run.dir.Write("Scrivlet.asc", "PLAIN\r\n");
    run.Start(Channel::kSocket, {"/D"});
    if (c.callerServed) {
      ASSERT_TRUE(run.Await(kQuestion));
      run.line->Write("n");
    }
    EXPECT_EQ(run.Finish(), c.exitCode);
    if (!c.callerServed) {
      EXPECT_EQ(run.line->received(), "");
    }
    if (c.exitCode == 1) {
      EXPECT_EQ(run.door->err(),
                "DOOR.SYS line 1 is \"" + c.shown +
                    "\", which names no port (COM0 to COM4): nothing was sent.\r\n");
    }
  }
}

// A DOOR.SYS whose lines 18 and 19 give the time left.
std::string DoorSysWithTimeLeft(const std::string& seconds, const std::string& minutes) {
  return testing_support::DoorSysWith(
      {{1, "COM1:"}, {10, "Tim"}, {18, seconds}, {19, minutes}, {20, "GR"}});
}

TEST(CallerTime, TimeLeftRunningOutEndsTheCallWithANotice) {
  RemoteDoor run;
  run.dir.Write("node1/DOOR.SYS", DoorSysWithTimeLeft("3", ""));
  long long started = testing_support::NowMs();
  run.Start(Channel::kPty, {"/D"});
  ASSERT_TRUE(run.Await(kQuestion));
  run.line->Write("yhalf a li");  // still typing when the time is up
  EXPECT_TRUE(run.Await("Your time is up. Back to the BBS!"));
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_GE(testing_support::NowMs() - started, 2500);
  EXPECT_FALSE(run.dir.Exists("Scrivlet.idx")) << "nothing half-written";
  const std::string& caller = run.line->received();
  ASSERT_GE(caller.size(), 4u);
  EXPECT_EQ(caller.substr(caller.size() - 4), "\x1b[0m");
}

TEST(CallerTime, IdleCallerIsWarnedAndThenLetGo) {
  RemoteDoor run;
  run.dir.Write("node1/DOOR.SYS", DoorSysWithTimeLeft("", "60"));
  run.Start(Channel::kPty, {"/D", "/I1"});
  ASSERT_TRUE(run.Await(kQuestion));
  long long asked = testing_support::NowMs();
  const std::string warning =
      "\x1b[s\x1b[25;1H\aStill there? This door closes in 30 seconds without a key.\x1b[u";
  constexpr int kHalfMinuteAndMore = 40000;
  EXPECT_TRUE(run.line->ReadUntil(warning, kHalfMinuteAndMore));
  long long warned = testing_support::NowMs();
  EXPECT_EQ(run.door->WaitForExit(kHalfMinuteAndMore), 0);
  EXPECT_EQ(run.Finish(), 0);
  long long ended = testing_support::NowMs();
  EXPECT_GE(warned - asked, 29000);
  EXPECT_GE(ended - warned, 29000);
  EXPECT_EQ(run.line->received().find("time is up"), std::string::npos);
}

}  // namespace
}  // namespace remote_door
