/*
 * Runs a caller screen against a fake keyboard, phone line and clock, and checks which keys come
 * out and how the run ends. Input is queued first, then GetKey is called until it fails; the
 * failing status gives the exit code and the reason. Screen and fakes live as long as one test, so
 * the tables put line, clock and limits back themselves between cases. The limit tests read keys
 * the same way and also look at how long each wait was and what notice the caller received.
 */
#include <gtest/gtest.h>

#include "door/session/exit_code.h"
#include "door/terminal/caller_screen.h"
#include "tests/support/remote_caller.h"

namespace terminal {
namespace {

// The loop in KeysUntilEnd has no count of its own: it stops when GetKey fails, so a test must let
// the input run out, interrupt it or set a limit.
class GetKeyTest : public testing::Test, public testing_support::RemoteCaller {
 protected:
  // Calls GetKey until it ends the run; the keys it returned (a key without
  // a character as "{scan code}"), and how.
  std::string KeysUntilEnd(bool localMode, int* exitCode) {
    // A new screen only when the session changes: the screen keeps limits.
    if (screen().localMode() != localMode) UseLocalMode(localMode);
    std::string keys;
    for (;;) {
      auto key = screen().GetKey();
      if (!key.ok()) {
        *exitCode = session::DoorExitCode(key.status().ending());
        // Hang-up, idle end and time-up share exit code 0, so the reason is kept to tell them
        // apart.
        reason = key.status().ending().reason;
        return keys;
      }
      // The scan code decides, not a byte of 0: a caller's 0 byte is a key with both fields 0 and
      // must come out as that byte.
      if (key->scanCode != 0) {
        keys += "{" + std::to_string(key->scanCode) + "}";
      } else {
        keys += static_cast<char>(key->byte);
      }
    }
  }
  // Why the last KeysUntilEnd ended.
  platform::EndReason reason = platform::EndReason::kInternalError;
};

// Cases in the same mode share one screen, and with it the memory of a last CR. A case that starts
// with LF, placed after one that ends in CR, would lose that LF.
TEST_F(GetKeyTest, KeysFromBothSides) {
  struct Case {
    const char* name;
    bool localMode;
    std::string localKeys;
    std::string callerBytes;
    std::string keys;  // what successive calls return before the end
  } cases[] = {
      {"caller's hash bytes are dropped", false, "", "a#b##\r", "ab\r"},
      {"only hash bytes keep it waiting", false, "", "####", ""},
      {"a local key is taken first", false, "x", "ab", "xab"},
      {"a local hash is a key", false, "#", "#c", "#c"},
      {"local session reads the keyboard only", true, "a#\x1b", "zz", "a#\x1b"},
      {"local function key: its 0 and scan code are one key", true, std::string("\0\x3b", 2), "",
       "{59}"},
      {"caller's bytes pass untranslated", false, "", std::string("\x08\x7f\x1b\0\xff", 5),
       std::string("\x08\x7f\x1b\0\xff", 5)},
      {"caller's 0 byte is a key of its own", false, "", std::string("\0a", 2),
       std::string("\0a", 2)},
      {"caller's line ends are CR: CR, a lone LF, CR LF", false, "", "a\rb\nc\r\nd", "a\rb\rc\rd"},
      {"two line ends are two Enters", false, "", "\r\r\n\n\n\r", "\r\r\r\r\r"},
      {"the LF after a CR is dropped even after a hash", false, "", "\r#\nx", "\rx"},
      {"a local LF is a key as it is", true, "\r\n", "", "\r\n"},
      {"caller's arrows are keys", false, "", "a\x1b[Db\x1bOA", "a{75}b{72}"},
      {"caller's function and editing keys", false, "", "\x1b[11~\x1bOP\x1b[3~\x1b[H",
       "{59}{59}{83}{71}"},
      {"a sequence that names no key is dropped", false, "", "\x1b[12;40Rx\x1b[?1;2cy", "xy"},
      {"ESC before an ordinary byte is the Escape key", false, "", "\x1bx", "\x1bx"},
      {"ESC before another ESC", false, "", "\x1b\x1b[C", "\x1b{77}"},
      {"a lone ESC with nothing after it is the Escape key", false, "", "ab\x1b", "ab\x1b"},
      {"a sequence broken off by silence is dropped, no Escape", false, "", "\x1b[1", ""},
      {"a control byte breaks a sequence off and is a key", false, "", "\x1b[2\r", "\r"},
      {"a hash inside a sequence is dropped", false, "", "\x1b[#D", "{75}"},
      {"an endless sequence is dropped, not waited for", false, "",
       "\x1b[" + std::string(40, '1') + "z", std::string(26, '1') + "z"},
  };
  // Two rows worked through: "\r\r\n\n\n\r" is CR, CR LF, LF, LF, CR, hence five Enters. Of the
  // endless sequence, ESC, the bracket and 14 of the 40 digits are dropped together, and the other
  // 26 digits and the z arrive as plain keys.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.keyboard.Type(c.localKeys);
    // Assigning replaces what the local case left unread on the line; appending would hand those
    // bytes to the next remote case.
    fake.channels.line.input.assign(c.callerBytes.begin(), c.callerBytes.end());
    // The case before ended in a hang-up, which would otherwise still hold for this one.
    fake.channels.line.hungUp = false;
    int exitCode = -1;
    EXPECT_EQ(KeysUntilEnd(c.localMode, &exitCode), c.keys);
    EXPECT_EQ(exitCode, 0) << "the end of input ends the run as a hang-up";
    if (c.localMode) {
      EXPECT_EQ(fake.channels.line.input.size(), c.callerBytes.size()) << "port untouched";
    }
  }
}

TEST_F(GetKeyTest, LocalWaitWritesOutTheConsoleFirst) {
  fake.keyboard.Type("k");
  int before = fake.screen.flushes;
  UseLocalMode(true);
  ASSERT_TRUE(screen().GetKey().ok());
  EXPECT_GT(fake.screen.flushes, before);
}

// The remote branch of GetKey calls no Flush itself; the q leaves through the port calls made
// while it waits for the key.
TEST_F(GetKeyTest, RemoteWaitWritesOutTheCallersOutputFirst) {
  port.FossilSendChar('q');
  fake.channels.line.input.push_back('k');
  ASSERT_TRUE(screen().GetKey().ok());
  EXPECT_EQ(fake.channels.line.sent, "q");
}

// An answer and the line end sent with it come in one read: the line end
// is taken from what was read, with no wait, and nothing else is.
TEST_F(GetKeyTest, ALineEndSentWithTheAnswerIsTakenFromTheSameRead) {
  struct Case {
    const char* name;
    std::string burst;
    std::string later;  // what the next GetKey gets
  } cases[] = {
      {"CR LF", "y\r\nn", "n"},
      {"LF", "y\nn", "n"},
      {"CR", "y\rn", "n"},
      {"no line end", "yn", "n"},
      {"two CRs: the second is a key", "y\r\r", "\r"},
      {"the byte that is never a key", "y#n", "n"},
  };
  // With "y\r\r" the skip takes the first CR and stops at the second, which GetKey then returns.
  // With "y#n" the hash is dropped while looking, and the n stays buffered for GetKey.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset also clears the count of burst reads, so it has to come before readsBursts is set
    // and the keys are typed.
    fake.channels.line = {};
    fake.channels.line.readsBursts = true;
    CallerTypes(c.burst);
    auto answer = screen().GetKey();
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->byte, 'y');
    // Counted after the answer, whose own wait may flush; from here on a flush would mean that
    // something waited.
    const int consoleFlushes = fake.screen.flushes;
    ASSERT_TRUE(screen().SkipLineEndSentWithAnswer().ok());
    auto next = screen().GetKey();
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(std::string(1, static_cast<char>(next->byte)), c.later);
    EXPECT_EQ(fake.channels.line.burstReads, 1);
    EXPECT_EQ(fake.screen.flushes, consoleFlushes) << "nothing waited";
  }
}

// Whether a key has come already: only whole keys count, and what is
// looked at is still there for GetKey.
TEST_F(GetKeyTest, CallerKeyWaitingSeesOnlyWholeKeys) {
  struct Case {
    const char* name;
    std::string first;  // taken by a first GetKey
    std::string rest;   // then waiting on the line
    bool waiting;
    std::string next;  // what the next GetKey gives then, "" for none
  } cases[] = {
      {"nothing", "a", "", false, ""},
      {"a letter", "a", "b", true, "b"},
      {"a cursor key", "a", "\x1b[D", true, "{75}"},
      {"only hash bytes", "a", "##", false, ""},
      {"a sequence that names no key, then nothing", "a", "\x1b[12;40R", false, ""},
      {"a sequence that names no key, then a letter", "a", "\x1b[12;40Rb", true, "b"},
      {"the start of a sequence", "a", "\x1b[1", false, ""},
      {"a lone ESC may still be a sequence", "a", "\x1b", false, "\x1b"},
      {"the LF of a CR LF", "\r", "\n", false, ""},
      {"a lone LF is Enter", "a", "\n", true, "\r"},
  };
  // The result must not depend on whether the rest of the input was read along with the first key
  // or is still on the line.
  for (bool bursts : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bursts ? ", read a burst at a time" : ""));
      fake.channels.line = {};
      fake.channels.line.readsBursts = bursts;
      CallerTypes(c.first + c.rest);
      // This first key also sets the CR memory for the case: an "a" clears it, so a following LF
      // is Enter, while a "\r" sets it, so the LF is dropped and nothing is waiting.
      ASSERT_TRUE(screen().GetKey().ok());
      auto waiting = screen().CallerKeyWaiting();
      ASSERT_TRUE(waiting.ok());
      EXPECT_EQ(*waiting, c.waiting);
      int exitCode = -1;
      // A lone ESC was not reported as waiting, yet it must still be buffered: GetKey waits for
      // the rest of a sequence, gets none and returns Escape.
      EXPECT_EQ(KeysUntilEnd(false, &exitCode), c.next);
    }
  }
  fake.channels.line = {};
  fake.keyboard.Type("k");
  UseLocalMode(true);
  auto local = screen().CallerKeyWaiting();
  ASSERT_TRUE(local.ok());
  EXPECT_FALSE(*local) << "the sysop's keys come as typed";
}

// With nothing typed, the keyboard's interrupted status passes up through LocalKey and GetKey
// unchanged, and gives 255 where a hang-up gives 0.
TEST_F(GetKeyTest, CtrlCAtTheKeyboardEndsWith255) {
  fake.keyboard.atEnd = platform::Status::Interrupted();
  UseLocalMode(true);
  auto key = screen().GetKey();
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(session::DoorExitCode(key.status().ending()), 255);
}

}  // namespace
}  // namespace terminal

namespace terminal {
namespace {

// The 60 seconds fit a five-minute idle limit, which warns one minute before its end; a one-minute
// limit warns with 30 left.
constexpr char kWarning[] = "Still there? This door closes in 60 seconds without a key.";

// The limits' waits, on keys read as GetKeyTest reads them.
class CallerLimitsTest : public GetKeyTest {
 protected:
  // Remote sessions only, since a local key is read without passing through the limits.
  std::string KeysUntilEnd(int* exitCode) { return GetKeyTest::KeysUntilEnd(false, exitCode); }
};

TEST_F(CallerLimitsTest, TimeLeftEndsTheWaitWithTheNotice) {
  struct Case {
    const char* name;
    TerminalMode mode;
    std::string notice;
  } cases[] = {
      {"ANSI", TerminalMode::kAnsi, std::string("\x1b[25;1H\x1b[K") + kTimeUpNotice},
      {"RIP", TerminalMode::kRip, std::string("\x1b[25;1H\x1b[K") + kTimeUpNotice},
      {"plain", TerminalMode::kPlain, std::string("\r\n") + kTimeUpNotice + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line = {};
    // Set before SetLimits, which counts from the clock's current time: 1000 + 90000 puts the end
    // at 91000, and typing "ab" does not move it.
    fake.clock.monotonicMs = 1000;
    UseMode(c.mode);
    screen().SetLimits({90 * 1000, 0});
    CallerTypes("ab");
    int exitCode = -1;
    EXPECT_EQ(KeysUntilEnd(&exitCode), "ab") << "keys before the end are read";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(reason, platform::EndReason::kTimeUp);
    EXPECT_EQ(Received(), c.notice);
    EXPECT_EQ(fake.clock.monotonicMs, 1000 + 90 * 1000) << "the wait lasted the time left";
  }
}

// The first wait runs to the warning at 240000 ms. The loop then warns, marks the warning as given
// and waits the remaining 60000 ms, after which the idle end is due.
TEST_F(CallerLimitsTest, IdleCallerIsWarnedThenEndsAsOnAHangUp) {
  screen().SetLimits({std::nullopt, 5 * 60 * 1000});
  int exitCode = -1;
  EXPECT_EQ(KeysUntilEnd(&exitCode), "");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(reason, platform::EndReason::kIdle);
  // ESC[s saves the cursor and ESC[u restores it, so the notice on row 25 leaves the caller's
  // typing position alone.
  EXPECT_EQ(Received(), std::string("\x1b[s\x1b[25;1H\a") + kWarning + "\x1b[u");
  // The warning at 4 minutes, the end at 5; no waiting without a limit.
  EXPECT_EQ(fake.channels.line.receiveLimits, (std::vector<int>{4 * 60 * 1000, 60 * 1000}));
  EXPECT_EQ(fake.channels.line.hungUp, false) << "the end came from the limit";
}

TEST_F(CallerLimitsTest, ShortIdleLimitWarnsHalfwayAndPlainTextOnItsOwnLine) {
  UseMode(TerminalMode::kPlain);
  screen().SetLimits({std::nullopt, 60 * 1000});
  int exitCode = -1;
  KeysUntilEnd(&exitCode);
  EXPECT_EQ(Received(), "\a\r\nStill there? This door closes in 30 seconds without a key.\r\n");
  EXPECT_EQ(fake.channels.line.receiveLimits, (std::vector<int>{30 * 1000, 30 * 1000}));
}

// Time runs out at 2 minutes, before the idle warning due at 4, so there is one wait and no
// warning text.
TEST_F(CallerLimitsTest, TheEarlierLimitEndsTheWait) {
  screen().SetLimits({2 * 60 * 1000, 5 * 60 * 1000});
  int exitCode = -1;
  KeysUntilEnd(&exitCode);
  EXPECT_EQ(reason, platform::EndReason::kTimeUp);
  EXPECT_EQ(Received(), std::string("\x1b[25;1H\x1b[K") + kTimeUpNotice);
  EXPECT_EQ(fake.channels.line.receiveLimits, std::vector<int>{2 * 60 * 1000});
}

TEST_F(CallerLimitsTest, EveryByteFromTheCallerStartsTheIdleTimeAgain) {
  screen().SetLimits({std::nullopt, 5 * 60 * 1000});
  CallerTypes("a");
  ASSERT_TRUE(screen().GetKey().ok());
  fake.clock.monotonicMs += 4 * 60 * 1000 + 30 * 1000;  // past the warning
  // The b must be on the line before GetKey is called: the clock stands at 4:30 and the warning is
  // due, but a waiting byte suppresses it and restarts the idle time.
  CallerTypes("b");
  auto b = screen().GetKey();
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->byte, 'b');
  EXPECT_EQ(Received(), "") << "no warning while a key waits";
  int exitCode = -1;
  KeysUntilEnd(&exitCode);
  EXPECT_EQ(Received(), std::string("\x1b[s\x1b[25;1H\a") + kWarning + "\x1b[u");
  std::vector<int> limits = fake.channels.line.receiveLimits;
  // Earlier entries belong to the waits for a and b, so just the last two are compared; this check
  // keeps end() - 2 inside the vector.
  ASSERT_GE(limits.size(), 2u);
  EXPECT_EQ(std::vector<int>(limits.end() - 2, limits.end()),
            (std::vector<int>{4 * 60 * 1000, 60 * 1000}))
      << "counted from b";
}

TEST_F(CallerLimitsTest, PausesAreNotLimitedAndNoLimitsMeanNoTimeOut) {
  // Both limits are 1 ms, far shorter than the pause, so a pause that obeyed them would fail or
  // send a notice.
  screen().SetLimits({1, 1});
  EXPECT_TRUE(screen().Pause(300).ok()) << "a pause is never cut short";
  EXPECT_EQ(Received(), "");

  // Without limits a wait for the caller has no time-out at all.
  screen().SetLimits({});
  CallerTypes("k");
  ASSERT_TRUE(screen().GetKey().ok());
  // A wait without a time-out is recorded as -1. It is the sole entry, so the pause did not go
  // through a limited receive.
  EXPECT_EQ(fake.channels.line.receiveLimits, std::vector<int>{-1});
}

}  // namespace
}  // namespace terminal
