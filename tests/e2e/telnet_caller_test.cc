// Telnet callers: a real telnet client (inetutils telnet, default settings,
// in a pty) behind a bare TCP listener with /T and, left in its line mode,
// on a DOOR32.SYS comm type 2 line; and a telnet connection a BBS has
// negotiated already, whose client sends a window size mid-line; and a
// subnegotiation too long for libtelnet to hold.
#include "tests/e2e/loopback.h"
#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

using testing_support::RunningProgram;
using testing_support::StartOptions;

// With /T the client is asked into character-at-a-time input; without
// (DOOR32.SYS comm type 2, nobody negotiating) it stays in its default
// line mode, echoing locally and sending each line with CR LF on Enter.
TEST(TelnetCaller, ARealClientPostsInCharacterModeAndInLineMode) {
  if (access(kTelnetClient, X_OK) != 0) GTEST_SKIP() << "inetutils-telnet is not installed";
  struct Case {
    const char* name;
    bool listener;  // /T on a bare listener; else DOOR32.SYS comm type 2
  } cases[] = {{"negotiated by the door", true}, {"line mode", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteDoor run;
    if (c.listener) {
      run.Caller("COM1:", "Telnet Guest", "GR");
    } else {
      run.dir.Write("node1/door32.sys", "2\n20\n38400\nBBS\n1\n\nTelnet Guest\n100\n30\n1\n1\n");
    }
    Listener listener;

    // The caller's terminal, and the telnet client in it.
    testing_support::PtyPair terminal;
    StartOptions client;
    client.stdinFd = client.stdoutFd = terminal.slaveFd();
    client.controllingTerminal = true;
    RunningProgram telnet(kTelnetClient, {"127.0.0.1", std::to_string(listener.port)}, client);
    int connection = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(connection, 0);

    StartOptions door;
    door.folder = run.dir.path();
    std::vector<std::string> args = {"/D"};
    if (c.listener) {
      door.stdinFd = door.stdoutFd = connection;
      args.insert(args.end(), {"/T", "/P-"});
    } else {
      door.inherited = {{connection, 20}};
    }
    RunningProgram scrivlet(SCRIVLET_BIN, args, door);
    close(connection);

    ASSERT_TRUE(terminal.ReadUntil(kQuestion, kLimitMs)) << terminal.received();
    terminal.Write("y");
    if (!c.listener) terminal.Write("\r");  // a line-mode client sends on Enter
    ASSERT_TRUE(terminal.ReadUntil(kAnsiPrompt, kLimitMs));
    terminal.Write("hello, telnet\r");
    EXPECT_EQ(scrivlet.WaitForExit(kLimitMs), 0) << scrivlet.err();

    std::vector<std::string> wall = WallLines(run.dir);
    ASSERT_EQ(wall.size(), 20u);
    EXPECT_EQ(wall[18], "Telnet Guest");
    EXPECT_EQ(wall[19], "hello, telnet\r") << "exactly what was typed";
    std::string log = run.dir.Read("Scrivlet.Log");
    EXPECT_NE(log.find("entered:\r\nhello, telnet\r\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\xff'), std::string::npos) << "no telnet bytes in the log";
    telnet.Signal(SIGTERM);
  }
}

// Under a BBS the door only filters: a window size sent mid-line, IAC IAC
// and CR NUL reach neither the wall nor the log as bytes.
TEST(TelnetCaller, ANegotiatedConnectionFromTheBbsIsFiltered) {
  RemoteDoor run;
  run.dir.Write("node1/door32.sys", "2\n20\n38400\nBBS\n1\nReal Name\nNet Caller\n100\n30\n1\n1\n");
  testing_support::SocketPair line;
  StartOptions door;
  door.folder = run.dir.path();
  door.inherited = {{line.doorFd(), 20}};
  RunningProgram scrivlet(SCRIVLET_BIN, {"/D"}, door);
  line.CloseDoorEnd();
  ASSERT_TRUE(line.ReadUntil(kQuestion, kLimitMs)) << scrivlet.err();
  EXPECT_EQ(line.received().find('\xff'), std::string::npos) << "the door asks for nothing";
  line.Write("y");
  ASSERT_TRUE(line.ReadUntil(kAnsiPrompt, kLimitMs));
  line.Write(
      std::string("ab\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
                  "c\xff\xff\r\0",
                  16));
  EXPECT_EQ(scrivlet.WaitForExit(kLimitMs), 0) << scrivlet.err();
  std::vector<std::string> wall = WallLines(run.dir);
  ASSERT_EQ(wall.size(), 20u);
  EXPECT_EQ(wall[18], "Net Caller");
  EXPECT_EQ(wall[19], "abc\r ") << "the FF byte is cleaned away, a blank at the end";
  std::string log = run.dir.Read("Scrivlet.Log");
  EXPECT_NE(log.find("entered:\r\nabc\xff\r\r\n"), std::string::npos);
}

// A client's subnegotiation longer than libtelnet's 16 KiB buffer for one,
// sent with the answer and the line on a bare listener's socket: only the
// line is posted, and nothing of the body reaches the log.
TEST(TelnetCaller, ALongSubnegotiationIsNeverTyped) {
  RemoteDoor run;
  run.Caller("COM1:", "Telnet Guest", "GR");
  run.Start(Channel::kSocket, {"/D", "/T"});
  ASSERT_TRUE(run.Await(kQuestion)) << run.door->err();
  ASSERT_TRUE(run.line->Write("y\xff\xfa\x18" + std::string(17000, 'x') +
                              "\xff\xf0"
                              "after sb\r\n"));
  EXPECT_EQ(run.Finish(), 0) << run.door->err();
  std::string log = run.dir.Read("Scrivlet.Log");
  EXPECT_NE(log.find("entered:\r\nafter sb\r\r\n"), std::string::npos) << log.substr(0, 200);
  EXPECT_EQ(log.find('x'), std::string::npos) << "no byte of the body";
  std::vector<std::string> wall = WallLines(run.dir);
  ASSERT_EQ(wall.size(), 20u);
  EXPECT_EQ(wall[19], "after sb\r");
}

}  // namespace
}  // namespace remote_door
