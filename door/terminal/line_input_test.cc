#include "door/terminal/line_input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "door/screens/rip_scenes.h"
#include "shared/wall_store/wall_store.h"
#include "tests/support/remote_caller.h"

namespace terminal {
namespace {

using Reader = platform::Result<LineString> (*)(CallerScreen&);

struct LineRun {
  bool ended = false;  // the run ended (hang-up) instead of giving a line
  std::string line;
  std::string caller;   // every byte the caller received
  std::string console;  // every byte the local console received
};

// Reads one line with `keys` typed by the caller (remote) or at the local
// keyboard (local).
LineRun ReadWith(Reader read, bool localMode, const std::string& keys) {
  testing_support::RemoteCaller session;
  session.UseLocalMode(localMode);
  if (localMode) {
    session.fake.keyboard.Type(keys);
  } else {
    session.CallerTypes(keys);
  }
  auto line = read(session.screen());
  LineRun run;
  run.ended = !line.ok();
  if (line.ok()) run.line = line->str();
  run.caller = session.Received();
  run.console = session.fake.screen.written;
  return run;
}

std::string Rip(const std::string& command) { return command + "\r\n"; }

// The RIP line in the built-in input scene's field, 60 keys in a local
// session.
platform::Result<LineString> ReadRipLine(CallerScreen& screen) {
  return ReadLineRip(screen, screens::kRipInputField, 60);
}

// The ANSI line in a field of 60 keys, and one wider than any line.
platform::Result<LineString> ReadAnsi60(CallerScreen& screen) { return ReadLineAnsi(screen, 60); }
platform::Result<LineString> ReadAnsiWide(CallerScreen& screen) {
  return ReadLineAnsi(screen, 1000);
}

const std::string kErase = "\x1b[1D \x1b[1D";
const std::string kLeft = "\x1b[D";

struct Case {
  const char* name;
  bool localMode;
  std::string keys;
  std::string line;
  std::string caller;   // remote: the console receives the same
  std::string console;  // local only
};

void Check(Reader read, const Case& c) {
  SCOPED_TRACE(c.name);
  LineRun run = ReadWith(read, c.localMode, c.keys);
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(run.line, c.line);
  if (c.localMode) {
    EXPECT_EQ(run.caller, "");
    EXPECT_EQ(run.console, c.console);
  } else {
    EXPECT_EQ(run.caller, c.caller);
    EXPECT_EQ(run.console, c.caller);
  }
}

TEST(ReadLineAnsi, EchoAndEditing) {
  const Case cases[] = {
      {"enter ends with the CR echoed, then CR LF", false, "hi\r", "hi\r", "hi\r\r\n", ""},
      {"backspace removes the last key", false, "ab\bc\r", "ac\r", "ab" + kErase + "c\r\r\n", ""},
      {"DEL and Left erase like backspace", false, "abc\x7f" + kLeft + "d\r", "ad\r",
       "abc" + kErase + kErase + "d\r\r\n", ""},
      {"erasing on an empty line sends nothing", false, "\b\x7f" + kLeft + "x\r", "x\r", "x\r\r\n",
       ""},
      {"other cursor and function keys are ignored", false, "a\x1b[A\x1b[C\x1bOP\x1b[3~\x1b[5~b\r",
       "ab\r", "ab\r\r\n", ""},
      {"a sequence that names no key is ignored", false, "a\x1b[12;40Rb\r", "ab\r", "ab\r\r\n", ""},
      {"ESC after text: empty, nothing more", false, "ab\x1bzz", "", "ab", ""},
      {"ESC before another key still cancels", false, "ab\x1bx\r", "", "ab", ""},
      {"ESC first", false, "\x1b", "", "", ""},
      {"control bytes are kept and echoed", false, std::string("a\0\x07\r", 4),
       std::string("a\0\x07\r", 4), std::string("a\0\x07\r\r\n", 6), ""},
      {"caller's hash never arrives", false, "a#b\r", "ab\r", "ab\r\r\n", ""},
      {"local session: echo and line end on the console only", true, "ok\r", "ok\r", "",
       "ok\r\r\n"},
  };
  for (const Case& c : cases) Check(ReadAnsi60, c);
}

// A full field refuses each further printable key with a bell and no echo,
// so the echo stops at the field's last key and an erase takes back exactly
// the last key shown.
TEST(ReadLineAnsi, StopsAtTheFieldsEnd) {
  const std::string sixty = std::string(30, 'a') + std::string(30, 'b');
  const std::string eighty = sixty + std::string(20, 'c');
  const std::string bells(20, '\x07');
  const Case cases[] = {
      {"80 keys: 60 kept and echoed, 20 bells", false, eighty + "\r", sixty + "\r",
       sixty + bells + "\r\r\n", ""},
      {"Enter at the limit", false, sixty + "\r", sixty + "\r", sixty + "\r\r\n", ""},
      {"Backspace after the limit takes back the 60th key", false, eighty + "\bz\r",
       sixty.substr(0, 59) + "z\r", sixty + bells + kErase + "z\r\r\n", ""},
      {"ten Backspaces after the limit, ten keys again", false,
       eighty + std::string(10, '\b') + std::string(12, 'd') + "\r",
       sixty.substr(0, 50) + std::string(10, 'd') + "\r",
       sixty + bells +
           [] {
             std::string erases;
             for (int i = 0; i < 10; ++i) erases += kErase;
             return erases;
           }() +
           std::string(10, 'd') + "\x07\x07\r\r\n",
       ""},
      {"ESC at the limit", false, eighty + "\x1b", "", sixty + bells, ""},
      {"control bytes at the limit: no bell, no echo", false, sixty + "\x01\t\r", sixty + "\r",
       sixty + "\r\r\n", ""},
      {"code page 437 bytes count as keys", false, std::string(65, '\x82') + "\r",
       std::string(60, '\x82') + "\r", std::string(60, '\x82') + "\x07\x07\x07\x07\x07\r\r\n", ""},
      {"local session: the bells on the console", true, eighty + "\r", sixty + "\r", "",
       sixty + bells + "\r\r\n"},
  };
  for (const Case& c : cases) Check(ReadAnsi60, c);
}

// A terminal that sends UTF-8 into a session that was not told so sends
// a letter as two or three bytes and shows it in one cell: it is one key
// for the field and for an erase. Bytes that form no UTF-8 character stay
// one key each.
TEST(ReadLineAnsi, UntoldUtf8LetterIsOneKey) {
  const std::string e = "\xc3\xa9";  // e acute
  std::string sixtyLetters;
  for (int i = 0; i < 60; ++i) sixtyLetters += e;
  const Case cases[] = {
      {"Backspace takes back both bytes", false, "caf" + e + "\be\r", "cafe\r",
       "caf" + e + kErase + "e\r\r\n", ""},
      {"a three-byte character too", false, "a\xe2\x82\xac\bb\r", "ab\r",
       "a\xe2\x82\xac" + kErase + "b\r\r\n", ""},
      {"60 letters fill the field", false, sixtyLetters + "x\r", sixtyLetters + "\r",
       sixtyLetters + "\x07\r\r\n", ""},
      {"the letter's last byte completes the 60th key", false, std::string(59, 'a') + e + "\r",
       std::string(59, 'a') + e + "\r", std::string(59, 'a') + e + "\r\r\n", ""},
      {"box drawing C4 CD is two keys", false, "\xc4\xcd\b\r", "\xc4\r",
       "\xc4\xcd" + kErase + "\r\r\n", ""},
      {"a lead byte followed by no continuation is a key of its own", false,
       "\xc3"
       "a\b\b\r",
       "\r",
       "\xc3"
       "a" +
           kErase + kErase + "\r\r\n",
       ""},
      {"code page 437 letters stay one byte a key", false, "\x82\x82\b\r", "\x82\r",
       "\x82\x82" + kErase + "\r\r\n", ""},
  };
  for (const Case& c : cases) Check(ReadAnsi60, c);

  // However wide the field, the bytes leave room for the CR of Enter.
  std::string many;
  for (int i = 0; i < 200; ++i) many += e;
  LineRun full = ReadWith(ReadAnsiWide, false, many + "\r");
  EXPECT_EQ(full.line, many.substr(0, 254) + "\r");
}

TEST(ReadLineAnsi, NeverHoldsMoreThan255Bytes) {
  std::string keys(300, 'k');
  LineRun full = ReadWith(ReadAnsiWide, false, keys + "\r");
  EXPECT_EQ(full.line, std::string(254, 'k') + "\r");
  EXPECT_EQ(full.caller, std::string(254, 'k') + std::string(46, '\x07') + "\r\r\n");

  // Once full, a backspace makes room again for one key.
  LineRun edited = ReadWith(ReadAnsiWide, false, keys + "\bxy\r");
  EXPECT_EQ(edited.line, std::string(253, 'k') + "x\r");
  EXPECT_EQ(edited.caller, std::string(254, 'k') + std::string(46, '\x07') + kErase + "x\a\r\r\n");

  LineRun cancelled = ReadWith(ReadAnsiWide, false, keys + "\x1b");
  EXPECT_EQ(cancelled.line, "");
}

TEST(ReadLineAnsi, HangUpWhileTypingEndsTheRun) {
  EXPECT_TRUE(ReadWith(ReadAnsi60, false, "abc").ended);
}

TEST(RipSlotCommand, BaseThirtySixPositions) {
  const std::pair<unsigned, const char*> cases[] = {
      {1, "!|@2C3W"},  {2, "!|@2K3W"},  {3, "!|@2S3W"},  {4, "!|@303W"},  {5, "!|@383W"},
      {10, "!|@4C3W"}, {31, "!|@903W"}, {57, "!|@ES3W"}, {58, "!|@F03W"},
  };
  for (auto [slot, command] : cases)
    EXPECT_EQ(RipSlotCommand(screens::kRipInputField, slot), command) << slot;
}

TEST(ReadLineRip, SlotsAndErase) {
  const std::string start = Rip("!|W00");
  const Case cases[] = {
      {"first key x", false, "x\r", "x\r", start + Rip("!|@2K3Wx") + Rip("!|@2S3W\r"), ""},
      {"a, b, backspace, c, enter: a black bar over b's cell", false, "ab\bc\r", "ac\r",
       start + Rip("!|@2K3Wa") + Rip("!|@2S3Wb") + Rip("!|S0100|B2S3W2Z4D") + Rip("!|@2S3Wc") +
           Rip("!|@303W\r"),
       ""},
      {"DEL and Left erase like backspace", false, "abc\x7f" + kLeft + "d\r", "ad\r",
       start + Rip("!|@2K3Wa") + Rip("!|@2S3Wb") + Rip("!|@303Wc") + Rip("!|S0100|B303W374D") +
           Rip("!|S0100|B2S3W2Z4D") + Rip("!|@2S3Wd") + Rip("!|@303W\r"),
       ""},
      {"erasing on an empty line sends nothing, next key in slot 2", false,
       "\b\x7f" + kLeft + "q\r", "q\r", start + Rip("!|@2K3Wq") + Rip("!|@2S3W\r"), ""},
      {"other keys without a character are ignored", false, "\x1b[A\x1bOBq\x1b[6~\r", "q\r",
       start + Rip("!|@2K3Wq") + Rip("!|@2S3W\r"), ""},
      {"enter first", false, "\r", "\r", start + Rip("!|@2K3W\r"), ""},
      {"ESC after text: nothing more", false, "a\x1b", "", start + Rip("!|@2K3Wa"), ""},
      {"the echo is escaped as RIPscrip text; the line is as typed", false, "|\\!$\r", "|\\!$\r",
       start + Rip("!|@2K3W\\|") + Rip("!|@2S3W\\\\") + Rip("!|@303W\\!") + Rip("!|@383W$") +
           Rip("!|@3G3W\r"),
       ""},
      {"local session: console line input, no RIP", true, "ab\bc\r", "ac", "", "ab\b \bc\r\n"},
      {"local session: ESC clears the line, Enter ends it", true,
       "ab\x1b"
       "cd\r",
       "cd", "", "ab\b \b\b \bcd\r\n"},
      {"local session: 60 keys, a bell for each further one", true, std::string(62, 'q') + "\bw\r",
       std::string(59, 'q') + "w", "", std::string(60, 'q') + "\x07\x07\b \bw\r\n"},
  };
  for (const Case& c : cases) Check(ReadRipLine, c);
}

TEST(ReadLineRip, EndsBySelfAfterSlot58) {
  std::string keys(60, 'z');
  LineRun run = ReadWith(ReadRipLine, false, keys);
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(run.line, std::string(57, 'z'));
  std::string expected = Rip("!|W00");
  for (unsigned slot = 2; slot <= 58; ++slot)
    expected += Rip(RipSlotCommand(screens::kRipInputField, slot) + "z");
  EXPECT_EQ(run.caller, expected);
}

TEST(ReadLinePlain, PlainEchoOnly) {
  const Case cases[] = {
      {"enter sends CR LF", false, "hi\r", "hi\r", "hi\r\n", ""},
      {"BS and DEL erase with BS blank BS", false,
       "abc\b\x7f"
       "d\r",
       "ad\r", "abc\b \b\b \bd\r\n", ""},
      {"backspace on an empty line sends nothing", false, "\bx\r", "x\r", "x\r\n", ""},
      {"other control bytes are ignored", false,
       "a\x07\x1a"
       "b\r",
       "ab\r", "ab\r\n", ""},
      {"ESC cancels and ends the line", false, "ab\x1b", "", "ab\r\n", ""},
      {"code page 437 letters are kept", false, "\x82t\xe9\r", "\x82t\xe9\r", "\x82t\xe9\r\n", ""},
      {"a UTF-8 letter is erased whole", false, "ab\xc3\xa9\b\r", "ab\r", "ab\xc3\xa9\b \b\r\n",
       ""},
  };
  for (const Case& c : cases) Check(ReadLinePlain, c);
  LineRun full = ReadWith(ReadLinePlain, false, std::string(300, 'k') + "\r");
  EXPECT_EQ(full.line, std::string(254, 'k') + "\r");
  EXPECT_EQ(full.caller.find('\x1b'), std::string::npos);
}

// A terminal that sends LF for Enter (a cooked pty makes LF of CR) or CR
// LF ends the line as with CR: the line holds CR, the echo is the Enter
// key's, and CR LF is one line end, so the next line is no empty one.
TEST(ModeReadLine, LineEndsOfEveryTerminal) {
  struct ModeCase {
    const char* name;
    TerminalMode mode;
    std::string firstEcho;   // of a line "ab" and Enter
    std::string secondEcho;  // of a line "c" and Enter, read next
  } modes[] = {
      {"RIP", TerminalMode::kRip,
       Rip("!|W00") + Rip("!|@2K3Wa") + Rip("!|@2S3Wb") + Rip("!|@303W\r"),
       Rip("!|W00") + Rip("!|@2K3Wc") + Rip("!|@2S3W\r")},
      {"ANSI", TerminalMode::kAnsi, "ab\r\r\n", "c\r\r\n"},
      {"plain", TerminalMode::kPlain, "ab\r\n", "c\r\n"},
  };
  const std::pair<const char*, std::string> ends[] = {
      {"CR", "ab\rc\r"},
      {"LF", "ab\nc\n"},
      {"CR LF", "ab\r\nc\r\n"},
      {"CR, its LF read later", "ab\r"},
  };
  for (const ModeCase& m : modes) {
    for (const auto& [end, keys] : ends) {
      SCOPED_TRACE(std::string(m.name) + ", " + end);
      testing_support::RemoteCaller session(m.mode);
      session.CallerTypes(keys);
      if (keys == "ab\r") session.fake.channels.line.laterBursts = {"\nc\r"};
      auto first = session.ReadLine();
      ASSERT_TRUE(first.ok());
      EXPECT_EQ(first->str(), "ab\r");
      EXPECT_EQ(session.Received(), m.firstEcho);
      session.fake.channels.line.sent.clear();
      auto second = session.ReadLine();
      ASSERT_TRUE(second.ok());
      EXPECT_EQ(second->str(), "c\r");
      EXPECT_EQ(session.Received(), m.secondEcho);
    }
  }
}

// The ANSI row reads no more keys than the wall keeps of a message; the
// plain and remote RIP lines keep theirs.
TEST(ModeReadLine, TakesWhatTheWallKeeps) {
  const std::string keys = std::string(80, 'm') + "\r";
  struct ModeCase {
    const char* name;
    TerminalMode mode;
    bool localMode;
    std::size_t kept;
  } cases[] = {
      {"ANSI", TerminalMode::kAnsi, false, wall::kMessageLimit},
      {"ANSI, local", TerminalMode::kAnsi, true, wall::kMessageLimit},
      {"RIP, local", TerminalMode::kRip, true, wall::kMessageLimit},
      {"RIP: its field", TerminalMode::kRip, false, 57},
      {"plain", TerminalMode::kPlain, false, 80},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RemoteCaller session(c.mode);
    session.UseLocalMode(c.localMode);
    if (c.localMode) {
      session.fake.keyboard.Type(keys);
    } else {
      session.CallerTypes(keys);
    }
    auto line = session.ReadLine();
    ASSERT_TRUE(line.ok());
    const std::string typed = line->str();
    EXPECT_EQ(static_cast<std::size_t>(std::count(typed.begin(), typed.end(), 'm')), c.kept);
  }
}

TEST(ModeReadLine, ReadsInTheRunsMode) {
  struct ModeCase {
    const char* name;
    TerminalMode mode;
    std::string caller;
  } cases[] = {
      {"RIP", TerminalMode::kRip, Rip("!|W00") + Rip("!|@2K3Wx") + Rip("!|@2S3W\r")},
      {"ANSI", TerminalMode::kAnsi, "x\r\r\n"},
      {"plain", TerminalMode::kPlain, "x\r\n"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RemoteCaller session(c.mode);
    session.CallerTypes("x\r");
    auto line = session.ReadLine();
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line->str(), "x\r");
    EXPECT_EQ(session.Received(), c.caller);
  }
}

}  // namespace
}  // namespace terminal
