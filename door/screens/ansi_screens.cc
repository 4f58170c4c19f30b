#include "door/screens/ansi_screens.h"

namespace screens {

void DrawAnsiWallFrame(terminal::PortDriver&, bool, unsigned) {}
void DrawAnsiWallFrameNorm(terminal::PortDriver&, bool, unsigned) {}
void DrawAnsiInputScreen(terminal::PortDriver&, bool, unsigned) {}
void DrawAnsiInputScreenNorm(terminal::PortDriver&, bool, unsigned) {}

}  // namespace screens
