// The built-in ANSI pictures: the wall frame and the input screen, each in
// the normal (magenta and yellow) and the second (blue) variant.
#pragma once

#include "door/terminal/caller_screen.h"

namespace screens {

void DrawAnsiWallFrame(terminal::CallerScreen& screen);
void DrawAnsiWallFrameNorm(terminal::CallerScreen& screen);
void DrawAnsiInputScreen(terminal::CallerScreen& screen);
void DrawAnsiInputScreenNorm(terminal::CallerScreen& screen);

}  // namespace screens
