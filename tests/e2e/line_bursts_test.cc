// The built door's writes to the caller as the caller's line sees them: a
// socket of records as standard input and output shows each write as one
// record, so that a screen is seen to leave in one write, and the echo of
// keys that came together in one. A pty the BBS shares as standard input
// and output is never left non-blocking.
#include <fcntl.h>

#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

constexpr char kRipWallEnd[] = "!|v0000HR9P\r\n";

class LineBursts : public testing::Test {
 protected:
  void Start(const std::string& graphics) {
    run.Caller("COM1:", "Ann Ly", graphics);
    run.Start(Channel::kRecords, {"/D"});
  }
  // The records the door wrote until one ended with `end`.
  std::vector<std::string> RecordsUntil(const std::string& end) {
    return run.socket->RecordsUntil(end, kLimitMs);
  }
  // One record, as the caller types a burst.
  bool Type(const std::string& bytes) { return run.line->Write(bytes); }

  RemoteDoor run;
};

TEST_F(LineBursts, AnAnsiScreenAndTheEchoOfPastedKeysAreOneWriteEach) {
  Start("GR");
  std::vector<std::string> opening = RecordsUntil(kQuestion);
  ASSERT_EQ(opening.size(), 1u) << "the frame, the wall and the question in one write";
  EXPECT_TRUE(opening[0].ends_with(kQuestion));
  ASSERT_TRUE(Type("y"));
  std::vector<std::string> entry = RecordsUntil(kAnsiPrompt);
  ASSERT_EQ(entry.size(), 1u);
  ASSERT_TRUE(Type("twelve keys!"));
  std::vector<std::string> echo = RecordsUntil("!");
  EXPECT_EQ(echo, std::vector<std::string>{"twelve keys!"});
  ASSERT_TRUE(Type("\x1b"));
  EXPECT_EQ(run.door->WaitForExit(kLimitMs), 0);
}

TEST_F(LineBursts, TheRipEntrySceneIsOneWrite) {
  Start("RIP");
  ASSERT_FALSE(RecordsUntil(kRipWallEnd).empty());
  ASSERT_TRUE(Type("Y"));
  std::vector<std::string> scene = RecordsUntil(kRipField);
  ASSERT_EQ(scene.size(), 1u) << "the scene and the line input's start in one write";
  EXPECT_EQ(scene[0].rfind("!|1K|*|w0010271610", 0), 0u) << scene[0];
  ASSERT_TRUE(Type("\x1b"));
  EXPECT_EQ(run.door->WaitForExit(kLimitMs), 0);
}

// The BBS's pty as standard input and output: the door and the test share
// its open file description, whose flags the door leaves as they were,
// while it runs and after.
TEST(SharedLine, AStdioPtyIsNeverMadeNonBlocking) {
  RemoteDoor run;
  run.Caller("COM1:", "Ann Ly", "GR");
  run.pty = std::make_unique<testing_support::PtyPair>();
  run.line = run.pty.get();
  const int flags = fcntl(run.pty->slaveFd(), F_GETFL);
  ASSERT_EQ(flags & O_NONBLOCK, 0);
  testing_support::StartOptions options;
  options.folder = run.dir.path();
  options.stdinFd = options.stdoutFd = run.pty->slaveFd();
  run.door = std::make_unique<testing_support::RunningProgram>(
      SCRIVLET_BIN, std::vector<std::string>{"/D", "/P-"}, options);
  ASSERT_TRUE(run.Await(kQuestion));
  EXPECT_EQ(fcntl(run.pty->slaveFd(), F_GETFL), flags) << "while the door waits";
  ASSERT_TRUE(run.line->Write("n"));
  EXPECT_EQ(run.door->WaitForExit(kLimitMs), 0);
  EXPECT_EQ(fcntl(run.pty->slaveFd(), F_GETFL), flags) << "after the run";
  EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
}  // namespace remote_door
