// A real terminal emulator (libvterm) for checking what a screen shows: feed
// it the code page 437 bytes a program sent, then ask for any cell's glyph
// and colours, or for the cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace testing_support {

struct ScreenCell {
  uint8_t glyph = ' ';  // the code page 437 byte shown (' ' for an empty cell)
  int fg = 7;           // foreground colour 0-7 (the terminal's own when the default)
  int bg = 0;           // background colour 0-7 (the terminal's own when the default)
  bool bold = false;
  bool fgDefault = true;  // no foreground colour was set
  bool bgDefault = true;  // no background colour was set
};

// The colours a terminal shows where none was set, as colours 0-7.
struct DefaultColours {
  int fg = 7, bg = 0;  // a DOS console's: light grey on black
};
// xterm's own: black on white.
inline constexpr DefaultColours kBlackOnWhite{0, 7};

class VtermScreen {
 public:
  // A terminal of one byte per cell that takes 80 to 9F hex for C1
  // controls (Latin-1) when `utf8` is false; Feed and FeedUtf8 need UTF-8.
  VtermScreen(int rows = 25, int cols = 80, DefaultColours defaults = {}, bool utf8 = true);
  explicit VtermScreen(DefaultColours defaults) : VtermScreen(25, 80, defaults) {}
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Interprets `bytes` as a DOS-style ANSI console would receive them.
  void Feed(std::string_view bytes);
  // Interprets `utf8` as a UTF-8 terminal receives it (the door's copy for
  // a caller under option U).
  void FeedUtf8(std::string_view utf8);
  // Interprets `bytes` in the terminal's own character set, unchanged.
  void FeedBytes(std::string_view bytes);
  // Row and column count from 1.
  ScreenCell Cell(int row, int col) const;
  // The glyphs of `count` cells of a row from `col`, as code page 437 bytes.
  std::string Text(int row, int col, int count) const;
  int CursorRow() const;
  int CursorCol() const;
  // The current attributes for new text (pen).
  ScreenCell Pen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
