#include "platform/key_decoder.h"

#include <array>

#include "platform/control_bytes.h"

namespace platform {
namespace {

struct KeySequence {
  std::string_view bytes;
  uint8_t scanCode;
};

// xterm, VT220, rxvt and Linux console sequences for the keys that have no
// character, with the PC keyboard's scan codes.
constexpr std::array<KeySequence, 42> kSequences = {{
    {"\x1b[A", 72},    {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},   {"\x1bOA", 72},
    {"\x1bOB", 80},    {"\x1bOC", 77},   {"\x1bOD", 75},   {"\x1b[H", 71},   {"\x1b[F", 79},
    {"\x1bOH", 71},    {"\x1bOF", 79},   {"\x1b[1~", 71},  {"\x1b[2~", 82},  {"\x1b[3~", 83},
    {"\x1b[4~", 79},   {"\x1b[5~", 73},  {"\x1b[6~", 81},  {"\x1b[7~", 71},  {"\x1b[8~", 79},
    {"\x1bOP", 59},    {"\x1bOQ", 60},   {"\x1bOR", 61},   {"\x1bOS", 62},   {"\x1b[11~", 59},
    {"\x1b[12~", 60},  {"\x1b[13~", 61}, {"\x1b[14~", 62}, {"\x1b[15~", 63}, {"\x1b[17~", 64},
    {"\x1b[18~", 65},  {"\x1b[19~", 66}, {"\x1b[20~", 67}, {"\x1b[21~", 68}, {"\x1b[23~", 133},
    {"\x1b[24~", 134}, {"\x1b[[A", 59},  {"\x1b[[B", 60},  {"\x1b[[C", 61},  {"\x1b[[D", 62},
    {"\x1b[[E", 63},   {"\x1b[G", 76},
}};

// A control sequence longer than this is not waited for any further.
constexpr std::size_t kLongestSequence = 16;

// Length of the complete CSI or SS3 sequence at the start of `bytes`, 0 when
// it is not complete yet, or npos when `bytes` does not start one.
std::size_t ControlSequenceLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
  if (bytes[1] != '[') return std::string_view::npos;
  std::size_t i = 2;
  if (i < bytes.size() && bytes[i] == '[') ++i;  // Linux console F1 to F5
  for (; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7e) return i + 1;
    if (c < 0x20 || c > 0x3f) return i;  // broken off: drop what came before
  }
  return 0;
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes) {
  auto first = static_cast<uint8_t>(bytes[0]);
  if (first != kEsc) return {DecodedKey::Kind::kKey, 1, first, 0};
  if (bytes.size() == 1) return {DecodedKey::Kind::kPartial, 0, 0, 0};

  for (const KeySequence& seq : kSequences) {
    if (bytes.substr(0, seq.bytes.size()) == seq.bytes) {
      return {DecodedKey::Kind::kKey, seq.bytes.size(), 0, seq.scanCode};
    }
  }
  std::size_t length = ControlSequenceLength(bytes);
  if (length == std::string_view::npos) {
    // ESC followed by an ordinary byte: the Escape key, then that byte.
    return {DecodedKey::Kind::kKey, 1, kEsc, 0};
  }
  if (length == 0) {
    if (bytes.size() >= kLongestSequence) {
      return {DecodedKey::Kind::kNotAKey, bytes.size(), 0, 0};
    }
    return {DecodedKey::Kind::kPartial, 0, 0, 0};
  }
  return {DecodedKey::Kind::kNotAKey, length, 0, 0};
}

}  // namespace platform
