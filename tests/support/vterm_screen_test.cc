// The screen checker itself, on sequences whose result is known.
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

#ifdef SCRIV_HAVE_VTERM
namespace testing_support {
namespace {

// Four glyphs from column 5 fill columns 5 to 8 and leave the cursor at 9. The 0 in the last
// colour sequence must drop bold before 45 sets background 5. Byte 19 hex checks that a code below
// 20 hex can come back as a glyph.
TEST(VtermScreen, ShowsGlyphsColoursAndCursor) {
  VtermScreen screen;
  screen.Feed("\x1b[40m\x1b[2J\x1b[3;5H\x1b[1;33mA\xdb\x1b[0;45m\xb0\x19");
  EXPECT_EQ(screen.Cell(3, 5).glyph, 'A');
  EXPECT_EQ(screen.Cell(3, 5).fg, 3);
  EXPECT_TRUE(screen.Cell(3, 5).bold);
  EXPECT_EQ(screen.Cell(3, 6).glyph, 0xdb);
  EXPECT_EQ(screen.Cell(3, 7).glyph, 0xb0);
  EXPECT_EQ(screen.Cell(3, 7).bg, 5);
  EXPECT_FALSE(screen.Cell(3, 7).bold);
  EXPECT_EQ(screen.Cell(3, 8).glyph, 0x19);
  EXPECT_EQ(screen.Text(3, 5, 2), "A\xdb");
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorCol(), 9);
  EXPECT_EQ(screen.Pen().bg, 5);
  EXPECT_EQ(screen.Cell(1, 1).glyph, ' ');
}

}  // namespace
}  // namespace testing_support
#endif
