// The built-in ANSI pictures: the wall frame and the input screen, each in
// the normal (magenta and yellow) and the second (blue) variant.
#pragma once

#include "shared/terminal/port_driver.h"

namespace screens {

void DrawAnsiWallFrame(terminal::PortDriver& port, bool localMode, unsigned portNumber);
void DrawAnsiWallFrameNorm(terminal::PortDriver& port, bool localMode, unsigned portNumber);
void DrawAnsiInputScreen(terminal::PortDriver& port, bool localMode, unsigned portNumber);
void DrawAnsiInputScreenNorm(terminal::PortDriver& port, bool localMode, unsigned portNumber);

}  // namespace screens
