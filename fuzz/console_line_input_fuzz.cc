// Any keys at all: every line stays within 126 printable characters, and
// the input ends with the keyboard's own status.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/fake/fake_platform.h"
#include "shared/terminal/console_line_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::fake::FakePlatform fake;
  terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
  terminal::ConsoleLineState state;
  state.echoColour = "\x1b[0;36m";
  fake.keyboard.Type(std::string_view(reinterpret_cast<const char*>(data), size));
  while (true) {
    auto line = terminal::ReadConsoleLine(console, state);
    if (!line.ok()) break;
    if (line->size() > terminal::kMaxConsoleLine) std::abort();
    for (std::size_t i = 0; i < line->size(); ++i) {
      if ((*line)[i] < 0x20 || (*line)[i] == 0x7f) std::abort();
    }
  }
  return 0;
}
