// The built-in RIPscrip scenes: the wall scene with its two buttons, the
// input scene and the anonymity dialogue.
#pragma once

#include "shared/terminal/port_driver.h"

namespace screens {

void DrawRipWallScene(terminal::PortDriver& port, bool localMode, unsigned portNumber);
void DrawRipInputScene(terminal::PortDriver& port, bool localMode, unsigned portNumber);
void DrawRipAnonymousScene(terminal::PortDriver& port, bool localMode, unsigned portNumber);

}  // namespace screens
