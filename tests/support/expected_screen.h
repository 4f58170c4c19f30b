// A screen as a test expects to see it, written out cell by cell (rows and
// columns counted from 1 on an 80 x 25 screen), and its comparison with
// what a DOS-style console model and a VT emulator show.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "tests/support/ansi_picture_check.h"
#include "tests/support/vterm_screen.h"

namespace testing_support {

struct ExpectedCell {
  int glyph = ' ';
  int fg = -1;  // -1: a space, whose foreground does not show
  int bg = 0;
  bool bold = false;
};

// Colours 0-7 as in ANSI 30-37 and 40-47.
struct Pen {
  int fg;
  int bg;
  bool bold;
};

// Every cell starts as a space on black.
class ExpectedScreen {
 public:
  // Cells `fromCol` to `toCol` of `row` hold `glyph` in `pen`.
  void Put(int row, int fromCol, int toCol, int glyph, Pen pen);
  void Put(int row, int col, int glyph, Pen pen) { Put(row, col, col, glyph, pen); }
  // `text` from `col` on; its spaces show only the pen's background.
  void Put(int row, int col, std::string_view text, Pen pen);
  // Spaces on `bg` in cells `fromCol` to `toCol`.
  void Blank(int row, int fromCol, int toCol, int bg);
  const ExpectedCell& At(int row, int col) const { return cells_[Index(row, col)]; }

 private:
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * 80 + col - 1);
  }
  std::array<ExpectedCell, 25 * 80> cells_{};
};

// Fails (fatally, at the first cell that differs) unless every cell the
// DOS-style console drew shows the glyph and background of `want` and,
// where `want` is not a space, its foreground and boldness. Call it inside
// ASSERT_NO_FATAL_FAILURE.
void ExpectDosShows(const DosCheck& dos, const ExpectedScreen& want);

#ifdef SCRIV_HAVE_VTERM
// The same for the VT emulator's screen; there, besides, the background of
// every cell, and the foreground of every cell that is not a space, must
// have been set.
void ExpectVtShows(const VtermScreen& vt, const ExpectedScreen& want);
#endif

}  // namespace testing_support
