#include "door/screens/pictures/ansi_pictures.h"

#include "shared/pictures/palette.h"

namespace screens {
namespace {

using pictures::Colour;
using pictures::OnBackground;
using pictures::Picture;
using namespace pictures::palette;  // holds nothing but the shared colours and glyphs

constexpr Colour kBrightWhite{7, 0, true};
constexpr Colour kDarkBlue{4, 0, false};
constexpr Colour kBlackOnBlue{0, 4, false};
constexpr Colour kMagentaOnBlue{5, 4, true};
constexpr Colour kMagentaBand = OnBackground(5);
constexpr Colour kBlueBand = OnBackground(4);

// Shades in columns 1-3 and 78-80, two blocks in 4-5 and 76-77.
void RowEnds(Picture& p, int row, Colour shades, Colour blocks) {
  p.Text(row, 1, kShadesIn, shades).Fill(row, 4, 5, kBlock, blocks);
  p.Fill(row, 76, 77, kBlock, blocks).Text(row, 78, kShadesOut, shades);
}

// A grey panel edge (columns 6-75) of half blocks, or a side row with the
// half blocks in columns 7 and 74 around a black inside.
void PanelEdge(Picture& p, int row, uint8_t halfBlock) {
  p.Fill(row, 6, 6, ' ', kLightGrey).Fill(row, 7, 74, halfBlock, kDarkGreyOnLightGrey);
  p.Fill(row, 75, 75, ' ', kLightGrey);
}
void PanelSides(Picture& p, int row) {
  p.Fill(row, 6, 6, ' ', kLightGrey).Fill(row, 7, 7, kLeftHalf, kDarkGreyOnLightGrey);
  p.Fill(row, 74, 74, kRightHalf, kDarkGreyOnLightGrey).Fill(row, 75, 75, ' ', kLightGrey);
}

Picture WallFrame(bool blue) {
  Picture p;
  for (int row = 1; row <= 22; ++row) {
    bool odd = row % 2 == 1;
    if (blue) {
      RowEnds(p, row, kDarkBlue, kDarkBlue);
    } else {
      RowEnds(p, row, odd ? kBrightYellow : kBrightMagenta, odd ? kBrightMagenta : kBrightYellow);
    }
  }
  PanelEdge(p, 1, kLowerHalf);
  for (int row = 2; row <= 21; ++row) PanelSides(p, row);
  PanelEdge(p, 22, kUpperHalf);
  Colour shades = blue ? kDarkBlue : kBrightMagenta;
  p.Text(23, 1, kShadesIn, shades).Text(23, 78, kShadesOut, shades);
  p.Fill(23, 4, 77, ' ', blue ? kBlueBand : kMagentaBand);
  return p;
}

Picture InputScreen(bool blue) {
  Picture p;
  for (int row : {2, 6}) {
    if (blue) {
      p.Fill(row, 4, 77, ' ', kBlueBand);
    } else {
      p.Fill(row, 6, 75, ' ', kMagentaBand);
    }
  }
  p.Text(2, 8, "What?!", blue ? kMagentaOnBlue : kYellowOnMagenta);
  PanelEdge(p, 3, kLowerHalf);
  PanelSides(p, 4);
  p.Fill(4, 8, 73, '.', kBrightWhite);
  p.Fill(5, 6, 75, kLowerHalf, kDarkGreyOnLightGrey);
  for (int row = 2; row <= 6; ++row) {
    if (blue) {
      p.Text(row, 1, kShadesOut, kBlackOnBlue).Text(row, 78, kShadesIn, kBlackOnBlue);
      p.Fill(row, 4, 5, ' ', kBlueBand).Fill(row, 76, 77, ' ', kBlueBand);
    } else {
      bool even = row % 2 == 0;
      RowEnds(p, row, even ? kBrightYellow : kBrightMagenta, even ? kBrightMagenta : kBrightYellow);
    }
  }
  return p;
}

}  // namespace

std::vector<pictures::FixedPicture> AnsiPictures() {
  // The cursor ends below each picture: the door asks its next question on
  // row 24 under the wall frame and on row 8 under the input screen. The
  // wall frame ends on black, for the entries whose colours keep the
  // background (the input screen's prompt sets its own). The layers are the
  // cheapest drawing orders found for each picture.
  std::vector<pictures::FixedPicture> pictures;
  pictures.push_back(
      {"WallFrame",
       WallFrame(false),
       {.endRow = 24,
        .layers = {{kBrightYellow}, {kDarkGreyOnLightGrey}, {kBrightMagenta, kMagentaBand}},
        .endOnBlack = true}});
  pictures.push_back({"WallFrameNorm",
                      WallFrame(true),
                      {.endRow = 24, .layers = {{kDarkGreyOnLightGrey}}, .endOnBlack = true}});
  pictures.push_back({"InputScreen",
                      InputScreen(false),
                      {.endRow = 7,
                       .layers = {{kBrightYellow, kBrightMagenta, kMagentaBand, kYellowOnMagenta,
                                   kBrightWhite}}}});
  pictures.push_back({"InputScreenNorm",
                      InputScreen(true),
                      {.endRow = 7, .layers = {{kBlackOnBlue, kMagentaOnBlue}}}});
  return pictures;
}

namespace {

// For the encoder.
const pictures::Described kDescribed(AnsiPictures());

}  // namespace

}  // namespace screens
