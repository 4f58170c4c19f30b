// Checks the bytes of a fixed ANSI picture the way a DOS-style ANSI console
// sees them: only the permitted sequences, the cursor placed before the
// first glyph, no jump right across column 80, nothing but a glyph, an
// attribute setting or a placement right after a glyph in column 80 (where
// a DOS console has wrapped already and a VT terminal has not), and the
// attributes reset at the end (the background left black, or not). It also
// draws the screen as such a console does (wrap at once after column 80),
// to compare with a VT emulator.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace testing_support {

struct DosCell {
  unsigned char glyph = ' ';
  int fg = 7, bg = 0;  // -1: not known, or the terminal's default background
  int bold = 0;        // -1: not known (not set since the picture began)
};

struct DosCheck {
  std::string error;  // empty when the bytes keep every rule
  std::array<DosCell, 25 * 80> cells{};
  int cursorRow = 0, cursorCol = 0;
  // Ends with the attributes reset and the background black (ESC[0;40m),
  // not with the reset alone (ESC[0m).
  bool endsOnBlack = false;
  const DosCell& At(int row, int col) const { return cells[(row - 1) * 80 + col - 1]; }
};

// `cursorLeft`: "ESC[D" is permitted too.
DosCheck CheckAnsiPicture(std::string_view bytes, bool cursorLeft = false);

}  // namespace testing_support
