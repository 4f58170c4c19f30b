/*
 * Fills the cells of an expected screen and compares them, row by row, with the DOS model's or the
 * VT emulator's screen. Put and Blank overwrite what a cell held, so the later call wins. A
 * foreground of -1, which Blank sets, makes both comparisons skip foreground and boldness but
 * never glyph or background.
 */
#include "tests/support/expected_screen.h"

#include <gtest/gtest.h>

namespace testing_support {

void ExpectedScreen::Put(int row, int fromCol, int toCol, int glyph, Pen pen) {
  for (int col = fromCol; col <= toCol; ++col) {
    cells_[Index(row, col)] = ExpectedCell{glyph, pen.fg, pen.bg, pen.bold};
  }
}

void ExpectedScreen::Put(int row, int col, std::string_view text, Pen pen) {
  for (char c : text) {
    if (c == ' ') {
      Blank(row, col, col, pen.bg);
    } else {
      // Without the cast, code page bytes above 127 would become negative where char is signed,
      // and match no glyph.
      Put(row, col, static_cast<unsigned char>(c), pen);
    }
    ++col;
  }
}

void ExpectedScreen::Blank(int row, int fromCol, int toCol, int bg) {
  for (int col = fromCol; col <= toCol; ++col) {
    cells_[Index(row, col)] = ExpectedCell{' ', -1, bg, false};
  }
}

void ExpectDosShows(const DosCheck& dos, const ExpectedScreen& want) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ExpectedCell& w = want.At(row, col);
      const DosCell& d = dos.At(row, col);
      ASSERT_EQ(d.glyph, w.glyph) << "DOS " << row << "," << col;
      ASSERT_EQ(d.bg, w.bg) << "DOS " << row << "," << col;
      if (w.fg >= 0) {
        ASSERT_EQ(d.fg, w.fg) << "DOS " << row << "," << col;
        // The DOS model's boldness may be -1, not known, which equals neither 1 nor 0 and so
        // fails.
        ASSERT_EQ(d.bold, w.bold ? 1 : 0) << "DOS " << row << "," << col;
      }
    }
  }
}

#ifdef SCRIV_HAVE_VTERM
void ExpectVtShows(const VtermScreen& vt, const ExpectedScreen& want) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ExpectedCell& w = want.At(row, col);
      ScreenCell v = vt.Cell(row, col);
      ASSERT_EQ(v.glyph, w.glyph) << "VT " << row << "," << col;
      ASSERT_FALSE(v.bgDefault) << "VT " << row << "," << col;
      ASSERT_EQ(v.bg, w.bg) << "VT " << row << "," << col;
      if (w.fg >= 0) {
        ASSERT_FALSE(v.fgDefault) << "VT " << row << "," << col;
        ASSERT_EQ(v.fg, w.fg) << "VT " << row << "," << col;
        ASSERT_EQ(v.bold, w.bold) << "VT " << row << "," << col;
      }
    }
  }
}
#endif

}  // namespace testing_support
