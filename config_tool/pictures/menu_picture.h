// The configuration menu as a cell description: frame, brick rows, the
// three panels with their labels, the colour samples and the example label.
// The build encodes it (see shared/pictures/picture.h).
#pragma once

#include "shared/pictures/picture.h"

namespace config_tool {

pictures::FixedPicture MenuPicture();

}  // namespace config_tool
