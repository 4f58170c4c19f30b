// The caller's keys as real terminals send them, over a pty and over a
// socket: cursor keys as escape sequences whose bytes may arrive apart,
// DEL for Backspace, and a lone ESC that still cancels once nothing
// follows it; and a caller's terminal is never left coloured.
#include <chrono>
#include <thread>

#include "tests/e2e/remote_door.h"

namespace remote_door {
namespace {

constexpr char kNothingSaid[] = "Nothing said! Aborting Update! Shame on you!";
constexpr char kReset[] = "\x1b[0m";

// The caller's typing: pieces written one after another, `gapMs` apart.
struct Typing {
  const char* name;
  std::string graphics;  // DOOR.SYS line 20 (the door runs with /D)
  std::vector<std::string> pieces;
  int gapMs;
  std::string stored;  // the newest message on the wall, or "" for none
};

const Typing kTypings[] = {
    {"ANSI: Left arrow split after its ESC, then DEL",
     "GR",
     {"abc", "\x1b", "[D", "\x7f", "d\r"},
     100,
     "ad\r"},
    {"ANSI: an ignored Up arrow split in three",
     "GR",
     {"ab", "\x1b", "[", "A", "c\r"},
     100,
     "abc\r"},
    {"RIP: Left arrow in SS3 form split before its final byte",
     "RIP",
     {"xyz", "\x1bO", "D", "!\r"},
     100,
     "xy!\r"},
    {"RIP: a lone ESC cancels once nothing follows", "RIP", {"abc", "\x1b"}, 0, ""},
    {"ANSI: a lone ESC cancels once nothing follows", "GR", {"abc", "\x1b"}, 0, ""},
};

void PrintTo(const Typing& t, std::ostream* os) { *os << t.name; }

class CallerKeys : public testing::TestWithParam<Typing> {};

TEST_P(CallerKeys, OverAPtyAndOverStandardIo) {
  const Typing& t = GetParam();
  for (Channel channel : {Channel::kPty, Channel::kSocket}) {
    SCOPED_TRACE(NameOf(channel));
    RemoteDoor run;
    run.Caller("COM1:", "Ann Ly", t.graphics);
    run.Start(channel, {"/D"});
    bool rip = t.graphics == "RIP";
    ASSERT_TRUE(run.Await(rip ? "<>BUG-OUT<>N" : kQuestion));
    run.line->Write(rip ? "Y" : "y");
    ASSERT_TRUE(run.Await(rip ? kRipField : kAnsiPrompt));
    for (const std::string& piece : t.pieces) {
      run.line->Write(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(t.gapMs));
    }
    EXPECT_EQ(run.Finish(), 0);
    const std::string& caller = run.line->received();
    if (t.stored.empty()) {
      EXPECT_NE(caller.find(kNothingSaid), std::string::npos);
      EXPECT_FALSE(run.dir.Exists("Scrivlet.idx"));
    } else {
      std::string wall = run.dir.Read("Scrivlet.idx");
      ASSERT_GE(wall.size(), t.stored.size() + 2);
      EXPECT_EQ(wall.substr(wall.size() - t.stored.size() - 2), t.stored + "\r\n");
    }
    // Every way out leaves the attributes reset.
    ASSERT_GE(caller.size(), 4u);
    EXPECT_EQ(caller.substr(caller.size() - 4), kReset);
  }
}

INSTANTIATE_TEST_SUITE_P(RemoteCaller, CallerKeys, testing::ValuesIn(kTypings), ParamName<Typing>);

}  // namespace
}  // namespace remote_door
