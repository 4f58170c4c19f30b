/*
 * Sends the ready-made bytes of the menu picture to the local console.
 */
#include "config_tool/menu_screen.h"

#include <string_view>

#include "fixed_pictures.h"

namespace config_tool {

void DrawMenuScreen(terminal::LocalConsole& console) {
  console.LocalWriteBytes(pictures::kMenuScreenBytes);
}

}  // namespace config_tool
