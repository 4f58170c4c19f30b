// The configuration menu drawn in a VT emulator and on a DOS-style console
// model, compared cell by cell with the menu as the tool's design gives it
// (rows and columns written out here, not taken from the picture's own
// description).
#include "config_tool/menu_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "tests/support/ansi_picture_check.h"
#include "tests/support/expected_screen.h"
#include "tests/support/vterm_screen.h"

namespace config_tool {
namespace {

using testing_support::ExpectedScreen;
using testing_support::Pen;

constexpr Pen kBrightYellow{3, 0, true};
constexpr Pen kBrightMagenta{5, 0, true};
constexpr Pen kDarkMagenta{5, 0, false};
constexpr Pen kDarkGrey{0, 7, true};  // on the light-grey background
constexpr Pen kBrightGreen{2, 0, true};

ExpectedScreen MenuScreen() {
  ExpectedScreen s;
  // Ends of every row 1 to 24.
  for (int row = 1; row <= 24; ++row) {
    bool yellow = row % 2 == 1 || row == 24;
    Pen shades = yellow ? kBrightYellow : kBrightMagenta;
    Pen blocks = yellow ? kBrightMagenta : kBrightYellow;
    s.Put(row, 1, "\xB0\xB1\xB2", shades);
    s.Put(row, 4, "\xDB\xDB", blocks);
    s.Put(row, 76, "\xDB\xDB", blocks);
    s.Put(row, 78, "\xB2\xB1\xB0", shades);
  }
  // Row 2: a solid dark magenta band.
  for (int col = 6; col <= 75; ++col) s.Put(2, col, 0xDB, kDarkMagenta);
  // Brick rows.
  for (int row : {1, 6, 7, 14, 15, 22, 23, 24}) {
    bool magentaFirst = row == 1 || row == 6 || row == 14 || row == 22 || row == 24;
    for (int col = 6; col <= 75; ++col) {
      bool firstKind = ((col - 6) / 2) % 2 == 0;
      s.Put(row, col, 0xDB, firstKind == magentaFirst ? kDarkMagenta : kBrightYellow);
    }
  }
  s.Put(15, 35, "\x19 EXAMPLE \x19", Pen{3, 5, true});
  // Panels.
  for (auto [top, bottom] : {std::pair{3, 5}, std::pair{8, 13}, std::pair{16, 21}}) {
    for (int row = top; row <= bottom; ++row) {
      s.Blank(row, 6, 6, 7);
      s.Blank(row, 75, 75, 7);
      if (row == top || row == bottom) {
        for (int col = 7; col <= 74; ++col) s.Put(row, col, row == top ? 0xDC : 0xDF, kDarkGrey);
      } else {
        s.Put(row, 7, 0xDD, kDarkGrey);
        s.Put(row, 74, 0xDE, kDarkGrey);
      }
    }
  }
  // Texts.
  s.Put(4, 9, "1.", kBrightMagenta);
  s.Put(4, 11, "Path To DOOR.SYS   :", kBrightYellow);
  s.Put(9, 9, "2.", kBrightMagenta);
  s.Put(9, 11, "Color For User Name:", kBrightYellow);
  s.Put(10, 9, "3.", kBrightMagenta);
  s.Put(10, 11, "Color For Quote    :", kBrightYellow);
  s.Put(12, 11, "Enter Number to Change (Q Quits):", kBrightGreen);
  s.Put(12, 34, '(', kBrightYellow);
  s.Put(12, 42, ')', kBrightYellow);
  // Colour samples on row 9: 1 to 9 in columns 38, 40, ... 54; 10 to 15 in
  // columns 56, 59, ... 71.
  const Pen samples[15] = {{4, 0, false}, {2, 0, false}, {6, 0, false}, {1, 0, false},
                           {5, 0, false}, {3, 0, false}, {7, 0, false}, {0, 0, true},
                           {4, 0, true},  {2, 0, true},  {6, 0, true},  {1, 0, true},
                           {5, 0, true},  {3, 0, true},  {7, 0, true}};
  for (int number = 1; number <= 9; ++number) {
    s.Put(9, 38 + 2 * (number - 1), '0' + number, samples[number - 1]);
  }
  for (int number = 10; number <= 15; ++number) {
    int col = 56 + 3 * (number - 10);
    s.Put(9, col, '1', samples[number - 1]);
    s.Put(9, col + 1, '0' + number - 10, samples[number - 1]);
  }
  return s;
}

TEST(DrawMenuScreen, ShowsTheMenuOnBothKindsOfConsoleWithItsFieldsBlank) {
  platform::fake::FakePlatform fake;
  terminal::LocalConsole console{fake.screen, fake.keyboard, fake.clock};
  DrawMenuScreen(console);
  console.Flush();
  const std::string bytes = fake.screen.written;

  ExpectedScreen want = MenuScreen();
  testing_support::DosCheck dos = testing_support::CheckAnsiPicture(bytes, true);
  ASSERT_EQ(dos.error, "");
  EXPECT_EQ(dos.cursorRow, 25);
  // The fields the editor writes into are black: directory, the two colours,
  // the menu answer and the example entry.
  auto black = [&](int row, int from, int to) {
    for (int col = from; col <= to; ++col) {
      EXPECT_TRUE(dos.At(row, col).glyph == ' ' && dos.At(row, col).bg == 0) << row << "," << col;
    }
  };
  black(4, 31, 73);
  black(9, 31, 32);
  black(10, 31, 32);
  black(12, 45, 73);
  black(18, 9, 73);
  black(19, 9, 73);
  ASSERT_NO_FATAL_FAILURE(testing_support::ExpectDosShows(dos, want));
#ifdef SCRIV_HAVE_VTERM
  testing_support::VtermScreen vt;
  vt.Feed(bytes);
  ASSERT_NO_FATAL_FAILURE(testing_support::ExpectVtShows(vt, want));
  EXPECT_EQ(vt.CursorRow(), 25);
  EXPECT_EQ(vt.CursorCol(), dos.cursorCol);
  testing_support::ScreenCell pen = vt.Pen();
  EXPECT_TRUE(pen.fgDefault && pen.bgDefault && !pen.bold);
#endif
}

}  // namespace
}  // namespace config_tool
