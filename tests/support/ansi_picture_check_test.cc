// The picture checker on bytes that keep or break its rules.
#include "tests/support/ansi_picture_check.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {
namespace {

// Must match the checker's own opening and endings byte for byte, or the cases below would fail
// for the wrong reason.
const std::string kStart = "\x1b[?7h\x1b[40m\x1b[2J";
const std::string kEnd = "\x1b[0m";

// A and B fill 3,79 and 3,80, so C lands at 4,1. The cursor is then in column 2, and two to the
// right puts D in column 4. The last placement is needed for the final cursor check.
TEST(CheckAnsiPicture, AcceptsPermittedBytesAndDrawsAsADosConsole) {
  DosCheck check =
      CheckAnsiPicture(kStart + "\x1b[3;79H\x1b[1;33mAB\x1b[35mC\x1b[2CD\x1b[9;1H" + kEnd);
  ASSERT_EQ(check.error, "");
  EXPECT_EQ(check.At(3, 79).glyph, 'A');
  EXPECT_EQ(check.At(3, 80).glyph, 'B');
  EXPECT_EQ(check.At(3, 80).fg, 3);
  EXPECT_EQ(check.At(3, 80).bold, 1);
  EXPECT_EQ(check.At(4, 1).glyph, 'C');  // wrapped at once
  EXPECT_EQ(check.At(4, 1).fg, 5);
  EXPECT_EQ(check.At(4, 4).glyph, 'D');
  EXPECT_EQ(check.At(4, 4).bg, 0);
  EXPECT_EQ(check.At(5, 5).glyph, ' ');
  EXPECT_EQ(check.cursorRow, 9);
  EXPECT_EQ(check.cursorCol, 1);
}

TEST(CheckAnsiPicture, RejectsWhatADosConsoleAndAVtTerminalShowDifferently) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Apart from the cases about the opening, the ending and column 80, the pictures end with a
  // placement, so that nothing but the named rule is at stake.
  const Case cases[] = {
      {"no fixed start", "\x1b[1;1HA" + kEnd},
      {"no reset at the end", kStart + "\x1b[1;1HA"},
      {"glyph before placement", kStart + "A\x1b[5;1H" + kEnd},
      {"jump across column 80", kStart + "\x1b[2;75H\x1b[6CA\x1b[5;1H" + kEnd},
      {"jump after column 80", kStart + "\x1b[2;80HA\x1b[2CB\x1b[5;1H" + kEnd},
      {"ends after column 80", kStart + "\x1b[2;80HA" + kEnd},
      {"scrolls", kStart + "\x1b[25;80HA\x1b[5;1H" + kEnd},
      {"bold off", kStart + "\x1b[1;1H\x1b[22mA\x1b[5;1H" + kEnd},
      {"bright colour", kStart + "\x1b[1;1H\x1b[93mA\x1b[5;1H" + kEnd},
      {"empty parameter", kStart + "\x1b[1;1H\x1b[;33mA\x1b[5;1H" + kEnd},
      {"placement without column", kStart + "\x1b[3HA\x1b[5;1H" + kEnd},
      {"cursor left not permitted", kStart + "\x1b[1;5HA\x1b[DB\x1b[5;1H" + kEnd},
      {"line feed", kStart + "\x1b[1;5HA\r\nB\x1b[5;1H" + kEnd},
      {"erase line", kStart + "\x1b[1;5H\x1b[K\x1b[5;1H" + kEnd},
  };
  for (const Case& c : cases) {
    EXPECT_NE(CheckAnsiPicture(c.bytes).error, "") << c.what;
  }
  // The same bytes as the "cursor left not permitted" case, now accepted because of the flag.
  EXPECT_EQ(CheckAnsiPicture(kStart + "\x1b[1;5HA\x1b[DB\x1b[5;1H" + kEnd, true).error, "");
}

// A is drawn at 1,1, the restore goes back there, and B overwrites it with an unknown foreground.
// C follows at 1,2 after the reset.
TEST(CheckAnsiPicture, ColoursAfterRestoreOrResetAreNotKnown) {
  // After ESC[u a VT terminal has the saved colours back, a DOS console not.
  DosCheck restored = CheckAnsiPicture(kStart + "\x1b[1;1H\x1b[1;33m\x1b[s\x1b[35mA\x1b[uB" +
                                       "\x1b[0mC\x1b[5;1H" + kEnd);
  ASSERT_EQ(restored.error, "");
  EXPECT_EQ(restored.At(1, 1).fg, -1);
  EXPECT_EQ(restored.At(1, 2).bg, -1);  // after the reset: the default background
}

}  // namespace
}  // namespace testing_support
