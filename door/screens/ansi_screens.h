// The built-in ANSI pictures: the wall frame and the input screen, each in
// the normal (magenta and yellow) and the second (blue) variant; and the
// cleared screen a run leaves behind.
#pragma once

#include "door/terminal/caller_screen.h"

namespace screens {

void DrawAnsiWallFrame(terminal::CallerScreen& screen);
void DrawAnsiWallFrameNorm(terminal::CallerScreen& screen);
void DrawAnsiInputScreen(terminal::CallerScreen& screen);
void DrawAnsiInputScreenNorm(terminal::CallerScreen& screen);

// Clears the screen, then resets the attributes, on both copies: the last
// thing a run sends after a posting or a farewell. In a local session the
// reset comes first, so that the sysop's terminal clears in its own colours.
void ClearAndReset(terminal::CallerScreen& screen);

}  // namespace screens
