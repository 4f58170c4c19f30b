#include "config_tool/menu_screen.h"

namespace config_tool {

void DrawMenuScreen(terminal::PortDriver&) {}

}  // namespace config_tool
