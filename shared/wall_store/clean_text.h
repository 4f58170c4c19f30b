// The cleaning of a caller's typed line before it goes on the wall. The
// door cleans every posting with it, and the log reader cleans a logged
// line with it to find the entry the posting made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "shared/text/line_string.h"

namespace wall {

using text::LineString;

inline constexpr std::size_t kCleanedLength = 68;
inline constexpr std::size_t kShortestLine = 3;
inline constexpr int kDroppedBytesAllowed = 15;

// Code page 437's accented Latin letters (80 to 9A and A0 to A5 hex: C
// cedilla to U diaeresis, a acute to N tilde), which the wall keeps while
// the graphics around them go.
constexpr bool IsCp437Letter(uint8_t c) {
  return (c >= 0x80 && c <= 0x9a) || (c >= 0xa0 && c <= 0xa5);
}

// What the letters of a line are.
enum class Letters {
  // Kept; the bytes are as the caller's terminal sent them, which may be
  // UTF-8 the door was not told of (a BBS that passes the bytes through):
  // each well-formed UTF-8 character counts as one byte, one of the
  // letters (C3 A9 hex, e acute, is 82 hex) or else a byte that is dropped.
  kFromTerminal,
  // Kept; the bytes are code page 437 (a UTF-8 line already gave each
  // character as its code page 437 byte).
  kCp437,
  // Dropped with the graphics, as a wall saved by an older door has them,
  // which the log reader also tries in order to match the entries it holds.
  kDropped,
};

// The letters read as `letters` says, then cut to 68 bytes; nullopt when
// fewer than 3 remain. Bytes other than BS, CR, 20 to 7D hex and the kept
// letters are dropped and made up for by spaces at the end; a line that
// loses more than 15 becomes empty.
std::optional<LineString> CleanText(const LineString& line,
                                    Letters letters = Letters::kFromTerminal);

}  // namespace wall
