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
// cedilla to U diaeresis, a acute to N tilde), which the wall keeps while the graphics around them
// go.
constexpr bool IsCp437Letter(uint8_t c) {
  return (c >= 0x80 && c <= 0x9a) || (c >= 0xa0 && c <= 0xa5);
}

// Whether the letters are kept: a wall saved by an older door dropped them
// as well, so the log reader also tries that to match the entries it holds.
enum class Letters { kKept, kDropped };

// First, with the letters kept, each well-formed UTF-8 character becomes
// one byte: one of the letters (C3 A9 hex, e acute, is 82 hex) or else a
// byte that is dropped; the terminal of a caller that the door was not
// told speaks UTF-8 sends these. Then cut to 68 bytes;
// nullopt when fewer than 3 remain. Bytes other than BS, CR, 20 to 7D hex
// and the letters are dropped and made up for by spaces at the end; a line
// that loses more than 15 becomes empty.
std::optional<LineString> CleanText(const LineString& line, Letters letters = Letters::kKept);

}  // namespace wall
