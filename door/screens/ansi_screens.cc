#include "door/screens/ansi_screens.h"

#include <string_view>

#include "fixed_pictures.h"

namespace screens {

void DrawAnsiWallFrame(terminal::CallerScreen& screen) {
  screen.SendBytes(pictures::kWallFrameBytes);
}
void DrawAnsiWallFrameNorm(terminal::CallerScreen& screen) {
  screen.SendBytes(pictures::kWallFrameNormBytes);
}
void DrawAnsiInputScreen(terminal::CallerScreen& screen) {
  screen.SendBytes(pictures::kInputScreenBytes);
}
void DrawAnsiInputScreenNorm(terminal::CallerScreen& screen) {
  screen.SendBytes(pictures::kInputScreenNormBytes);
}

void ClearAndReset(terminal::CallerScreen& screen) {
  // The local console, the sysop's own terminal, is reset before its clear:
  // a terminal that clears in the current background (xterm, tmux) is left
  // in its own colours, not painted black.
  if (screen.localMode()) {
    screen.SendText("\x1b[0m");
    screen.SendText("\x1b[2J");
    return;
  }
  screen.SendText("\x1b[2J");
  screen.SendText("\x1b[0m");
}

}  // namespace screens
