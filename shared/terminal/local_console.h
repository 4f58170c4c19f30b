// The sysop's side of a run: the local console, the local keyboard and the
// clock. The configuration tool works with nothing else; the door reaches
// the caller through the port driver and the caller screen on top of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "shared/text/line_string.h"

namespace terminal {

using text::LineString;

class LocalConsole {
 public:
  LocalConsole(platform::Console& console, platform::Keyboard& keyboard, platform::Clock& clock);
  // Writes out what is still queued.
  ~LocalConsole();
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  // To the local console only; no line end.
  void LocalWrite(const LineString& text) { LocalWriteBytes(text.view()); }
  // To the local console only, then CR LF.
  void LocalWriteLine(const LineString& text);
  // One byte to the local console.
  void LocalWriteChar(uint8_t byte);
  // Bytes to the local console in one call.
  void LocalWriteBytes(std::string_view bytes);
  // CR LF, unless nothing was written or what was written last ended its
  // line: what comes next (the sysop's shell prompt, after the run) starts
  // a line of its own.
  void EndLine();
  // Writes out everything queued for the console.
  void Flush() { console_.Flush(); }

  // Waits for one key from the local keyboard, the console written out
  // first unless the key is held already (the rest of a burst of keys, so
  // that its echo leaves in one write). Cursor and function keys come as 0
  // and then their scan code.
  platform::Result<uint8_t> WaitKey();
  // Waits `ms` milliseconds, the console written out first; a terminating
  // signal ends the wait and the run.
  platform::Status Wait(int ms);

  platform::Keyboard& keyboard() { return keyboard_; }
  platform::Clock& clock() { return clock_; }

 private:
  platform::Console& console_;
  platform::Keyboard& keyboard_;
  platform::Clock& clock_;
  // Nothing was written yet, or the last byte written was LF.
  bool atLineStart_ = true;
};

}  // namespace terminal
