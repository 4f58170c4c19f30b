// The door's four ANSI pictures as cell descriptions: the wall frame and the
// input screen, each in the normal (magenta and yellow) and the second
// (blue) variant. The build encodes them (see shared/pictures/picture.h).
#pragma once

#include <vector>

#include "shared/pictures/picture.h"

namespace screens {

// WallFrame, WallFrameNorm, InputScreen, InputScreenNorm.
std::vector<pictures::FixedPicture> AnsiPictures();

}  // namespace screens
