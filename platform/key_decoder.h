// Turns the bytes a terminal sends for its keys into PC keyboard keys. The
// decoder does no I/O: it is fed the bytes waiting so far and answers "a
// key", "not yet" (the start of a sequence; a timer then settles whether a
// lone ESC was the Escape key) or "not a key" (a sequence to drop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

struct DecodedKey {
  enum class Kind {
    kKey,      // `consumed` bytes make one key
    kPartial,  // the bytes may be the start of a sequence: wait for more
    kNotAKey,  // `consumed` bytes are a sequence that names no key
  };
  Kind kind = Kind::kPartial;
  std::size_t consumed = 0;
  // For kKey: the character byte, or 0 when `scanCode` names the key.
  uint8_t byte = 0;
  uint8_t scanCode = 0;
};

// Decodes the first key in `bytes` (which must not be empty).
DecodedKey DecodeKey(std::string_view bytes);

}  // namespace platform
