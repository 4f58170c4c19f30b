// The built door against callers and lines that do not behave: a flood of
// keys that are no answer costs no more output than it brought, and keys
// typed while the line was still a cooked terminal (CR made LF) still end
// the caller's line.
#include <termios.h>

#include <string>
#include <vector>

#include "tests/e2e/remote_door.h"
#include "tests/support/text_count.h"

namespace remote_door {
namespace {

constexpr char kFarewell[] = "Fine! Then Don't";

using testing_support::Count;

// 200 KB of keys that are no answer, in as few writes as the line takes.
// Over a socket they all wait at once; over a pty they come in pieces of
// what its buffer holds, each piece a burst of its own.
TEST(HostileCaller, AFloodOfWrongKeysGetsTheQuestionAFewTimesAtMost) {
  std::string junk;
  while (junk.size() < 200 * 1024) junk += "x7?\r\n\x1b[Azzz ";
  for (Channel channel : {Channel::kSocket, Channel::kPty}) {
    SCOPED_TRACE(NameOf(channel));
    RemoteDoor run;
    run.Caller("COM1:", "Ann Ly", "GR");
    run.Start(channel, {"/D"});
    ASSERT_TRUE(run.Await(kQuestion));
    const std::size_t before = run.line->received().size();
    ASSERT_TRUE(run.line->Write(junk, kLimitMs));
    // The question again, once the door has gone through the junk.
    for (int waited = 0; waited < kLimitMs; waited += 50) {
      if (Count(run.line->received().substr(before), kQuestion) > 0) break;
      run.line->ReadFor(50);
    }
    ASSERT_TRUE(run.line->Write("n"));
    EXPECT_TRUE(run.Await(kFarewell));
    EXPECT_EQ(run.Finish(), 0);
    const std::string after = run.line->received().substr(before);
    // One question for each piece at most, far less than the junk itself
    // (a question for every key would be 70 times as much).
    EXPECT_LT(after.size(), junk.size() / 10) << Count(after, kQuestion) << " questions";
    EXPECT_GE(Count(after, kQuestion), 1u) << "asked again after the flood";
    EXPECT_NE(after.find(kFarewell), std::string::npos);
    EXPECT_FALSE(run.dir.Exists("Scrivlet.idx"));
  }
}

// Keys typed before the door has made the line raw went through the pty's
// line discipline: "yhello" and Enter arrive as "yhello" LF. The LF ends
// the line as CR does, and the posting is stored with the Enter key's CR.
// For a pty as standard input and output, and one the door opens by /P.
TEST(HostileCaller, KeysTypedIntoACookedPtyBeforeTheDoorStarts) {
  for (bool stdio : {true, false}) {
    SCOPED_TRACE(stdio ? "standard input and output" : "/P");
    RemoteDoor run;
    run.Caller("COM1:", "Ann Ly", "GR");
    run.pty = std::make_unique<testing_support::PtyPair>();
    run.line = run.pty.get();
    termios cooked{};
    ASSERT_EQ(tcgetattr(run.pty->slaveFd(), &cooked), 0);
    ASSERT_NE(cooked.c_iflag & ICRNL, 0u);
    ASSERT_NE(cooked.c_lflag & ICANON, 0u);
    ASSERT_TRUE(run.line->Write("yhello\r"));
    testing_support::StartOptions options;
    options.folder = run.dir.path();
    std::vector<std::string> args = {"/D"};
    if (stdio) {
      options.stdinFd = options.stdoutFd = run.pty->slaveFd();
      args.push_back("/P-");
    } else {
      args.push_back("/P" + run.pty->slavePath());
    }
    run.door = std::make_unique<testing_support::RunningProgram>(SCRIVLET_BIN, args, options);
    EXPECT_TRUE(run.Await("Updating Scrivlet!"));
    EXPECT_EQ(run.Finish(), 0);
    std::vector<std::string> wall = WallLines(run.dir);
    ASSERT_EQ(wall.size(), 20u);
    EXPECT_EQ(wall[18], "Ann Ly");
    EXPECT_EQ(wall[19], "hello\r");
  }
}

}  // namespace
}  // namespace remote_door
