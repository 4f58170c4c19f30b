// The cleaning of a caller's typed line before it goes on the wall. The
// door cleans every posting with it, and the log reader cleans a logged
// line with it to find the entry the posting made.
#pragma once

#include <cstddef>
#include <optional>

#include "shared/text/line_string.h"

namespace wall {

using text::LineString;

inline constexpr std::size_t kCleanedLength = 68;
inline constexpr std::size_t kShortestLine = 3;
inline constexpr int kDroppedBytesAllowed = 15;

// Cut to 68 bytes; nullopt when fewer than 3 remain. Bytes other than BS,
// CR and 20 to 7D hex are dropped and made up for by spaces at the end; a
// line that loses more than 15 becomes empty.
std::optional<LineString> CleanText(const LineString& line);

}  // namespace wall
