#include "shared/terminal/local_console.h"

namespace terminal {

LocalConsole::LocalConsole(platform::Console& console, platform::Keyboard& keyboard,
                           platform::Clock& clock)
    : console_(console), keyboard_(keyboard), clock_(clock) {}

LocalConsole::~LocalConsole() { console_.Flush(); }

void LocalConsole::LocalWriteLine(const LineString& text) {
  console_.Write(text.view());
  console_.Write("\r\n");
}

void LocalConsole::LocalWriteChar(uint8_t byte) {
  char c = static_cast<char>(byte);
  console_.Write(std::string_view(&c, 1));
}

platform::Result<uint8_t> LocalConsole::WaitKey() {
  if (!keyboard_.KeyHeld()) console_.Flush();
  return keyboard_.ReadKey();
}

platform::Status LocalConsole::Wait(int ms) {
  console_.Flush();
  return clock_.Sleep(ms);
}

}  // namespace terminal
