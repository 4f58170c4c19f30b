// The shipped listener: systemd's socket activation (Accept=yes, the
// connection on standard input and output) runs systemd/scrivlet-guest for
// each connection, as scrivlet@.service does; a real telnet client calls,
// sees the wall and posts as a guest named without its address.
#include <chrono>
#include <thread>

#include "tests/e2e/loopback.h"
#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

using testing_support::RunningProgram;
using testing_support::StartOptions;

constexpr char kActivate[] = "/usr/bin/systemd-socket-activate";

// A loopback port nobody listens on now.
int FreePort() { return Listener().port; }

TEST(SystemdListener, ATelnetGuestPostsThroughSocketActivation) {
  if (access(kActivate, X_OK) != 0 || access(kTelnetClient, X_OK) != 0) {
    GTEST_SKIP() << "systemd-socket-activate or inetutils-telnet is not installed";
  }
  testing_support::TempDir folder;  // the state folder, empty at first
  int port = FreePort();
  std::string bin = SCRIVLET_BIN;
  std::string path = bin.substr(0, bin.rfind('/')) + ":/usr/bin:/bin";
  StartOptions options;
  options.folder = folder.path();
  RunningProgram activate(
      kActivate,
      {"--inetd", "--accept", "-l", "127.0.0.1:" + std::to_string(port), "-E",
       "SCRIVLET_INSTANCE=7-127.0.0.1:2323-127.0.0.1:40000", "-E", "PATH=" + path,
       std::string(SCRIV_SOURCE_DIR) + "/systemd/scrivlet-guest"},
      options);
  for (int i = 0; i < 100 && !Listening(port); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The probe connection above was a caller too, who hung up at once.

  testing_support::PtyPair terminal;
  StartOptions client;
  client.stdinFd = client.stdoutFd = terminal.slaveFd();
  client.controllingTerminal = true;
  RunningProgram telnet(kTelnetClient, {"127.0.0.1", std::to_string(port)}, client);
  ASSERT_TRUE(terminal.ReadUntil("Testing for RIP", kLimitMs)) << activate.err();
  ASSERT_TRUE(terminal.ReadUntil(kQuestion, kLimitMs)) << terminal.received();
  terminal.Write("y");
  ASSERT_TRUE(terminal.ReadUntil("\x1b[0;1;33;40m>", kLimitMs));
  terminal.Write("a guest was here\r");
  ASSERT_TRUE(terminal.ReadUntil("Updating Scrivlet!", kLimitMs));

  // The save comes after the notice's pause.
  std::string wall;
  for (int i = 0; i < 200 && wall.find("Guest 7") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (folder.Exists("Scrivlet.idx")) wall = folder.Read("Scrivlet.idx");
  }
  EXPECT_NE(wall.find("Guest 7\r\na guest was here\r\r\n"), std::string::npos)
      << wall << activate.err();
  EXPECT_EQ(wall.find("127.0.0.1"), std::string::npos) << "no address on the wall";
  EXPECT_TRUE(folder.Exists("Scrivlet.cfg")) << "a fresh folder is set up";
  telnet.Signal(SIGTERM);
  activate.Signal(SIGTERM);
}

}  // namespace
}  // namespace remote_door
