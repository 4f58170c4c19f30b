#include "shared/text/utf8.h"

#include <cstdint>

namespace text {
namespace {

struct Form {
  std::size_t length = 0;  // 0: no character starts with the byte
  uint8_t low = 0x80;      // the second byte's range
  uint8_t high = 0xbf;
};

Form FormOf(uint8_t lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return {2};
  if (lead == 0xe0) return {3, 0xa0};        // no overlong forms
  if (lead == 0xed) return {3, 0x80, 0x9f};  // no surrogates
  if (lead >= 0xe1 && lead <= 0xef) return {3};
  if (lead == 0xf0) return {4, 0x90};
  if (lead == 0xf4) return {4, 0x80, 0x8f};  // nothing past U+10FFFF
  if (lead >= 0xf1 && lead <= 0xf3) return {4};
  return {};
}

// How many bytes at the start of `bytes` begin one character, complete
// or cut short by the end of `bytes`: at least 2, or 0 when none does.
std::size_t CharacterStart(std::string_view bytes) {
  auto at = [bytes](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const Form form = FormOf(at(0));
  if (form.length == 0 || bytes.size() < 2) return 0;
  if (at(1) < form.low || at(1) > form.high) return 0;
  std::size_t i = 2;
  for (; i < form.length && i < bytes.size(); ++i) {
    if ((at(i) & 0xc0) != 0x80) return 0;
  }
  return i;
}

// The bytes of the key that starts `rest`.
std::size_t KeyLength(std::string_view rest) {
  std::size_t length = CharacterStart(rest);
  return length == 0 ? 1 : length;
}

}  // namespace

std::size_t Utf8Length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  std::size_t length = CharacterStart(bytes);
  return length == FormOf(static_cast<uint8_t>(bytes[0])).length ? length : 0;
}

bool IsUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t length = static_cast<uint8_t>(bytes.front()) < 0x80 ? 1 : Utf8Length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::size_t KeyCount(std::string_view line) {
  std::size_t keys = 0;
  for (std::size_t i = 0; i < line.size(); i += KeyLength(line.substr(i))) ++keys;
  return keys;
}

std::size_t LastKeyLength(std::string_view line) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < line.size(); i += last) last = KeyLength(line.substr(i));
  return last;
}

}  // namespace text
