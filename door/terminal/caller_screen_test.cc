#include "door/terminal/caller_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/remote_caller.h"

namespace terminal {
namespace {

class OutputTest : public testing::Test, public testing_support::RemoteCaller {
 protected:
  std::string Caller() { return Received(); }
};

TEST_F(OutputTest, RemoteTextReachesBothCopies) {
  screen().SendText("ab");
  screen().SendLine("cd");
  screen().SendLine("");
  screen().SendText("");
  EXPECT_EQ(fake.screen.written, "abcd\r\n\r\n");
  EXPECT_EQ(Caller(), "abcd\r\n\r\n");
}

// ResetAttributes sends ESC[0m only when the last attribute setting sent
// left an attribute on, however the texts were cut.
TEST_F(OutputTest, ResetAttributesOnlyWhenTheyAreLeftOn) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    bool reset;
  } cases[] = {
      {"nothing sent", {}, false},
      {"text without attributes", {"hello\x1b[2J\x1b[12;18H"}, false},
      {"bold yellow", {"\x1b[1;33;40mhi"}, true},
      {"reset, then set", {"\x1b[0;1;33;40mhi"}, true},
      {"set, then reset", {"\x1b[1;33m", "x\x1b[0m"}, false},
      {"a bare ESC[m resets", {"\x1b[35m\x1b[m"}, false},
      {"all-zero parameters reset", {"\x1b[45m\x1b[00;0m"}, false},
      {"a setting cut across texts", {"\x1b[", "1;3", "3m"}, true},
      {"a reset cut across texts", {"\x1b[1m\x1b", "[0", "m"}, false},
      {"a cursor move is no setting", {"\x1b[1m\x1b[0m\x1b[10;1H"}, false},
      {"RIPscrip commands set nothing",
       {"!|c0E!|@3W27Author",
        "!|1\x1b"
        "0000$RIPVER$"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RemoteCaller session;
    std::string sent;
    for (const std::string& text : c.texts) {
      session.screen().SendText(text);
      sent += text;
    }
    session.screen().ResetAttributes();
    session.screen().ResetAttributes();
    EXPECT_EQ(session.Received(), c.reset ? sent + "\x1b[0m" : sent) << "once at most";
  }
}

TEST_F(OutputTest, LocalModeSendsNothingToTheCaller) {
  UseLocalMode(true);
  screen().SendText("ab");
  screen().SendLine("cd");
  screen().SendJoinedLine("e", "f", "g");
  EXPECT_EQ(fake.screen.written, "abcd\r\nefg\r\n");
  EXPECT_EQ(Caller(), "");
}

TEST_F(OutputTest, JoinedTextsAreCutAt255Bytes) {
  std::string first(200, 'a');
  std::string second(50, 'b');
  std::string third(20, 'c');
  screen().SendJoinedLine(first, second, third);
  std::string expected = first + second + "ccccc\r\n";
  EXPECT_EQ(fake.screen.written, expected);
  EXPECT_EQ(Caller(), expected);

  fake.screen.written.clear();
  UseLocalMode(true);
  screen().SendJoinedText(std::string(255, 'x'), "lost", "lost");
  EXPECT_EQ(fake.screen.written, std::string(255, 'x'));
}

TEST_F(OutputTest, LocalWriteReachesOnlyTheConsole) {
  screen().LocalWrite("sysop");
  screen().LocalWriteLine(" only");
  EXPECT_EQ(fake.screen.written, "sysop only\r\n");
  EXPECT_EQ(Caller(), "");
}

TEST_F(OutputTest, WithoutMirrorOnlyTheCallerGetsTheText) {
  WithoutMirror();
  screen().SendLine("to caller");
  screen().LocalWriteLine("to sysop");
  EXPECT_EQ(fake.screen.written, "to sysop\r\n");
  EXPECT_EQ(Caller(), "to caller\r\n");
}

TEST_F(OutputTest, BytesPassUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (std::size_t i = 0; i < all.size(); i += 200) {
    screen().SendText(std::string_view(all).substr(i, 200));
  }
  EXPECT_EQ(fake.screen.written, all);
  EXPECT_EQ(Caller(), all);
}

TEST_F(OutputTest, PausesWaitOnTheLineOrInALocalSessionOnTheClock) {
  screen().SendText("a");
  EXPECT_TRUE(screen().Pause(300).ok());
  EXPECT_EQ(fake.channels.line.pauses, (std::vector<std::pair<std::size_t, int>>{{1, 300}}));
  EXPECT_TRUE(fake.clock.sleeps.empty());

  // A drop file that names COM0: opens a line that is never used.
  UseLocalMode(true);
  EXPECT_TRUE(screen().Pause(1000).ok());
  EXPECT_EQ(fake.channels.line.pauses.size(), 1u);
  EXPECT_EQ(fake.clock.sleeps, std::vector<int>{1000});
}

// A probe's question goes to the caller's terminal alone, never to the
// console that mirrors the caller's output, and its answer is the line's
// bytes as they came: a "#" and a lone LF, which keys drop or translate,
// are part of it, and a time limit already run out does not end the read.
// In a local session nothing is asked and nothing is read.
TEST(ProbeQuestionAndAnswer, AreTheLinesBytesAndTheCallersAlone) {
  struct Case {
    const char* name;
    bool localMode;
    std::string asked;   // what the caller's terminal is sent
    std::string answer;  // what the probe reads
    std::size_t unread;  // bytes left on the line
  } cases[] = {
      {"remote", false, "\r\x1b[6n", "#\n\x1b[1;2R", 0},
      {"local", true, "", "", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RemoteCaller session;
    session.UseLocalMode(c.localMode);
    session.screen().SetLimits({.timeLeftMs = 1, .idleMs = 1});
    session.fake.clock.monotonicMs += 10;
    session.CallerTypes("#\n\x1b[1;2R");
    session.screen().SendToTerminalOnly("\r\x1b[6n");
    ASSERT_TRUE(session.screen().Flush().ok());
    std::string answer;
    while (session.screen().AnswerWaiting()) {
      auto byte = session.screen().AnswerByteWithin(1000);
      ASSERT_TRUE(byte.ok());
      ASSERT_TRUE(byte->has_value());
      answer += static_cast<char>(**byte);
    }
    auto none = session.screen().AnswerByteWithin(0);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(session.fake.channels.line.input.size(), c.unread);
    EXPECT_EQ(session.Received(), c.asked);
    EXPECT_EQ(session.fake.screen.written, "");
  }
}

}  // namespace
}  // namespace terminal
