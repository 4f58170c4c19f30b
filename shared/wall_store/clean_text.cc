#include "shared/wall_store/clean_text.h"

#include <cstdint>
#include <string_view>

#include "platform/control_bytes.h"
#include "platform/cp437.h"
#include "shared/text/utf8.h"

namespace wall {
namespace {

// Stands for a UTF-8 character that is no letter: a byte never kept.
constexpr uint8_t kNoLetter = 0x7f;

bool Kept(uint8_t c, Letters letters) {
  return c == platform::kBackspace || c == platform::kCr || (c >= 0x20 && c <= 0x7d) ||
         (letters != Letters::kDropped && IsCp437Letter(c));
}

// Each well-formed UTF-8 character becomes one byte: a letter's form the
// letter, any other character a byte the cleaning drops (so that the
// bytes 80 to BF of, say, a typographic apostrophe do not pass as letters).
// Every other byte stays as it is.
LineString Utf8LettersDecoded(const LineString& line) {
  std::string_view bytes = line.view();
  LineString out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = text::Utf8Length(bytes.substr(i));
    if (length == 0) {
      out.Append(bytes[i++]);
      continue;
    }
    const uint8_t byte = platform::Utf8ToCp437(bytes.substr(i, length)).value_or(kNoLetter);
    out.Append(static_cast<char>(IsCp437Letter(byte) ? byte : kNoLetter));
    i += length;
  }
  return out;
}

}  // namespace

std::optional<LineString> CleanText(const LineString& line, Letters letters) {
  LineString cut = letters == Letters::kFromTerminal ? Utf8LettersDecoded(line) : line;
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
