// Fixed ANSI pictures: a picture is described by its cells (runs of one
// glyph, or texts, each in one colour, on an 80 x 25 screen); cells not
// described stay as the cleared black screen. One encoder turns such a
// description into the fewest bytes it can find with the sequences it is
// allowed, drawn so that a DOS-style ANSI console and a VT-style terminal
// (xterm) show the same screen:
// - the cursor is always placed before the first glyph (the clear need not
//   home it);
// - the cursor never moves right across the wrap at column 80, and after a
//   glyph in column 80 only a glyph, an attribute setting or a cursor
//   placement follows (a DOS console has wrapped already, a VT terminal
//   wraps on the next glyph);
// - only the attribute numbers 0, 1, 30-37 and 40-47 are sent, always
//   written out ("ESC[m" and empty fields are not used), and every glyph
//   has its background set (after a reset a VT terminal's default
//   background need not be black);
// - cursor save and restore are not used: "ESC[u" restores the colours on
//   a VT terminal and not on a DOS console;
// - the picture ends with the cursor at least on a given row, never right
//   after a glyph in column 80, and with "ESC[0m" (or "ESC[0;40m", for
//   text to be written on black after it).
// The last cell of the screen (row 25, column 80) is never drawn: a glyph
// there scrolls a DOS console.
//
// The encoder draws in layers: the cells of the first layer's colours are
// drawn first, everything else later, so that a later layer may draw over
// cells of an earlier one where that is cheaper than jumping over them (for
// example a row of bricks in two colours: one colour as a solid run, the
// other on top). Within each layer a dynamic programme over the cells in
// screen order, with the attributes as state, chooses per cell between a
// glyph, a jump right or a cursor placement, and the shortest attribute
// setting from the current attributes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictures {

// A cell's attributes: colours 0-7 as in ANSI 30-37 and 40-47.
struct Colour {
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool bold = false;
  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

// A space shows only its background, so a space is held only to `bg`.
constexpr Colour OnBackground(uint8_t bg) { return Colour{7, bg, false}; }

class Picture {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Cells `fromCol` to `toCol` of `row` (counted from 1) hold `glyph`.
  Picture& Fill(int row, int fromCol, int toCol, uint8_t glyph, Colour colour);
  // `text` from column `col` of `row` on.
  Picture& Text(int row, int col, std::string_view text, Colour colour);

  struct Cell {
    uint8_t glyph = 0;  // 0: not described, the cleared black screen
    Colour colour;
  };
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }

 private:
  static int Index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kRows * kCols> cells_{};
};

// Sequences the encoder may use besides cursor placement, attribute
// settings and glyphs.
enum class Moves : uint8_t {
  kCursorRight = 1,  // ESC[nC
  kCursorLeft = 2,   // ESC[D, one column (never needed by drawing in screen order)
};
constexpr uint8_t operator|(Moves a, Moves b) {
  return static_cast<uint8_t>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

struct EncodeOptions {
  uint8_t moves = static_cast<uint8_t>(Moves::kCursorRight);
  // The cursor ends on this row or below.
  int endRow = 25;
  // Colours drawn in this order, layer by layer; cells of colours not named
  // form the last layer. A space belongs to the layer that names a colour
  // with its background.
  std::vector<std::vector<Colour>> layers = {};
  // End on kPictureEndOnBlack rather than kPictureEnd: for a picture that
  // text is written on afterwards, in colours that keep the background.
  bool endOnBlack = false;
};

// The fixed start and end of every picture.
inline constexpr std::string_view kPictureStart = "\x1b[?7h\x1b[40m\x1b[2J";
inline constexpr std::string_view kPictureEnd = "\x1b[0m";
// The attributes reset and the background black: the text written after
// such a picture is on black even where the terminal's default background
// is not.
inline constexpr std::string_view kPictureEndOnBlack = "\x1b[0;40m";

// The bytes that draw `picture`: kPictureStart, the cells, kPictureEnd (or
// kPictureEndOnBlack).
std::string EncodePicture(const Picture& picture, const EncodeOptions& options);

// A picture as the programs use it. The build encodes every one of them
// once (tools/pictures/encode_pictures.cc) into a header of byte strings, so that the
// programs carry the finished bytes and never run the encoder.
struct FixedPicture {
  std::string_view name;  // the byte string's name in the header: k<name>Bytes
  Picture picture;
  EncodeOptions options;
};

// The encoder's list of pictures, which the descriptions fill: each
// description file adds its own at start-up with one Described at namespace
// scope, so that the encoder names none of them and includes nothing of the
// programs' folders. The build links the description files whole into the
// encoder (an object library): from a static library a file that nothing
// calls would be left out, and its pictures with it.
class Described {
 public:
  explicit Described(std::vector<FixedPicture> pictures);
};

// Every picture that the Described objects linked in have added, in link
// order.
const std::vector<FixedPicture>& DescribedPictures();

}  // namespace pictures
