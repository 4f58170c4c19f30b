// The configuration tool's full-screen menu: frame, brick rows, the three
// panels with their labels, the colour samples and the example label.
#pragma once

#include "shared/terminal/local_console.h"

namespace config_tool {

// Draws the whole menu on the local console; its fields are left blank.
void DrawMenuScreen(terminal::LocalConsole& console);

}  // namespace config_tool
