#include "door/wall/wall_render.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/screens/ansi_screens.h"
#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/counting_reads.h"
#include "tests/support/remote_caller.h"
#include "tests/support/vterm_screen.h"

namespace wall {
namespace {

using platform::fake::FakePlatform;
using terminal::TerminalMode;
constexpr TerminalMode kRip = TerminalMode::kRip;
constexpr TerminalMode kAnsi = TerminalMode::kAnsi;
constexpr TerminalMode kPlain = TerminalMode::kPlain;

constexpr char kEsc[] = "\x1b";
constexpr char kCrLf[] = "\r\n";
// The RIP wall's graphics window: cut at the field's right edge, then the
// whole screen again.
const std::string kRipClip = "!|v0000GY9P\r\n";
const std::string kRipUnclip = "!|v0000HR9P\r\n";

void ExpectStartsWith(const std::string& actual, const std::string& head) {
  EXPECT_EQ(actual.substr(0, head.size()), head);
}

void ExpectEndsWith(const std::string& actual, const std::string& tail) {
  ASSERT_GE(actual.size(), tail.size());
  EXPECT_EQ(actual.substr(actual.size() - tail.size()), tail);
}

// The bytes of a literal, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// A remote session on port 1 with author colour 14 (yellow) and message
// colour 10 (light green), or a local one.
class WallRenderTest : public testing::Test, public testing_support::RemoteCaller {
 protected:
  // Local mode with the caller's channel still open, so that the test sees
  // anything that would leak to it.
  void Local() { UseLocalMode(true); }
  // What the caller received, everything written out.
  std::string Caller() { return Received(); }
  void Fill() {
    for (std::size_t k = 0; k < kEntries; ++k) {
      store.entries[k] = {"Author " + std::to_string(k + 1), "Message " + std::to_string(k + 1)};
    }
  }
  platform::Status Draw(TerminalMode mode) {
    UseMode(mode);
    return row().drawWall(screen(), store, colours);
  }
  // Draws the wall in each mode and checks how its first entry reaches the
  // caller and the console: `rip` as the text of both RIP lines, `author`
  // and `message` as the ANSI and plain-text lines.
  void ExpectFirstEntryDrawn(const std::string& rip, const std::string& author,
                             const std::string& message) {
    for (TerminalMode mode : {kRip, kAnsi, kPlain}) {
      fake.channels.line.sent.clear();
      fake.screen.written.clear();
      ASSERT_TRUE(Draw(mode).ok());
      std::string expected;
      if (mode == kRip) {
        expected = kRipClip + "!|c0E!|@3W27" + rip + kCrLf + "!|c0A!|@3W2G" + rip + kCrLf;
      } else if (mode == kAnsi) {
        expected = "\x1b[2;9H\x1b[1;33m" + author + kCrLf + "\x1b[3;9H\x1b[1;32m" + message + kCrLf;
      } else {
        expected = author + kCrLf + message + kCrLf;
      }
      std::string caller = Caller();
      ExpectStartsWith(caller, expected);
      EXPECT_EQ(fake.screen.written, caller) << static_cast<int>(mode);
    }
  }

  WallColours colours{14, 10};
  WallStore store;
};

TEST_F(WallRenderTest, AnsiEntriesStandInRowsTwoToTwentyOneFromColumnNine) {
  Fill();
  store.entries[0] = {"Zero Cool", "Mess with the best"};
  store.entries[9] = {"Baud Rate", "9600"};
  ASSERT_TRUE(Draw(kAnsi).ok());

  std::string caller = Caller();
  ExpectStartsWith(caller,
                   "\x1b[2;9H\x1b[1;33mZero Cool\r\n"
                   "\x1b[3;9H\x1b[1;32mMess with the best\r\n");
  ExpectEndsWith(caller,
                 "\x1b[20;9H\x1b[1;33mBaud Rate\r\n"
                 "\x1b[21;9H\x1b[1;32m9600\r\n");

  std::string expected;
  for (int k = 1; k <= 10; ++k) {
    const WallEntry& entry = store.entries[static_cast<std::size_t>(k - 1)];
    expected += std::string(kEsc) + "[" + std::to_string(2 * k) + ";9H" + kEsc + "[1;33m" +
                entry.author.str() + kCrLf;
    expected += std::string(kEsc) + "[" + std::to_string(2 * k + 1) + ";9H" + kEsc + "[1;32m" +
                entry.message.str() + kCrLf;
  }
  EXPECT_EQ(caller, expected);
  EXPECT_EQ(fake.screen.written, caller);
  EXPECT_TRUE(fake.channels.line.pauses.empty());
  EXPECT_TRUE(fake.clock.sleeps.empty());
}

TEST_F(WallRenderTest, EmptyEntriesAreDrawnLikeAnyOther) {
  // An empty wall: every position and colour command still goes out.
  ASSERT_TRUE(Draw(kAnsi).ok());
  std::string ansi = Caller();
  ExpectStartsWith(ansi, "\x1b[2;9H\x1b[1;33m\r\n\x1b[3;9H\x1b[1;32m\r\n");
  ExpectEndsWith(ansi, "\x1b[20;9H\x1b[1;33m\r\n\x1b[21;9H\x1b[1;32m\r\n");
  EXPECT_EQ(ansi.size(), 8u * 15u + 12u * 16u);

  fake.channels.line.sent.clear();
  ASSERT_TRUE(Draw(kPlain).ok());
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += kCrLf;
  EXPECT_EQ(Caller(), lines);

  fake.channels.line.sent.clear();
  ASSERT_TRUE(Draw(kRip).ok());
  std::string rip = Caller();
  ExpectStartsWith(rip, kRipClip + "!|c0E!|@3W27\r\n!|c0A!|@3W2G\r\n");
  ExpectEndsWith(rip, "!|c0E!|@3W6P\r\n!|c0A!|@3W6Y\r\n" + kRipUnclip);
  EXPECT_EQ(rip.size(), 20u * 14u + 2u * 13u);
}

TEST_F(WallRenderTest, PlainTextIsTwentyLinesWithoutPositionsOrColours) {
  Fill();
  store.entries[4] = {"", ""};
  store.entries[6] = {"Lone Author", ""};
  ASSERT_TRUE(Draw(kPlain).ok());
  std::string expected;
  for (std::size_t k = 0; k < kEntries; ++k) {
    expected += store.entries[k].author.str() + kCrLf + store.entries[k].message.str() + kCrLf;
  }
  EXPECT_NE(expected.find("Message 4\r\n\r\n\r\nAuthor 6\r\n"), std::string::npos);
  EXPECT_NE(expected.find("Lone Author\r\n\r\nAuthor 8\r\n"), std::string::npos);
  EXPECT_EQ(Caller(), expected);
  EXPECT_EQ(fake.screen.written, expected);
  EXPECT_TRUE(fake.channels.line.pauses.empty());
}

TEST_F(WallRenderTest, RipEntriesAtTheirPositionsWithPacing) {
  Fill();
  store.entries[0] = {"Zero Cool", "Hack the planet"};
  ASSERT_TRUE(Draw(kRip).ok());

  const char* authorAt[] = {"!|@3W27", "!|@3W2P", "!|@3W37", "!|@3W3P", "!|@3W47",
                            "!|@3W4P", "!|@3W57", "!|@3W5P", "!|@3W67", "!|@3W6P"};
  const char* messageAt[] = {"!|@3W2G", "!|@3W2Y", "!|@3W3G", "!|@3W3Y", "!|@3W4G",
                             "!|@3W4Y", "!|@3W5G", "!|@3W5Y", "!|@3W6G", "!|@3W6Y"};
  std::string expected = kRipClip;
  std::vector<std::pair<std::size_t, int>> pauses = {{0, 600}};
  for (std::size_t k = 0; k < kEntries; ++k) {
    expected += std::string("!|c0E") + authorAt[k] + store.entries[k].author.str() + kCrLf;
    expected += std::string("!|c0A") + messageAt[k] + store.entries[k].message.str() + kCrLf;
    pauses.emplace_back(expected.size(), 300);
  }
  expected += kRipUnclip;
  std::string caller = Caller();
  ExpectStartsWith(caller, kRipClip + "!|c0E!|@3W27Zero Cool\r\n");
  EXPECT_EQ(caller, expected);
  EXPECT_EQ(fake.screen.written, expected);
  EXPECT_EQ(fake.channels.line.pauses, pauses);
  // A remote pause waits on the line, where a hang-up is seen.
  EXPECT_TRUE(fake.clock.sleeps.empty());
}

TEST_F(WallRenderTest, LocalRipRunPausesOnTheClockAndSendsNothingToTheCaller) {
  Local();
  Fill();
  std::vector<std::pair<std::size_t, int>> sleeps;
  fake.clock.onSleep = [&](int ms) { sleeps.emplace_back(fake.screen.written.size(), ms); };
  ASSERT_TRUE(Draw(kRip).ok());

  ASSERT_EQ(sleeps.size(), 11u);
  EXPECT_EQ(sleeps[0], std::make_pair(std::size_t{0}, 600));
  const std::string& screen = fake.screen.written;
  // Each later pause comes right after its entry's message line.
  for (std::size_t i = 1; i < sleeps.size(); ++i) {
    EXPECT_EQ(sleeps[i].second, 300);
    std::string message = "Message " + std::to_string(i) + kCrLf;
    ASSERT_GE(sleeps[i].first, message.size());
    EXPECT_EQ(screen.substr(sleeps[i].first - message.size(), message.size()), message) << i;
  }
  EXPECT_EQ(sleeps.back().first + kRipUnclip.size(), screen.size());
  ExpectStartsWith(screen, kRipClip + "!|c0E!|@3W27Author 1\r\n");
  EXPECT_EQ(Caller(), "");
  EXPECT_TRUE(fake.channels.line.pauses.empty());
}

TEST_F(WallRenderTest, RipPauseEndsTheRunOnHangupOrSignal) {
  Fill();
  fake.channels.line.hungUp = true;
  platform::Status hungUp = Draw(kRip);
  ASSERT_FALSE(hungUp.ok());
  EXPECT_EQ(session::DoorExitCode(hungUp.ending()), 0);

  Local();
  int sleeps = 0;
  fake.clock.onSleep = [&](int) {
    if (++sleeps == 3) fake.clock.interruptWith = platform::Status::Interrupted();
  };
  fake.screen.written.clear();
  platform::Status interrupted = Draw(kRip);
  ASSERT_FALSE(interrupted.ok());
  EXPECT_EQ(session::DoorExitCode(interrupted.ending()), 255);
  // Entries 1 and 2 went out before the third pause; nothing after it.
  EXPECT_EQ(fake.screen.written.find("Author 3"), std::string::npos);
  EXPECT_NE(fake.screen.written.find("Message 2\r\n"), std::string::npos);
}

// How a stored message reaches the caller in each mode.
struct EscapeCase {
  const char* stored;
  const char* rip;
};

// In RIP mode the text is escaped, and no two dollar signs share a text
// parameter: the terminal would expand or act on "$NAME$" (a text variable).
TEST_F(WallRenderTest, RipTextIsDrawnAsItStandsOnlyInRip) {
  const EscapeCase cases[] = {
      {"a|b", "a\\|b"},
      {"\\", "\\\\"},
      {"Hi!", "Hi\\!"},
      {"!|1K|*", "\\!\\|1K\\|*"},
      {"C:\\DOS\\", "C:\\\\DOS\\\\"},
      {"plain <text> ^", "plain <text> ^"},
      {"cost $5", "cost $5"},
      {"gotcha $RESET$ and $USER$", "gotcha $|TRESET$|T and $|TUSER$"},
      {"$$", "$|T$"},
      {"$DATE$|$TIME$", "$|TDATE$|T\\|$|TTIME$"},
      {"", ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.stored);
    store.entries[0] = {c.stored, c.stored};
    ExpectFirstEntryDrawn(c.rip, c.stored, c.stored);
  }
}

TEST_F(WallRenderTest, LongRipTextIsCutAtTheLineLimitWithoutSplittingAnEscape) {
  // Colour (5) and position (7) leave 243 bytes for the text.
  struct Case {
    std::string stored;
    std::string sent;
  };
  const Case cases[] = {
      {std::string(255, 'a'), std::string(243, 'a')},
      {std::string(200, '|'),
       [] {
         std::string s;
         for (int i = 0; i < 121; ++i) s += "\\|";
         return s;
       }()},
      // The 243rd byte would be the backslash of an escape: the pair is
      // left out, so the line does not end in a continuation backslash.
      {std::string(242, 'a') + "!b", std::string(242, 'a')},
      {std::string(241, 'a') + "!b", std::string(241, 'a') + "\\!"},
      // A dollar sign that another follows takes three bytes with its "|T".
      {std::string(255, '$'),
       [] {
         std::string s;
         for (int i = 0; i < 81; ++i) s += "$|T";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    store.entries[0] = {c.stored, ""};
    fake.channels.line.sent.clear();
    ASSERT_TRUE(Draw(kRip).ok());
    std::string expected = "!|c0E!|@3W27" + c.sent + kCrLf;
    ExpectStartsWith(Caller(), kRipClip + expected);
    EXPECT_LE(expected.size(), 255u + 2u);
  }
}

TEST_F(WallRenderTest, ColourNumbersOutsideTheTablesGiveNoColourCommand) {
  Fill();
  const std::pair<int16_t, int16_t> outside[] = {{0, 16}, {-1, 32767}, {-32768, 100}};
  for (auto [author, message] : outside) {
    colours.author = author;
    colours.message = message;
    fake.channels.line.sent.clear();
    SCOPED_TRACE(author);
    ASSERT_TRUE(Draw(kAnsi).ok());
    ExpectStartsWith(Caller(),
                     "\x1b[2;9HAuthor 1\r\n"
                     "\x1b[3;9HMessage 1\r\n"
                     "\x1b[4;9HAuthor 2\r\n");
    fake.channels.line.sent.clear();
    ASSERT_TRUE(Draw(kRip).ok());
    ExpectStartsWith(Caller(),
                     kRipClip + "!|@3W27Author 1\r\n!|@3W2GMessage 1\r\n!|@3W2PAuthor 2\r\n");
  }
  // The table's edges are ordinary colours.
  colours.author = 1;
  colours.message = 15;
  fake.channels.line.sent.clear();
  ASSERT_TRUE(Draw(kRip).ok());
  ExpectStartsWith(Caller(), kRipClip + "!|c01!|@3W27Author 1\r\n!|c0F!|@3W2GMessage 1\r\n");
}

#ifdef SCRIV_HAVE_VTERM
// Each of the 15 colours, for authors and for messages (each after each
// other colour), on the built-in frames, as a terminal whose own colours
// are black on white (xterm's) shows them: the colour's foreground and
// boldness as a DOS console shows it, on black.
TEST_F(WallRenderTest, AnsiEntriesShowTheirColoursOnBlackOnAWhiteTerminal) {
  // DOS colours 1-7 (blue, green, cyan, red, magenta, brown, light grey) as
  // ANSI colours; 8-15 the same, bright (8, dark grey: bright black).
  constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  Fill();
  for (void (*frame)(terminal::CallerScreen&) :
       {screens::DrawAnsiWallFrame, screens::DrawAnsiWallFrameNorm}) {
    for (int16_t author = 1; author <= 15; ++author) {
      colours.author = author;
      colours.message = static_cast<int16_t>(16 - author);
      SCOPED_TRACE(testing::Message() << "author " << author << ", message " << colours.message);
      fake.screen.written.clear();
      frame(screen());
      ASSERT_TRUE(Draw(kAnsi).ok());
      testing_support::VtermScreen vt(testing_support::kBlackOnWhite);
      vt.Feed(fake.screen.written);
      for (int row = 2; row <= 21; ++row) {
        const int colour = row % 2 == 0 ? colours.author : colours.message;
        for (int col = 9; col <= 14; ++col) {
          SCOPED_TRACE(testing::Message() << "row " << row << ", column " << col);
          testing_support::ScreenCell cell = vt.Cell(row, col);
          ASSERT_NE(cell.glyph, ' ');
          EXPECT_FALSE(cell.bgDefault);
          EXPECT_EQ(cell.bg, 0);
          EXPECT_FALSE(cell.fgDefault);
          EXPECT_EQ(cell.fg, kAnsiOfDos[colour % 8]);
          EXPECT_EQ(cell.bold, colour >= 8);
        }
      }
    }
  }
}
#endif

// A text terminal draws an entry where it stands: the ANSI frame holds 65
// characters from column 9, and no backspace in a message moves the cursor
// in front of the entry's first column. A name's backspace is a blank, so
// that no name draws itself over as another. The stored entry is not
// changed.
TEST_F(WallRenderTest, TextEntriesStayInTheirPlace) {
  struct Case {
    const char* name;
    std::string stored;
    std::string ansi;
    std::string plain;
    std::string ansiAuthor;
    std::string plainAuthor;
  } cases[] = {
      {"65 characters fill the box", std::string(65, 'w'), std::string(65, 'w'),
       std::string(65, 'w'), std::string(65, 'w'), std::string(65, 'w')},
      {"more are cut in ANSI only", std::string(70, 'w') + "!", std::string(65, 'w'),
       std::string(70, 'w') + "!", std::string(65, 'w'), std::string(70, 'w') + "!"},
      {"a 255-byte line", std::string(255, 'x'), std::string(65, 'x'), std::string(255, 'x'),
       std::string(65, 'x'), std::string(255, 'x')},
      {"backspaces at the start are left out", "\b\bab", "ab", "ab", "  ab", "  ab"},
      {"a backspace inside the entry stays", "ab\bc", "ab\bc", "ab\bc", "ab c", "ab c"},
      {"backspaces beyond the entry's start are left out", "ab\b\b\b\bc", "ab\b\bc", "ab\b\bc",
       "ab    c", "ab    c"},
      {"a backspace makes room at the box's edge", std::string(65, 'w') + "\bz",
       std::string(65, 'w') + "\bz", std::string(65, 'w') + "\bz", std::string(65, 'w'),
       std::string(65, 'w') + " z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.entries[0] = {c.stored, c.stored};
    fake.channels.line.sent.clear();
    ASSERT_TRUE(Draw(kAnsi).ok());
    ExpectStartsWith(Caller(), "\x1b[2;9H\x1b[1;33m" + c.ansiAuthor + kCrLf +
                                   "\x1b[3;9H\x1b[1;32m" + c.ansi + kCrLf + "\x1b[4;9H");
    fake.channels.line.sent.clear();
    ASSERT_TRUE(Draw(kPlain).ok());
    ExpectStartsWith(Caller(), c.plainAuthor + kCrLf + c.plain + kCrLf + kCrLf);
    EXPECT_EQ(store.entries[0].message.str(), c.stored);
  }
}

// Names come from drop files and messages from callers (or from a wall
// file that anybody may have written): none of their control bytes acts
// on a caller's terminal. Each is drawn as a blank, in every mode, but for
// a message's backspace on a text terminal (above). Bytes 80 to FF hex are
// code page 437 glyphs and go as stored.
TEST_F(WallRenderTest, ControlBytesReachTheCallerAsBlanks) {
  struct Case {
    const char* name;
    std::string stored;
    std::string text;     // ANSI and plain, author and message
    std::string message;  // ANSI and plain, where a message differs
    std::string rip;      // RIP, author and message
  } cases[] = {
      {"a window title", "Bob\x1b]0;pwned\x07", "Bob ]0;pwned ", "", "Bob ]0;pwned "},
      {"colour and clear screen", "\x1b[2J\x1b[5;31mHi", " [2J [5;31mHi", "", " [2J [5;31mHi"},
      {"a bell alone", "ding\x07", "ding ", "", "ding "},
      {"NUL, TAB, LF, CR, Ctrl-Z and DEL", Bytes("a\0b\tc\nd\re\x1a\x7f"), "a b c d e  ", "",
       "a b c d e  "},
      {"1F and 20 are the edges", "\x1f\x20~", "  ~", "", "  ~"},
      {"a backspace moves back in a message only", "ab\bc", "ab c", "ab\bc", "ab c"},
      {"code page 437, the C1 range included", "\x80\x9b\xb0\xfe\xff", "\x80\x9b\xb0\xfe\xff", "",
       "\x80\x9b\xb0\xfe\xff"},
      {"RIP escapes after the blanks", "a|\x1b!\r", "a| ! ", "", "a\\| \\! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.entries[0] = {c.stored, c.stored};
    ExpectFirstEntryDrawn(c.rip, c.text, c.message.empty() ? c.text : c.message);
    EXPECT_EQ(store.entries[0].author.str(), c.stored);
  }
}

TEST_F(WallRenderTest, PrepareRipTextSendsTheFontStyle) {
  PrepareRipText(screen());
  EXPECT_EQ(Caller(), "!|Y02000400\r\n");
  EXPECT_EQ(fake.screen.written, "!|Y02000400\r\n");

  fake.channels.line.sent.clear();
  fake.screen.written.clear();
  Local();
  PrepareRipText(screen());
  EXPECT_EQ(Caller(), "");
  EXPECT_EQ(fake.screen.written, "!|Y02000400\r\n");
}

struct DisplayFileCase {
  const char* what;
  std::string contents;
  std::string sent;
};

std::vector<DisplayFileCase> DisplayFileCases() {
  std::string lfLines, crLfLines;
  for (int i = 0; i < 30; ++i) {
    lfLines += "0123456789\n";
    crLfLines += "0123456789\r\n";
  }
  std::string longLine(300, 'x');
  return {
      {"CR LF lines", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"CR alone ends a line", "one\rtwo\r", "one\r\ntwo\r\n"},
      {"LF alone ends a line", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"LF-ended file of 330 bytes is sent whole, line by line", lfLines, crLfLines},
      {"mixed line ends", "one\ntwo\r\nthree\rfour", "one\r\ntwo\r\nthree\r\nfour\r\n"},
      {"LF before CR LF makes an empty line", "a\n\r\nb", "a\r\n\r\nb\r\n"},
      {"300-byte LF-ended line is cut, the next line whole", longLine + "\nnext\n",
       longLine.substr(0, 255) + "\r\nnext\r\n"},
      {"last line without a line end", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"Ctrl-Z ends the file", "one\r\n\x1atrailing record\r\n", "one\r\n"},
      {"Ctrl-Z inside a line", "one\x1amore\r\n", "one\r\n"},
      {"300-byte line is cut, the next line whole", longLine + "\r\nnext\r\n",
       longLine.substr(0, 255) + "\r\nnext\r\n"},
      {"empty file", "", ""},
      {"Ctrl-Z first", "\x1a\r\nmore", ""},
      {"empty lines", "\r\n\r\n", "\r\n\r\n"},
      {"only one LF goes with the CR, the next is a line end", "a\r\n\nb\r\n", "a\r\n\r\nb\r\n"},
      {"CR CR", "a\r\rb", "a\r\n\r\nb\r\n"},
      {"codes and other bytes pass unchanged",
       Bytes("\x1b[2J\x1b[1;33mHi|\\!\r\n!|c0E\xfe\x01\x00z"),
       Bytes("\x1b[2J\x1b[1;33mHi|\\!\r\n!|c0E\xfe\x01\x00z\r\n")},
  };
}

TEST_F(WallRenderTest, DisplayFileFollowsTheTextReadingRule) {
  for (const DisplayFileCase& c : DisplayFileCases()) {
    SCOPED_TRACE(c.what);
    fake.files.Put("Scrivlet.asc", c.contents);
    fake.channels.line.sent.clear();
    fake.screen.written.clear();
    ASSERT_TRUE(SendDisplayFile(fake.files, screen(), "Scrivlet.asc").ok());
    EXPECT_EQ(Caller(), c.sent);
    EXPECT_EQ(fake.screen.written, c.sent);
  }
  EXPECT_TRUE(fake.channels.line.pauses.empty());
  EXPECT_TRUE(fake.clock.sleeps.empty());
}

TEST_F(WallRenderTest, DisplayFileNameIsMatchedWithoutRegardToCase) {
  fake.files.Put("scrivlet.ans", "\x1b[2JHello\r\n");
  Local();
  ASSERT_TRUE(SendDisplayFile(fake.files, screen(), "SCRIVLET.ANS").ok());
  EXPECT_EQ(fake.screen.written, "\x1b[2JHello\r\n");
  EXPECT_EQ(Caller(), "");
}

TEST_F(WallRenderTest, MissingDisplayFileIsRunTimeError2) {
  platform::Status status = SendDisplayFile(fake.files, screen(), "Scrivlet.asc");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(session::DoorExitCode(status.ending()), 2);
  EXPECT_EQ(status.ending().report, "Run-time error 2: file not found: Scrivlet.asc");
  EXPECT_EQ(Caller(), "");
  EXPECT_EQ(fake.screen.written, "");
}

TEST_F(WallRenderTest, DisplayFileThatCannotBeOpenedEndsWithItsNumber) {
  fake.files.Put("ENTER.RIP", "!|#\r\n");
  platform::fake::FaultyFiles faulty(fake.files);
  faulty.FailOpen("ENTER", platform::ErrorNumber::kAccessDenied);
  platform::Status status = SendDisplayFile(faulty, screen(), "ENTER.RIP");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(session::DoorExitCode(status.ending()), 5);
  EXPECT_EQ(status.ending().report.rfind("Run-time error 5: ", 0), 0u);
  EXPECT_EQ(Caller(), "");
}

// A file whose first read gives `start` and whose next read fails.
class FailingReadFiles final : public platform::Files {
 public:
  explicit FailingReadFiles(std::string start) : start_(std::move(start)) {}
  std::optional<std::string> Find(const std::string& path) override { return path; }
  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string& path) override {
    return std::unique_ptr<platform::ReadableFile>(new Readable(start_, path));
  }
  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenOwnForReading(
      const std::string& path) override {
    return OpenForReading(path);
  }
  platform::Result<std::unique_ptr<platform::WritableFile>> Create(const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Result<std::unique_ptr<platform::WritableFile>> OpenForAppending(
      const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Result<std::unique_ptr<platform::ReplacementFile>> Replace(
      const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Status RemoveLeftovers(const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Status Remove(const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenIfThere(
      const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Result<std::unique_ptr<platform::WritableFile>> CreateNew(const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Result<std::unique_ptr<platform::FileLock>> LockFolderOf(const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }
  platform::Status CheckWritable(const std::string&) override {
    return platform::Status::Failure(platform::ErrorNumber::kAccessDenied, "");
  }

 private:
  class Readable final : public platform::ReadableFile {
   public:
    Readable(std::string data, std::string name) : data_(std::move(data)), name_(name) {}
    platform::Result<std::size_t> Read(char* buffer, std::size_t n) override {
      if (done_) return platform::Status::Failure(platform::ErrorNumber::kReadFault, name_);
      done_ = true;
      std::size_t count = std::min(n, data_.size());
      std::copy_n(data_.data(), count, buffer);
      return count;
    }
    platform::Status Seek(uint64_t) override { return platform::Status::Ok(); }
    platform::Result<uint64_t> Size() override { return uint64_t{data_.size()}; }
    platform::Status Sync() override { return platform::Status::Ok(); }
    const std::string& name() const override { return name_; }

   private:
    std::string data_;
    std::string name_;
    bool done_ = false;
  };
  std::string start_;
};

TEST_F(WallRenderTest, ReadFailureEndsWithItsNumberAndKeepsWhatWasSent) {
  FailingReadFiles files("one\r\ntwo\r\nthr");
  platform::Status status = SendDisplayFile(files, screen(), "Scrivlet.RIP");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(session::DoorExitCode(status.ending()), 100);
  EXPECT_EQ(status.ending().report, "Run-time error 100: disk read error: Scrivlet.RIP");
  // The line the failure cut short is not sent.
  EXPECT_EQ(Caller(), "one\r\ntwo\r\n");
  EXPECT_EQ(fake.screen.written, "one\r\ntwo\r\n");
}

// A caller who stops reading during a large file: once the line is gone,
// nothing more of the file is read or sent, and the run ends as on a
// hang-up; a live line gets the whole file.
TEST_F(WallRenderTest, DisplayFileStopsWhenTheLineIsGone) {
  const std::string row = std::string(70, 'x') + "\r\n";
  std::string big;
  while (big.size() < 4 * 1024 * 1024) big += row;
  fake.files.Put("SCRIVLET.ANS", big);
  struct Case {
    const char* name;
    std::optional<std::size_t> takesAtMost;
  } cases[] = {
      {"the caller stops reading after 64 KB", 64 * 1024},
      {"the caller reads it all", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line = {};
    fake.channels.line.takesAtMost = c.takesAtMost;
    fake.screen.written.clear();
    testing_support::CountingReads files(fake.files);
    platform::Status status = SendDisplayFile(files, screen(), "SCRIVLET.ANS");
    if (!c.takesAtMost) {
      EXPECT_TRUE(status.ok());
      EXPECT_EQ(files.bytesRead, big.size());
      EXPECT_EQ(Caller(), big);
      continue;
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(session::DoorExitCode(status.ending()), 0) << "as on a hang-up";
    EXPECT_EQ(status.ending().report, "");
    // What the line took and the one line that found it gone; the reader
    // reads ahead one buffer at most.
    EXPECT_EQ(Caller().size(), *c.takesAtMost);
    EXPECT_LE(fake.screen.written.size(), *c.takesAtMost + row.size());
    EXPECT_LT(files.bytesRead, *c.takesAtMost + 16 * 1024) << files.reads << " reads";
  }
}

}  // namespace
}  // namespace wall
