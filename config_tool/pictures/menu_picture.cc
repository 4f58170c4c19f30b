/*
 * Paints the 24 rows of the menu into a Picture and wraps it with the hints for its encoding. Menu
 * works from back to front: side borders, brick rows, panels, then labels and colour samples,
 * because what is drawn later replaces the cells under it. Moving a step forward or back can
 * therefore hide text or break a frame.
 */
#include "config_tool/pictures/menu_picture.h"

#include <string>

#include "shared/pictures/palette.h"

namespace config_tool {
namespace {

using pictures::Colour;
using pictures::Picture;
using namespace pictures::palette;  // holds nothing but the shared colours and glyphs

constexpr Colour kDarkMagenta{5, 0, false};
constexpr Colour kBrightGreen{2, 0, true};

// Two-column bricks over columns 6-75, starting with `first`.
void Bricks(Picture& p, int row, Colour first, Colour second) {
  // Columns 6-7 take `first`, 8-9 `second`, and so on; the 35th brick, at 74-75, is `first` again,
  // so both ends of a row match.
  for (int col = 6; col <= 74; col += 2) {
    p.Fill(row, col, col + 1, kBlock, (col - 6) % 4 == 0 ? first : second);
  }
}

// A light-grey panel over rows `top` to `bottom`, columns 6-75.
void Panel(Picture& p, int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    // The outermost columns stay plain grey, and the dark frame runs one column further in, at 7
    // and 74.
    p.Fill(row, 6, 6, ' ', kLightGrey).Fill(row, 75, 75, ' ', kLightGrey);
    if (row == top || row == bottom) {
      p.Fill(row, 7, 74, row == top ? kLowerHalf : kUpperHalf, kDarkGreyOnLightGrey);
    } else {
      p.Fill(row, 7, 7, kLeftHalf, kDarkGreyOnLightGrey);
      p.Fill(row, 74, 74, kRightHalf, kDarkGreyOnLightGrey);
    }
  }
}

Picture Menu() {
  Picture p;
  for (int row = 1; row <= 24; ++row) {
    // Rows alternate, except that 24 repeats the colours of 23.
    bool yellowShades = row % 2 == 1 || row == 24;
    Colour shades = yellowShades ? kBrightYellow : kBrightMagenta;
    Colour blocks = yellowShades ? kBrightMagenta : kBrightYellow;
    p.Text(row, 1, kShadesIn, shades).Fill(row, 4, 5, kBlock, blocks);
    p.Fill(row, 76, 77, kBlock, blocks).Text(row, 78, kShadesOut, shades);
  }
  p.Fill(2, 6, 75, kBlock, kDarkMagenta);
  // With row 2 and the panels, these two lists cover rows 1 to 24 without a gap; a panel that
  // changes height needs them changed too.
  for (int row : {1, 6, 14, 22, 24}) Bricks(p, row, kDarkMagenta, kBrightYellow);
  for (int row : {7, 15, 23}) Bricks(p, row, kBrightYellow, kDarkMagenta);
  // Eleven cells, columns 35 to 45, over the bricks just drawn in row 15.
  p.Text(15, 35, "\x19 EXAMPLE \x19", kYellowOnMagenta);
  Panel(p, 3, 5);
  Panel(p, 8, 13);
  Panel(p, 16, 21);

  p.Text(4, 9, "1.", kBrightMagenta).Text(4, 11, "Path To DOOR.SYS   :", kBrightYellow);
  p.Text(9, 9, "2.", kBrightMagenta).Text(9, 11, "Color For User Name:", kBrightYellow);
  p.Text(10, 9, "3.", kBrightMagenta).Text(10, 11, "Color For Quote    :", kBrightYellow);
  p.Text(12, 11, "Enter Number to Change ", kBrightGreen).Text(12, 34, "(", kBrightYellow);
  p.Text(12, 35, "Q Quits", kBrightGreen).Text(12, 42, ")", kBrightYellow);
  p.Text(12, 43, ":", kBrightGreen);
  // The colour samples: each number in the colour it selects (the colour
  // table's order: blue, green, cyan, red, magenta, brown, light grey).
  constexpr uint8_t kSampleFg[7] = {4, 2, 6, 1, 5, 3, 7};
  int col = 38;
  for (int number = 1; number <= 15; ++number) {
    // From 9 on the table repeats with the bright flag: 9 takes entry 0 and 15 takes entry 6. 8 is
    // foreground 0 made bright, which the table does not hold.
    Colour colour = number <= 7   ? Colour{kSampleFg[number - 1], 0, false}
                    : number == 8 ? Colour{0, 0, true}
                                  : Colour{kSampleFg[number - 9], 0, true};
    std::string digits = std::to_string(number);
    p.Text(9, col, digits, colour);
    // One blank parts the numbers: 10 starts at column 56 and 15 ends at 72, just inside the frame
    // at 74.
    col += static_cast<int>(digits.size()) + 1;
  }
  return p;
}

}  // namespace

pictures::FixedPicture MenuPicture() {
  // The layers are the cheapest drawing order found.
  return {"MenuScreen",
          Menu(),
          {.moves = pictures::Moves::kCursorRight | pictures::Moves::kCursorLeft,
           .endRow = 25,
           .layers = {{kBrightYellow, kYellowOnMagenta, kBrightGreen},
                      {kBrightMagenta},
                      {kDarkGreyOnLightGrey},
                      {kDarkMagenta}}}};
}

namespace {

// For the encoder.
const pictures::Described kDescribed({MenuPicture()});

}  // namespace

}  // namespace config_tool
