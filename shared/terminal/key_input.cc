#include "shared/terminal/key_input.h"

namespace terminal {
namespace {

// Some terminals send it unasked; it is never a key.
constexpr uint8_t kDroppedByte = '#';

}  // namespace

platform::Result<uint8_t> GetKey(PortDriver& port, bool localMode, unsigned portNumber) {
  platform::Keyboard& keyboard = port.keyboard();
  if (localMode) {
    SCRIV_TRY(port.Flush());
    return keyboard.ReadKey();
  }
  // The local keyboard is looked at once; a key pressed there while the
  // door waits for the caller is seen by the next call.
  if (keyboard.KeyWaiting()) return keyboard.ReadKey();
  for (;;) {
    SCRIV_ASSIGN(uint8_t byte, port.FossilReceiveChar(portNumber));
    if (byte != kDroppedByte) return byte;
  }
}

}  // namespace terminal
