#include "door/screens/rip_scenes.h"

namespace screens {

void DrawRipWallScene(terminal::PortDriver&, bool, unsigned) {}
void DrawRipInputScene(terminal::PortDriver&, bool, unsigned) {}
void DrawRipAnonymousScene(terminal::PortDriver&, bool, unsigned) {}

}  // namespace screens
