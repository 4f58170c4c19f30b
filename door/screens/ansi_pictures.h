// The door's four ANSI pictures as cell descriptions: the wall frame and the
// input screen, each in the normal (magenta and yellow) and the second
// (blue) variant. The build encodes them (see tools/pictures/picture.h).
#pragma once

#include <vector>

#include "tools/pictures/picture.h"

namespace screens {

// WallFrame, WallFrameNorm, InputScreen, InputScreenNorm.
std::vector<pictures::FixedPicture> AnsiPictures();

}  // namespace screens
