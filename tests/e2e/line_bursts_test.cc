// The built door's writes to the caller as the caller's line sees them: a
// socket of records as standard input and output shows each write as one
// record, so that a screen is seen to leave in one write, and the echo of
// keys that came together in one. A pty the BBS shares as standard input
// and output is never left non-blocking.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

constexpr char kRipWallEnd[] = "!|v0000HR9P\r\n";

// The test's end of a socket of records whose other end is the door's
// standard input and output.
class RecordLine {
 public:
  RecordLine() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    mine_ = fds[0];
    door_ = fds[1];
  }
  ~RecordLine() {
    close(mine_);
    CloseDoorEnd();
  }
  RecordLine(const RecordLine&) = delete;
  RecordLine& operator=(const RecordLine&) = delete;

  int doorFd() const { return door_; }
  void CloseDoorEnd() {
    if (door_ >= 0) close(door_);
    door_ = -1;
  }
  // One record, as the caller types a burst.
  bool Type(const std::string& bytes) {
    return send(mine_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // The records that came until one ended with `end` (or kLimitMs passed).
  std::vector<std::string> RecordsUntil(const std::string& end) {
    std::vector<std::string> records;
    for (int waited = 0; waited < kLimitMs; waited += 50) {
      pollfd p{mine_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      std::string record(64 * 1024, '\0');
      ssize_t n = recv(mine_, record.data(), record.size(), 0);
      if (n <= 0) break;
      record.resize(static_cast<std::size_t>(n));
      records.push_back(record);
      if (record.ends_with(end)) break;
    }
    return records;
  }

 private:
  int mine_ = -1;
  int door_ = -1;
};

class LineBursts : public testing::Test {
 protected:
  void Start(const std::string& graphics) {
    run.Caller("COM1:", "Ann Ly", graphics);
    testing_support::StartOptions options;
    options.folder = run.dir.path();
    options.stdinFd = options.stdoutFd = line.doorFd();
    run.door = std::make_unique<testing_support::RunningProgram>(
        SCRIVLET_BIN, std::vector<std::string>{"/D", "/P-"}, options);
    line.CloseDoorEnd();
  }

  RemoteDoor run;
  RecordLine line;
};

TEST_F(LineBursts, AnAnsiScreenAndTheEchoOfPastedKeysAreOneWriteEach) {
  Start("GR");
  std::vector<std::string> opening = line.RecordsUntil(kQuestion);
  ASSERT_EQ(opening.size(), 1u) << "the frame, the wall and the question in one write";
  EXPECT_TRUE(opening[0].ends_with(kQuestion));
  ASSERT_TRUE(line.Type("y"));
  std::vector<std::string> entry = line.RecordsUntil(kAnsiPrompt);
  ASSERT_EQ(entry.size(), 1u);
  ASSERT_TRUE(line.Type("twelve keys!"));
  std::vector<std::string> echo = line.RecordsUntil("!");
  EXPECT_EQ(echo, std::vector<std::string>{"twelve keys!"});
  ASSERT_TRUE(line.Type("\x1b"));
  EXPECT_EQ(run.door->WaitForExit(kLimitMs), 0);
}

TEST_F(LineBursts, TheRipEntrySceneIsOneWrite) {
  Start("RIP");
  ASSERT_FALSE(line.RecordsUntil(kRipWallEnd).empty());
  ASSERT_TRUE(line.Type("Y"));
  std::vector<std::string> scene = line.RecordsUntil(kRipField);
  ASSERT_EQ(scene.size(), 1u) << "the scene and the line input's start in one write";
  EXPECT_EQ(scene[0].rfind("!|1K|*|w0010271610", 0), 0u) << scene[0];
  ASSERT_TRUE(line.Type("\x1b"));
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
