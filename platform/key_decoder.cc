#include "platform/key_decoder.h"

#include <array>

#include "platform/control_bytes.h"

namespace platform {
namespace {

struct KeySequence {
  std::string_view bytes;
  ScanCode scanCode;
};

// xterm, VT220, rxvt and Linux console sequences for the keys that have no
// character, with the PC keyboard's scan codes.
constexpr std::array<KeySequence, 42> kSequences = {{
    {"\x1b[A", kUp},      {"\x1b[B", kDown},         {"\x1b[C", kRight},      {"\x1b[D", kLeft},
    {"\x1bOA", kUp},      {"\x1bOB", kDown},         {"\x1bOC", kRight},      {"\x1bOD", kLeft},
    {"\x1b[H", kHome},    {"\x1b[F", kEnd},          {"\x1bOH", kHome},       {"\x1bOF", kEnd},
    {"\x1b[1~", kHome},   {"\x1b[2~", kInsert},      {"\x1b[3~", kDeleteKey}, {"\x1b[4~", kEnd},
    {"\x1b[5~", kPageUp}, {"\x1b[6~", kPageDown},    {"\x1b[7~", kHome},      {"\x1b[8~", kEnd},
    {"\x1bOP", kF1},      {"\x1bOQ", kF2},           {"\x1bOR", kF3},         {"\x1bOS", kF4},
    {"\x1b[11~", kF1},    {"\x1b[12~", kF2},         {"\x1b[13~", kF3},       {"\x1b[14~", kF4},
    {"\x1b[15~", kF5},    {"\x1b[17~", kF6},         {"\x1b[18~", kF7},       {"\x1b[19~", kF8},
    {"\x1b[20~", kF9},    {"\x1b[21~", kF10},        {"\x1b[23~", kF11},      {"\x1b[24~", kF12},
    {"\x1b[[A", kF1},     {"\x1b[[B", kF2},          {"\x1b[[C", kF3},        {"\x1b[[D", kF4},
    {"\x1b[[E", kF5},     {"\x1b[G", kKeypadCentre},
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
