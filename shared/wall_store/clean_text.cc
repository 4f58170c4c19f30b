#include "shared/wall_store/clean_text.h"

#include <cstdint>

#include "platform/control_bytes.h"

namespace wall {
namespace {

bool Kept(uint8_t c) {
  return c == platform::kBackspace || c == platform::kCr || (c >= 0x20 && c <= 0x7d);
}

}  // namespace

std::optional<LineString> CleanText(const LineString& line) {
  LineString cut = line;
  cut.Truncate(kCleanedLength);
  if (cut.size() < kShortestLine) return std::nullopt;
  LineString kept;
  int dropped = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (Kept(cut[i])) {
      kept.Append(static_cast<char>(cut[i]));
    } else if (++dropped > kDroppedBytesAllowed) {
      return LineString();
    }
  }
  while (kept.size() < cut.size()) kept.Append(' ');
  return kept;
}

}  // namespace wall
