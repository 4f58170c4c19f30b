// The built-in RIPscrip scenes: the wall scene with its two buttons, the
// input scene and the anonymity dialogue.
#pragma once

#include "door/terminal/caller_screen.h"

namespace screens {

void DrawRipWallScene(terminal::CallerScreen& screen);
void DrawRipInputScene(terminal::CallerScreen& screen);
void DrawRipAnonymousScene(terminal::CallerScreen& screen);

}  // namespace screens
