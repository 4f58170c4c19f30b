/*
 * Text, lines and single bytes for the local console all pass through LocalWriteBytes, which notes
 * whether the last byte ended a line, so that EndLine can later decide if a CR LF is due.
 */
#include "shared/terminal/local_console.h"

namespace terminal {

LocalConsole::LocalConsole(platform::Console& console, platform::Keyboard& keyboard,
                           platform::Clock& clock)
    : console_(console), keyboard_(keyboard), clock_(clock) {}

LocalConsole::~LocalConsole() { console_.Flush(); }

void LocalConsole::LocalWriteBytes(std::string_view bytes) {
  // An empty write has to stop here: back() needs at least one byte, and the line state must stay
  // as the last real write left it.
  if (bytes.empty()) return;
  console_.Write(bytes);
  atLineStart_ = bytes.back() == '\n';
}

void LocalConsole::LocalWriteLine(const LineString& text) {
  LocalWriteBytes(text.view());
  LocalWriteBytes("\r\n");
}

void LocalConsole::LocalWriteChar(uint8_t byte) {
  char c = static_cast<char>(byte);
  LocalWriteBytes(std::string_view(&c, 1));
}

void LocalConsole::EndLine() {
  if (!atLineStart_) LocalWriteBytes("\r\n");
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
