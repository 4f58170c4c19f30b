#include "config_tool/menu_screen.h"

#include <string_view>

#include "fixed_pictures.h"

namespace config_tool {

void DrawMenuScreen(terminal::LocalConsole& console) {
  std::string_view bytes = pictures::kMenuScreenBytes;
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, text::LineString::kCapacity);
    console.LocalWrite(piece);
    bytes.remove_prefix(piece.size());
  }
}

}  // namespace config_tool
