// The local console: the sysop's screen. Receives code page 437 bytes and
// escape sequences exactly as the programs write them.
#pragma once

#include <string_view>

namespace platform {

class Console {
 public:
  virtual ~Console() = default;
  // Queues bytes for the screen. Never fails: a console that cannot be
  // written to loses its output, which does not stop the run.
  virtual void Write(std::string_view bytes) = 0;
  // Writes out everything queued. Called before every wait and at exit.
  virtual void Flush() = 0;
};

}  // namespace platform
