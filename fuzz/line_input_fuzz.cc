// Any bytes from a caller, in every mode: each line read keeps its mode's
// bounds, holds no ESC, BS or DEL (those are edits), and input ends only
// with the caller's hang-up once the bytes run out.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/terminal/caller_screen.h"
#include "door/wall/mode_table.h"
#include "platform/fake/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using terminal::TerminalMode;
  for (TerminalMode mode : {TerminalMode::kRip, TerminalMode::kAnsi, TerminalMode::kPlain}) {
    platform::fake::FakePlatform fake;
    terminal::LocalConsole local(fake.screen, fake.keyboard, fake.clock);
    terminal::PortDriver port(local, fake.channels);
    if (!port.FossilInit({.portNumber = 1})) std::abort();
    terminal::CallerScreen screen(local, port, false, true);
    const wall::ModeRow& row = wall::ModeRowOf(mode);
    screen.SetNoticePlace(row.noticePlace);
    fake.channels.line.input.assign(data, data + size);
    for (int lines = 0;; ++lines) {
      auto line = row.readLine(screen);
      if (!line.ok()) break;
      if (lines > static_cast<int>(size)) std::abort();  // lines without bytes
      // RIP: the field's 57 slots; ANSI: the wall's message and the CR.
      std::size_t limit = mode == TerminalMode::kRip    ? 57
                          : mode == TerminalMode::kAnsi ? wall::kMessageLimit + 1
                                                        : 255;
      if (line->size() > limit) std::abort();
      for (std::size_t i = 0; i < line->size(); ++i) {
        uint8_t c = (*line)[i];
        if (c == 0x1b || c == 0x08 || c == 0x7f) std::abort();
      }
    }
  }
  return 0;
}
