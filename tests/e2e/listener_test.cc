// The shipped listener: systemd's socket activation (Accept=yes, the
// connection on standard input and output) runs systemd/scrivlet-guest for
// each connection with scrivlet@.service's environment, as the unit does; a
// real telnet client calls, sees the wall (its frame in UTF-8 when the
// terminal answers that it speaks it) and posts as a guest named without its
// address.
#include <chrono>
#include <fstream>
#include <memory>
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

constexpr char kInstance[] = "7-127.0.0.1:2323-127.0.0.1:40000";

// The Environment= settings of scrivlet@.service, %i filled in.
std::vector<std::string> UnitEnvironment() {
  std::ifstream unit(std::string(SCRIV_SOURCE_DIR) + "/systemd/scrivlet@.service");
  std::vector<std::string> settings;
  const std::string key = "Environment=";
  for (std::string line; std::getline(unit, line);) {
    if (line.rfind(key, 0) != 0) continue;
    std::string setting = line.substr(key.size());
    for (std::size_t at; (at = setting.find("%i")) != std::string::npos;) {
      setting.replace(at, 2, kInstance);
    }
    settings.push_back(setting);
  }
  return settings;
}

// The listener on a free loopback port, running the wrapper in `folder`
// with the built door on PATH; nullptr when the tools are missing.
std::unique_ptr<RunningProgram> StartListener(const testing_support::TempDir& folder, int& port) {
  if (access(kActivate, X_OK) != 0 || access(kTelnetClient, X_OK) != 0) return nullptr;
  port = FreePort();
  std::string bin = SCRIVLET_BIN;
  std::vector<std::string> args = {
      "--inetd", "--accept",
      "-l",      "127.0.0.1:" + std::to_string(port),
      "-E",      "PATH=" + bin.substr(0, bin.rfind('/')) + ":/usr/bin:/bin"};
  for (const std::string& setting : UnitEnvironment()) {
    args.push_back("-E");
    args.push_back(setting);
  }
  args.push_back(std::string(SCRIV_SOURCE_DIR) + "/systemd/scrivlet-guest");
  StartOptions options;
  options.folder = folder.path();
  auto activate = std::make_unique<RunningProgram>(kActivate, args, options);
  for (int i = 0; i < 100 && !Listening(port); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The probe connection above was a caller too, who hung up at once.
  return activate;
}

// A telnet client on `terminal`, calling the listener.
std::unique_ptr<RunningProgram> Call(testing_support::PtyPair& terminal, int port) {
  StartOptions client;
  client.stdinFd = client.stdoutFd = terminal.slaveFd();
  client.controllingTerminal = true;
  return std::make_unique<RunningProgram>(
      kTelnetClient, std::vector<std::string>{"127.0.0.1", std::to_string(port)}, client);
}

// The door's question about UTF-8, and the wall's first frame blocks
// (light, medium and dark shade) in code page 437 and in UTF-8.
constexpr char kUtf8Question[] = "\xc3\xa9\x1b[6n";
constexpr char kFrame437[] = "\xb0\xb1\xb2";
constexpr char kFrameUtf8[] = "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93";

// A terminal that does not answer the door's question about UTF-8 (it
// ignores it here) is served in code page 437.
TEST(SystemdListener, ATelnetGuestPostsThroughSocketActivation) {
  testing_support::TempDir folder;  // the state folder, empty at first
  int port = 0;
  std::unique_ptr<RunningProgram> listener = StartListener(folder, port);
  if (!listener) GTEST_SKIP() << "systemd-socket-activate or inetutils-telnet is not installed";
  RunningProgram& activate = *listener;

  testing_support::PtyPair terminal;
  std::unique_ptr<RunningProgram> telnet = Call(terminal, port);
  ASSERT_TRUE(terminal.ReadUntil("Testing for RIP", kLimitMs)) << activate.err();
  ASSERT_TRUE(terminal.ReadUntil(kQuestion, kLimitMs)) << terminal.received();
  EXPECT_NE(terminal.received().find(kFrame437), std::string::npos);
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
  telnet->Signal(SIGTERM);
  activate.Signal(SIGTERM);
}

// As PuTTY, xterm and tmux answer the door's question (column 2) and as a
// terminal of one byte per cell does (column 4): the frame reaches each in
// the characters it shows right, with no option given to the listener.
TEST(SystemdListener, TheTerminalsAnswerChoosesUtf8OrCodePage437) {
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "code page 437 terminal");
    testing_support::TempDir folder;
    int port = 0;
    std::unique_ptr<RunningProgram> activate = StartListener(folder, port);
    if (!activate) GTEST_SKIP() << "systemd-socket-activate or inetutils-telnet is not installed";
    testing_support::PtyPair terminal;
    std::unique_ptr<RunningProgram> telnet = Call(terminal, port);
    ASSERT_TRUE(terminal.ReadUntil(kUtf8Question, kLimitMs))
        << terminal.received() << activate->err();
    terminal.Write(utf8 ? "\x1b[1;2R" : "\x1b[1;4R");
    ASSERT_TRUE(terminal.ReadUntil(kQuestion, kLimitMs)) << terminal.received();
    EXPECT_NE(terminal.received().find(utf8 ? kFrameUtf8 : kFrame437), std::string::npos);
    EXPECT_EQ(terminal.received().find(utf8 ? kFrame437 : kFrameUtf8), std::string::npos);
    telnet->Signal(SIGTERM);
    activate->Signal(SIGTERM);
  }
}

}  // namespace
}  // namespace remote_door
