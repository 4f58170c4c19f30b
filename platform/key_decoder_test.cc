/*
 * Feeds DecodeKey the start of a terminal's input and checks the verdict on its first item: a key,
 * a wait for more bytes, or bytes to drop. A table covers short inputs; a separate test covers a
 * sequence that never ends.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Kind = DecodedKey::Kind;

struct Case {
  const char* name;
  // Taken from a literal up to its first NUL, so no row written this way can hold a zero byte.
  std::string_view bytes;
  Kind kind;
  std::size_t consumed;
  uint8_t byte;
  // Nonzero only beside a zero byte: ESC [ A expects byte 0 and scan code 72.
  uint8_t scanCode;
};

TEST(DecodeKey, Table) {
  const Case cases[] = {
      {"plain letter", "a", Kind::kKey, 1, 'a', 0},
      {"letter before more", "ab", Kind::kKey, 1, 'a', 0},
      {"enter", "\r", Kind::kKey, 1, '\r', 0},
      {"lone ESC waits", "\x1b", Kind::kPartial, 0, 0, 0},
      {"cursor up", "\x1b[A", Kind::kKey, 3, 0, 72},
      {"cursor left, application mode", "\x1bOD", Kind::kKey, 3, 0, 75},
      {"delete", "\x1b[3~", Kind::kKey, 4, 0, 83},
      {"F1 xterm", "\x1bOP", Kind::kKey, 3, 0, 59},
      {"F10 vt220", "\x1b[21~", Kind::kKey, 5, 0, 68},
      {"F1 linux console", "\x1b[[A", Kind::kKey, 4, 0, 59},
      {"F12", "\x1b[24~", Kind::kKey, 5, 0, 134},
      {"sequence followed by a key", "\x1b[Bx", Kind::kKey, 3, 0, 80},
      {"started CSI waits", "\x1b[", Kind::kPartial, 0, 0, 0},
      {"started parameters wait", "\x1b[2", Kind::kPartial, 0, 0, 0},
      {"started SS3 waits", "\x1bO", Kind::kPartial, 0, 0, 0},
      {"unknown CSI is dropped whole", "\x1b[1;5A", Kind::kNotAKey, 6, 0, 0},
      {"ESC then a letter is the Escape key", "\x1bx", Kind::kKey, 1, 0x1b, 0},
      {"ESC ESC is the Escape key first", "\x1b\x1b", Kind::kKey, 1, 0x1b, 0},
      {"broken CSI is dropped up to the break", "\x1b[1\x01", Kind::kNotAKey, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedKey key = DecodeKey(c.bytes);
    EXPECT_EQ(key.kind, c.kind);
    // The 0 that partial rows give for consumed is never compared.
    if (c.kind != Kind::kPartial) {
      EXPECT_EQ(key.consumed, c.consumed);
    }
    if (c.kind == Kind::kKey) {
      EXPECT_EQ(key.byte, c.byte);
      EXPECT_EQ(key.scanCode, c.scanCode);
    }
  }
}

TEST(DecodeKey, EndlessParametersStopWaiting) {
  // 42 bytes with no final letter: no longer kPartial, and all 42 must be consumed, so that no
  // digit is left over as a key.
  std::string bytes = "\x1b[" + std::string(40, '1');
  DecodedKey key = DecodeKey(bytes);
  EXPECT_EQ(key.kind, Kind::kNotAKey);
  EXPECT_EQ(key.consumed, bytes.size());
}

}  // namespace
}  // namespace platform
