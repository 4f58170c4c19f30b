/*
 * Checks the console line input against a fake screen and keyboard, comparing the returned line
 * and the exact bytes echoed. Most tests queue a whole key string and then read one line from it.
 * The fixture's state carries over from one read to the next, as it does for a real caller, and
 * the screen's record keeps growing until a test clears it. Two small keyboard wrappers make
 * visible when the console is written out.
 */
#include "shared/terminal/console_line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace terminal {
namespace {

using platform::fake::FakePlatform;

class ConsoleLineInput : public testing::Test {
 protected:
  platform::Result<text::LineString> Read(std::string_view keys) {
    fake.keyboard.Type(keys);
    return ReadConsoleLine(console, state);
  }

  // Declared before the console, which is built from its screen, keyboard and clock.
  FakePlatform fake;
  LocalConsole console{fake.screen, fake.keyboard, fake.clock};
  ConsoleLineState state;
};

struct EditCase {
  const char* name;
  std::string previous;
  std::string keys;
  std::string line;
  std::string echo;
};

TEST_F(ConsoleLineInput, EditingKeys) {
  const std::string full(126, 'x');
  // Keys that hold a 0 byte are given with their length, as the string would otherwise end at the
  // 0. The Esc case splits its literal because a "d" right after \x1b would be read as another hex
  // digit. For the limit, 126 x's and a refused y leave the line full; the backspace makes it 125,
  // so z fits.
  const std::vector<EditCase> cases = {
      {"plain", "", "abc\r", "abc", "abc\r\n"},
      {"empty", "old", "\r", "", "\r\n"},
      {"backspace", "", "ab\bc\r", "ac", "ab\b \bc\r\n"},
      {"ctrl-s", "", "ab\x13\x13\x13z\r", "z", "ab\b \b\b \bz\r\n"},
      {"del as sent by the backspace key", "", "ab\x7f\r", "a", "ab\b \b\r\n"},
      {"left arrow", "", std::string("ab\0K\r", 5), "a", "ab\b \b\r\n"},
      {"esc", "",
       "abc\x1b"
       "d\r",
       "d", "abc\b \b\b \b\b \bd\r\n"},
      {"ctrl-a", "", "ab\x01\r", "", "ab\b \b\b \b\r\n"},
      {"ctrl-d brings back the next character", "hello", "\x04\x04\r", "he", "he\r\n"},
      {"ctrl-d after typed text", "hello", "ab\x04\r", "abl", "abl\r\n"},
      {"right arrow", "hello", std::string("\0M\0M\r", 5), "he", "he\r\n"},
      {"ctrl-f brings back the rest", "hello", "x\x06\r", "xello", "xello\r\n"},
      {"nothing further to bring back", "hi", "hey\x04\x06\r", "hey", "hey\r\n"},
      {"other control characters", "", "a\t\x02\n\x1a\x07 b\r", "a b", "a b\r\n"},
      {"other cursor keys take their scan code", "", std::string("a\0H\0;\0Pb\r", 9), "ab",
       "ab\r\n"},
      {"code page 437 characters", "", "\xdb\xb0\r", "\xdb\xb0", "\xdb\xb0\r\n"},
      {"at most 126 characters", "", std::string(130, 'x') + "\r", full, full + "\r\n"},
      {"room again after a backspace", "", full + "y\bz\r", std::string(125, 'x') + "z",
       full + "\b \bz\r\n"},
      {"ctrl-f stops at 126", std::string(200, 'p'), "ab\x06\r", "ab" + std::string(124, 'p'),
       "ab" + std::string(124, 'p') + "\r\n"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake.screen.written.clear();
    state.previous = c.previous;
    auto line = Read(c.keys);
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line->str(), c.line);
    EXPECT_EQ(fake.screen.written, c.echo);
    EXPECT_EQ(state.previous.str(), c.line);
    // Nothing may be left over: a scan code not taken, or a read that stopped before Enter, would
    // show here.
    EXPECT_FALSE(fake.keyboard.KeyWaiting());
  }
}

// A shorter line for a field: a character beyond it is refused, with a bell
// where asked, and an erase still takes back the last one shown.
TEST_F(ConsoleLineInput, ShorterLimit) {
  state.maxLength = 5;
  // With room for 5, f and g are dropped without echo; the backspace then takes back e, the last
  // character shown, and z fills its place.
  auto quiet = Read("abcdefg\bz\r");
  ASSERT_TRUE(quiet.ok());
  EXPECT_EQ(quiet->str(), "abcdz");
  EXPECT_EQ(fake.screen.written, "abcde\b \bz\r\n");

  fake.screen.written.clear();
  state.bellWhenFull = true;
  // The two bells are for f and g. Ctrl-F adds no third: the previous line, "abcdz", is no longer
  // than the five characters typed, so there is nothing to bring back.
  auto rung = Read("abcdefg\x06\bz\r");
  ASSERT_TRUE(rung.ok());
  EXPECT_EQ(rung->str(), "abcdz");
  EXPECT_EQ(fake.screen.written, "abcde\x07\x07\b \bz\r\n");
}

TEST_F(ConsoleLineInput, EchoesInTheEchoColourAndPutsTheTextColourBack) {
  state.echoColour = "\x1b[0;36m";
  state.textColour = "\x1b[1;32m";
  // The echo colour is sent once, not per key, and the text colour comes before the CR LF.
  ASSERT_TRUE(Read("ab\b\r").ok());
  EXPECT_EQ(fake.screen.written, "\x1b[0;36mab\b \b\x1b[1;32m\r\n");

  // A line with no echo changes no colour.
  fake.screen.written.clear();
  // Ctrl-A and Ctrl-S find an empty line and 05 is ignored, so nothing is echoed and neither
  // colour is sent.
  ASSERT_TRUE(Read("\x01\x13\x05\r").ok());
  EXPECT_EQ(fake.screen.written, "\r\n");
}

TEST_F(ConsoleLineInput, EachLineBecomesThePreviousOne) {
  ASSERT_TRUE(Read("first\r").ok());
  // Ctrl-F brings back "first", the backspace leaves "firs", and X makes "firsX", which replaces
  // "first" as the previous line.
  auto second = Read("\x06\bX\r");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->str(), "firsX");
  // Six Ctrl-D for five characters: the last one finds nothing more and changes nothing.
  auto third = Read("\x04\x04\x04\x04\x04\x04\r");
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->str(), "firsX");
}

// Records, at every read, how many times the console had been written out.
class WatchingKeyboard final : public platform::Keyboard {
 public:
  WatchingKeyboard(platform::fake::FakeKeyboard& keys, platform::fake::FakeConsole& console)
      : keys_(keys), console_(console) {}
  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  platform::Result<uint8_t> ReadKey() override {
    // Noted before the key is taken, so the count covers only what was written out ahead of this
    // read.
    flushesAtRead.push_back(console_.flushes);
    return keys_.ReadKey();
  }
  std::vector<int> flushesAtRead;

 private:
  platform::fake::FakeKeyboard& keys_;
  platform::fake::FakeConsole& console_;
};

TEST_F(ConsoleLineInput, WritesOutTheConsoleBeforeEveryKey) {
  WatchingKeyboard keyboard(fake.keyboard, fake.screen);
  LocalConsole watched(fake.screen, keyboard, fake.clock);
  fake.keyboard.Type(std::string("ab\0K\r", 5));
  ASSERT_TRUE(ReadConsoleLine(watched, state).ok());
  // Five bytes make five reads: the left arrow counts twice, as its scan code is waited for like
  // any other key.
  ASSERT_EQ(keyboard.flushesAtRead.size(), 5u);
  for (std::size_t i = 1; i < keyboard.flushesAtRead.size(); ++i) {
    EXPECT_GT(keyboard.flushesAtRead[i], keyboard.flushesAtRead[i - 1]);
  }
  EXPECT_GT(keyboard.flushesAtRead[0], 0);
}

// A keyboard that read a burst of keys at once: every key after the first
// is held.
class BurstKeyboard final : public platform::Keyboard {
 public:
  explicit BurstKeyboard(platform::fake::FakeKeyboard& keys) : keys_(keys) {}
  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  // False until the first read, so that the first wait still writes out the console; after that,
  // true while keys are left.
  bool KeyHeld() override { return read_ && keys_.KeyWaiting(); }
  platform::Result<uint8_t> ReadKey() override {
    read_ = true;
    return keys_.ReadKey();
  }

 private:
  platform::fake::FakeKeyboard& keys_;
  bool read_ = false;
};

// A pasted line is written out once, before its first key, and its echo
// is the same bytes as when the keys come one by one.
TEST_F(ConsoleLineInput, APastedLineIsWrittenOutOnceWithTheSameEcho) {
  // 72 keys: y and 68 zeros make 69 characters, the backspace removes the last zero, "!" takes its
  // place and Enter ends the line.
  const std::string keys = "y" + std::string(68, '0') + "\b!\r";
  fake.keyboard.Type(keys);
  auto typed = ReadConsoleLine(console, state);
  ASSERT_TRUE(typed.ok());
  const std::string oneByOne = fake.screen.written;

  platform::fake::FakePlatform burst;
  BurstKeyboard keyboard(burst.keyboard);
  LocalConsole pasted(burst.screen, keyboard, burst.clock);
  ConsoleLineState fresh;
  burst.keyboard.Type(keys);
  auto line = ReadConsoleLine(pasted, fresh);
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(*line, *typed);
  EXPECT_EQ(burst.screen.written, oneByOne);
  // All 72 keys cost one write-out, the one before the first key, since the others were held when
  // they were asked for.
  EXPECT_EQ(burst.screen.flushes, 1);
}

TEST_F(ConsoleLineInput, KeyboardEndingsEndTheLine) {
  fake.keyboard.atEnd = platform::Status::Interrupted();
  auto interrupted = Read("abc");
  ASSERT_FALSE(interrupted.ok());
  EXPECT_EQ(interrupted.status().ending().reason, platform::EndReason::kInterrupted);
  // The line never reached Enter, so "abc" was not kept as the previous one.
  EXPECT_EQ(state.previous.str(), "");

  // A cursor key cut off after its first byte.
  fake.keyboard.atEnd.reset();
  // The 0 is read, but the wait for its scan code meets the end of input, which ends the read just
  // as a missing first byte would.
  auto ended = Read(std::string("a\0", 2));
  ASSERT_FALSE(ended.ok());
  EXPECT_EQ(ended.status().ending().reason, platform::EndReason::kEndOfInput);
}

}  // namespace
}  // namespace terminal
