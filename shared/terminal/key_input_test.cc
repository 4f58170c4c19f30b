/*
 * Checks CallerScreen::GetKey for local and remote sessions: which side a key comes from, how the
 * caller's escape sequences become scan codes, and what is written out before a wait. The table
 * test feeds both sides at once and calls GetKey until it fails, so each case covers the keys,
 * their order and the way the run ends.
 */
#include <gtest/gtest.h>

#include "shared/terminal/caller_screen.h"
#include "tests/support/remote_caller.h"

namespace terminal {
namespace {

class GetKeyTest : public testing::Test, public testing_support::RemoteCaller {
 protected:
  // Calls GetKey until it ends the run; the keys it returned (a key without
  // a character as "{scan code}"), and how.
  std::string KeysUntilEnd(bool localMode, int* exitCode) {
    UseLocalMode(localMode);
    std::string keys;
    for (;;) {
      auto key = screen().GetKey();
      if (!key.ok()) {
        *exitCode = platform::ToInt(key.status().ending().exitCode);
        return keys;
      }
      // A caller's 0 byte arrives with scan code 0 and so goes to the other branch, which adds it
      // as a plain 0 character; only keys with a scan code get braces.
      if (key->scanCode != 0) {
        keys += "{" + std::to_string(key->scanCode) + "}";
      } else {
        keys += static_cast<char>(key->byte);
      }
    }
  }
};

TEST_F(GetKeyTest, KeysFromBothSides) {
  // Two cases traced: ESC [ D b ESC O A gives {75}, b, {72}, the scan codes of left and up around
  // a letter. In the endless sequence, ESC, [ and 14 of the 40 ones are dropped as one broken
  // sequence, and the other 26 ones and the z come through as ordinary keys.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.keyboard.Type(c.localKeys);
    fake.channels.line.input.assign(c.callerBytes.begin(), c.callerBytes.end());
    // The case before ran until the line ended, so the line is put back up for this one.
    fake.channels.line.hungUp = false;
    int exitCode = -1;
    EXPECT_EQ(KeysUntilEnd(c.localMode, &exitCode), c.keys);
    EXPECT_EQ(exitCode, 0) << "the end of input ends the run as a hang-up";
    if (c.localMode) {
      // Bytes waiting from the caller must still be there after a local session.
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

TEST_F(GetKeyTest, RemoteWaitWritesOutTheCallersOutputFirst) {
  // Queued before the key is asked for; it has to reach the caller although no flush is called
  // here.
  port.FossilSendChar('q');
  fake.channels.line.input.push_back('k');
  ASSERT_TRUE(screen().GetKey().ok());
  EXPECT_EQ(fake.channels.line.sent, "q");
}

TEST_F(GetKeyTest, CtrlCAtTheKeyboardEndsWith255) {
  // An interrupt gives 255, where the end of input in the table above gives 0.
  fake.keyboard.atEnd = platform::Status::Interrupted();
  UseLocalMode(true);
  auto key = screen().GetKey();
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(platform::ToInt(key.status().ending().exitCode), 255);
}

}  // namespace
}  // namespace terminal
