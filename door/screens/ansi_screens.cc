#include "door/screens/ansi_screens.h"

#include <string_view>

#include "fixed_pictures.h"
#include "shared/terminal/output.h"

namespace screens {
namespace {

// The bytes go out in pieces of at most 255, the output operations' text.
void Send(terminal::PortDriver& port, bool localMode, unsigned portNumber, std::string_view bytes) {
  while (!bytes.empty()) {
    std::string_view piece = bytes.substr(0, text::LineString::kCapacity);
    terminal::SendText(port, localMode, portNumber, piece);
    bytes.remove_prefix(piece.size());
  }
}

}  // namespace

void DrawAnsiWallFrame(terminal::PortDriver& port, bool localMode, unsigned portNumber) {
  Send(port, localMode, portNumber, pictures::kWallFrameBytes);
}
void DrawAnsiWallFrameNorm(terminal::PortDriver& port, bool localMode, unsigned portNumber) {
  Send(port, localMode, portNumber, pictures::kWallFrameNormBytes);
}
void DrawAnsiInputScreen(terminal::PortDriver& port, bool localMode, unsigned portNumber) {
  Send(port, localMode, portNumber, pictures::kInputScreenBytes);
}
void DrawAnsiInputScreenNorm(terminal::PortDriver& port, bool localMode, unsigned portNumber) {
  Send(port, localMode, portNumber, pictures::kInputScreenNormBytes);
}

}  // namespace screens
