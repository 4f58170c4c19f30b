#include "shared/wall_store/clean_text.h"

#include <cstdint>
#include <string_view>

#include "platform/control_bytes.h"
#include "platform/cp437.h"

namespace wall {
namespace {

// Stands for a UTF-8 character that is no letter: a byte never kept.
constexpr uint8_t kNoLetter = 0x7f;

bool Kept(uint8_t c, Letters letters) {
  return c == platform::kBackspace || c == platform::kCr || (c >= 0x20 && c <= 0x7d) ||
         (letters == Letters::kKept && IsCp437Letter(c));
}

// The length of the well-formed, shortest UTF-8 form of one character at
// the start of `rest`; 0 when there is none.
std::size_t Utf8Length(std::string_view rest) {
  auto at = [rest](std::size_t i) { return static_cast<uint8_t>(rest[i]); };
  const uint8_t lead = at(0);
  std::size_t length = 0;
  uint8_t low = 0x80;  // the second byte's range
  uint8_t high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing past U+10FFFF
  }
  if (length == 0 || rest.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((at(i) & 0xc0) != 0x80) return 0;
  }
  return length;
}

// Each well-formed UTF-8 character becomes one byte: a letter's form the
// letter, any other character a byte the cleaning drops (so that the
// bytes 80 to BF of, say, a typographic apostrophe do not pass as letters).
// Every other byte stays as it is.
LineString Utf8LettersDecoded(const LineString& line) {
  std::string_view bytes = line.view();
  LineString out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8Length(bytes.substr(i));
    if (length == 0) {
      out.Append(bytes[i++]);
      continue;
    }
    std::string_view character = bytes.substr(i, length);
    char decoded = static_cast<char>(kNoLetter);
    for (int b = 0x80; b <= 0xa5; ++b) {
      auto letter = static_cast<uint8_t>(b);
      if (IsCp437Letter(letter) && platform::kCp437Utf8[letter] == character) {
        decoded = static_cast<char>(letter);
      }
    }
    out.Append(decoded);
    i += length;
  }
  return out;
}

}  // namespace

std::optional<LineString> CleanText(const LineString& line, Letters letters) {
  LineString cut = letters == Letters::kKept ? Utf8LettersDecoded(line) : line;
  cut.Truncate(kCleanedLength);
  if (cut.size() < kShortestLine) return std::nullopt;
  LineString kept;
  int dropped = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (Kept(cut[i], letters)) {
      kept.Append(static_cast<char>(cut[i]));
    } else if (++dropped > kDroppedBytesAllowed) {
      return LineString();
    }
  }
  while (kept.size() < cut.size()) kept.Append(' ');
  return kept;
}

}  // namespace wall
