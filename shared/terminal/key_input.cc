// Key reading for the caller screen.
#include "platform/control_bytes.h"
#include "platform/key_decoder.h"
#include "shared/terminal/caller_screen.h"

namespace terminal {
namespace {

using platform::DecodedKey;

// Some terminals send it unasked; it is never a key.
constexpr uint8_t kDroppedByte = '#';

}  // namespace

platform::Result<Key> CallerScreen::GetKey() {
  if (localMode_) {
    SCRIV_TRY(Flush());
    return LocalKey();
  }
  // The local keyboard is looked at once; a key pressed there while the
  // door waits for the caller is seen by the next call.
  if (callerBytes_.empty() && local_.keyboard().KeyWaiting()) return LocalKey();
  return CallerKey();
}

// The PC keyboard's convention: a key without a character is 0, then its
// scan code.
platform::Result<Key> CallerScreen::LocalKey() {
  platform::Keyboard& keyboard = local_.keyboard();
  SCRIV_ASSIGN(uint8_t byte, keyboard.ReadKey());
  if (byte != 0) return Key{byte, 0};
  SCRIV_ASSIGN(uint8_t scanCode, keyboard.ReadKey());
  return Key{0, scanCode};
}

platform::Result<Key> CallerScreen::CallerKey() {
  for (;;) {
    if (callerBytes_.empty()) {
      SCRIV_ASSIGN(uint8_t byte, CallerByte());
      callerBytes_ += static_cast<char>(byte);
    }
    DecodedKey decoded = platform::DecodeKey(callerBytes_);
    if (decoded.kind == DecodedKey::Kind::kPartial) {
      SCRIV_ASSIGN(std::optional<uint8_t> more, CallerByteWithin(kCallerSequenceWaitMs));
      if (more) {
        callerBytes_ += static_cast<char>(*more);
        continue;
      }
      // Nothing more came: a lone ESC is the Escape key, a sequence that
      // broke off is no key.
      bool lone = callerBytes_.size() == 1;
      callerBytes_.clear();
      if (lone) return Key{platform::kEsc, 0};
      continue;
    }
    callerBytes_.erase(0, decoded.consumed);
    if (decoded.kind == DecodedKey::Kind::kKey) return Key{decoded.byte, decoded.scanCode};
  }
}

platform::Result<uint8_t> CallerScreen::CallerByte() {
  for (;;) {
    SCRIV_ASSIGN(uint8_t byte, port_.FossilReceiveChar());
    if (byte != kDroppedByte) return byte;
  }
}

platform::Result<std::optional<uint8_t>> CallerScreen::CallerByteWithin(int ms) {
  for (;;) {
    SCRIV_ASSIGN(std::optional<uint8_t> byte, port_.ReceiveCharWithin(ms));
    if (!byte || *byte != kDroppedByte) return byte;
  }
}

}  // namespace terminal
