// Key reading for the caller screen.
#include "shared/terminal/caller_screen.h"

namespace terminal {
namespace {

// Some terminals send it unasked; it is never a key.
constexpr uint8_t kDroppedByte = '#';

}  // namespace

platform::Result<uint8_t> CallerScreen::GetKey() {
  platform::Keyboard& keyboard = local_.keyboard();
  if (localMode_) {
    SCRIV_TRY(Flush());
    return keyboard.ReadKey();
  }
  // The local keyboard is looked at once; a key pressed there while the
  // door waits for the caller is seen by the next call.
  if (keyboard.KeyWaiting()) return keyboard.ReadKey();
  for (;;) {
    SCRIV_ASSIGN(uint8_t byte, port_.FossilReceiveChar());
    if (byte != kDroppedByte) return byte;
  }
}

}  // namespace terminal
