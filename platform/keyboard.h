// The local keyboard. Keys arrive as the PC keyboard delivers them: a
// character byte, or 0 followed by a scan code for cursor and function keys.
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes the keyboard into use (raw mode on a terminal); harmless twice.
  virtual void Start() {}
  // True when a key can be read at once. False for ever once input ended.
  virtual bool KeyWaiting() = 0;
  // True when the keyboard already holds a whole key that ReadKey gives at
  // once, with no system call: the rest of a burst read before. Nothing
  // waits for it, so nothing needs writing out first. A keyboard that holds
  // nothing keeps this default.
  virtual bool KeyHeld() { return false; }
  // Waits for the next key. Ends the run as interrupted on Ctrl-C or a
  // terminating signal, and for the end of input when input has ended.
  virtual Result<uint8_t> ReadKey() = 0;
};

}  // namespace platform
