// The colours and code page 437 glyphs that the fixed pictures of both
// programs share: the bright yellow and magenta row ends, the light-grey
// panels with their dark-grey half-block edges, and the shades.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/pictures/picture.h"

namespace pictures::palette {

inline constexpr Colour kBrightYellow{3, 0, true};
inline constexpr Colour kBrightMagenta{5, 0, true};
inline constexpr Colour kDarkGreyOnLightGrey{0, 7, true};
inline constexpr Colour kYellowOnMagenta{3, 5, true};
inline constexpr Colour kLightGrey = OnBackground(7);

inline constexpr uint8_t kBlock = 0xDB;
inline constexpr uint8_t kLowerHalf = 0xDC;
inline constexpr uint8_t kUpperHalf = 0xDF;
inline constexpr uint8_t kLeftHalf = 0xDD;
inline constexpr uint8_t kRightHalf = 0xDE;
inline constexpr std::string_view kShadesIn = "\xB0\xB1\xB2";   // light, medium, dark
inline constexpr std::string_view kShadesOut = "\xB2\xB1\xB0";  // dark, medium, light

}  // namespace pictures::palette
