// A caller who goes away ends the door with exit code 0 wherever it waits,
// with nothing stored until they have said all (then their posting is
// saved); and the line's terminal settings are put back on every way out
// when the caller's line is the door's own standard input.
#include <termios.h>

#include <cstring>

#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

enum class When {
  kProbe,         // during the probe's wait
  kProbeAnswer,   // in the middle of the probe's answer
  kAnswer,        // at the posting question
  kLine,          // in the middle of typing the line
  kBlockedOutput  // while the door waits for room to send
};

struct Case {
  const char* name;
  When when;
  std::string graphics;
  std::vector<std::string> args;
};

const Case kCases[] = {
    {"during the probe", When::kProbe, "GR", {}},
    {"in the middle of the probe's answer", When::kProbeAnswer, "GR", {}},
    {"at the posting question", When::kAnswer, "GR", {"/D"}},
    {"in the middle of a line", When::kLine, "GR", {"/D"}},
    {"while output waits for room", When::kBlockedOutput, "GR", {"/D", "/G"}},
};

TEST(RemoteHangup, DoorEndsWithNothingStored) {
  for (const Case& c : kCases) {
    for (Channel channel : {Channel::kPty, Channel::kSocket}) {
      SCOPED_TRACE(std::string(c.name) + " over " + NameOf(channel));
      RemoteDoor run;
      run.Caller("COM3:", "Ann Ly", c.graphics);
      run.dir.Write("Scrivlet.idx", "");
      if (c.when == When::kBlockedOutput) {
        // Far more than any line buffers: the door has to wait for room.
        std::string screen;
        for (int row = 0; row < 40000; ++row) screen += std::string(70, 'x') + "\r\n";
        run.dir.Write("SCRIVLET.ANS", screen);
      }
      auto before = Snapshot(run.dir);
      run.Start(channel, c.args);
      switch (c.when) {
        case When::kProbe:
          ASSERT_TRUE(run.Await(kRipQuery));
          break;
        case When::kProbeAnswer:
          ASSERT_TRUE(run.Await(kRipQuery));
          ASSERT_TRUE(run.line->Write("RIPS"));
          break;
        case When::kAnswer:
          ASSERT_TRUE(run.Await(kQuestion));
          break;
        case When::kLine:
          ASSERT_TRUE(run.Await(kQuestion));
          ASSERT_TRUE(run.line->Write("y"));
          ASSERT_TRUE(run.Await(kAnsiPrompt));
          ASSERT_TRUE(run.line->Write("hello"));
          ASSERT_TRUE(run.Await("hello"));
          break;
        case When::kBlockedOutput:
          ASSERT_TRUE(run.Await("xxxx"));
          // The caller stops reading; the door soon has no room left.
          run.line->ReadFor(0);
          break;
      }
      if (run.pty) run.pty->CloseSlave();
      run.line->Close();
      EXPECT_EQ(run.door->WaitForExit(5000), 0);
      EXPECT_EQ(Snapshot(run.dir), before) << "the wall or the log changed";
    }
  }
}

// Once the line is ended and every question answered, the posting is
// saved, however soon the caller hangs up: the hang-up then meets the
// update notice.
TEST(RemoteHangup, PostingIsSavedWhenTheCallerLeavesRightAfterIt) {
  const char kAnonymous[] =
      "[\xfe"
      "Anonymous\xfe]";
  struct PostingCase {
    const char* name;
    std::vector<std::string> args;
    // What the caller types, each time once the door has sent the text
    // given with it; the last text shows that the door has read it all.
    std::vector<std::pair<std::string, std::string>> steps;
    std::string author;
  } cases[] = {
      {"after the line's Enter",
       {"/D"},
       {{"y", kAnsiPrompt}, {"Hello wall!\r", "Hello wall!\r\r\n"}},
       "Ann Ly"},
      {"after the anonymity answer",
       {"/D", "/A"},
       {{"y", kAnsiPrompt}, {"Hello wall!\r", "Anonymous? (y/n): "}, {"Y", "Updating Scrivlet!"}},
       kAnonymous},
  };
  for (const PostingCase& c : cases) {
    for (Channel channel : {Channel::kPty, Channel::kSocket}) {
      SCOPED_TRACE(std::string(c.name) + " over " + NameOf(channel));
      RemoteDoor run;
      run.Caller("COM3:", "Ann Ly", "GR");
      run.Start(channel, c.args);
      ASSERT_TRUE(run.Await(kQuestion));
      for (const auto& [keys, sent] : c.steps) {
        ASSERT_TRUE(run.line->Write(keys));
        ASSERT_TRUE(run.Await(sent)) << sent;
      }
      if (run.pty) run.pty->CloseSlave();
      run.line->Close();
      EXPECT_EQ(run.door->WaitForExit(5000), 0);
      std::vector<std::string> wall = WallLines(run.dir);
      ASSERT_EQ(wall.size(), 20u);
      EXPECT_EQ(wall[18], c.author);
      EXPECT_EQ(wall[19], "Hello wall!\r");
      EXPECT_EQ(run.dir.Read("Scrivlet.Log").rfind("Ann Ly on ", 0), 0u);
    }
  }
}

TEST(RemoteHangup, SysopTerminalIsRestored) {
  // The sysop's console and keyboard on one pty, the caller on another.
  RemoteDoor run;
  run.Caller("COM2:", "Ann Ly", "GR");
  testing_support::PtyPair console;
  termios cooked{};
  ASSERT_EQ(tcgetattr(console.slaveFd(), &cooked), 0);
  run.pty = std::make_unique<testing_support::PtyPair>();
  testing_support::StartOptions options;
  options.folder = run.dir.path();
  options.stdinFd = options.stdoutFd = console.slaveFd();
  run.door = std::make_unique<testing_support::RunningProgram>(
      SCRIVLET_BIN, std::vector<std::string>{"/D", "/P" + run.pty->slavePath()}, options);
  run.line = run.pty.get();
  // Reading the console keeps its pty from filling up.
  ASSERT_TRUE(console.ReadUntil(kQuestion, kLimitMs));
  ASSERT_TRUE(run.Await(kQuestion));
  termios raw{};
  ASSERT_EQ(tcgetattr(console.slaveFd(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u) << "the local keyboard is raw while the door runs";
  run.pty->CloseSlave();
  run.line->Close();
  EXPECT_EQ(run.door->WaitForExit(5000), 0);
  termios now{};
  ASSERT_EQ(tcgetattr(console.slaveFd(), &now), 0);
  EXPECT_EQ(now.c_lflag, cooked.c_lflag);
  EXPECT_EQ(now.c_iflag, cooked.c_iflag);
  EXPECT_EQ(now.c_oflag, cooked.c_oflag);
}

// The door on standard input and output that are a terminal, as BBS
// software runs a door on a pty: raw while it runs, put back afterwards.
class StdioTerminal : public testing::Test {
 protected:
  void SetUp() override {
    run.Caller("COM1:", "Ann Ly", "GR");
    ASSERT_EQ(tcgetattr(pty.slaveFd(), &cooked), 0);
    ASSERT_NE(cooked.c_lflag & ECHO, 0u);
    testing_support::StartOptions options;
    options.folder = run.dir.path();
    options.stdinFd = options.stdoutFd = pty.slaveFd();
    door = std::make_unique<testing_support::RunningProgram>(
        SCRIVLET_BIN, std::vector<std::string>{"/P-"}, options);
    ASSERT_TRUE(pty.ReadUntil(kRipQuery, kLimitMs));
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.slaveFd(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  }
  void ExpectRestored() {
    termios now{};
    ASSERT_EQ(tcgetattr(pty.slaveFd(), &now), 0);
    EXPECT_EQ(now.c_lflag, cooked.c_lflag);
    EXPECT_EQ(now.c_iflag, cooked.c_iflag);
    EXPECT_EQ(now.c_oflag, cooked.c_oflag);
    EXPECT_EQ(now.c_cflag, cooked.c_cflag);
  }

  RemoteDoor run;
  testing_support::PtyPair pty;
  termios cooked{};
  std::unique_ptr<testing_support::RunningProgram> door;
};

TEST_F(StdioTerminal, RestoredAtTheEnd) {
  ASSERT_TRUE(pty.ReadUntil(kQuestion, kLimitMs));
  pty.Write("n");
  EXPECT_EQ(door->WaitForExit(kLimitMs), 0);
  ExpectRestored();
}

TEST_F(StdioTerminal, RestoredAfterSigterm) {
  door->Signal(SIGTERM);
  EXPECT_EQ(door->WaitForExit(5000), 255);
  ExpectRestored();
}

TEST_F(StdioTerminal, SighupIsAHangUp) {
  door->Signal(SIGHUP);
  EXPECT_EQ(door->WaitForExit(5000), 0);
  ExpectRestored();
}

}  // namespace
}  // namespace remote_door
