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
  screen.SendText("\x1b[2J");
  screen.SendText("\x1b[0m");
}

}  // namespace screens
