// Text that came from a caller or a drop file, as other callers' terminals
// are to get it: drawn, never obeyed. A control byte (00 to 1F hex, 7F hex)
// would act on the terminal instead of being drawn: move the cursor, ring
// the bell, or start an escape sequence that retitles the window, redraws
// the screen or answers back. Such a byte becomes a blank, which keeps the
// text's length and the cells it takes, and keeps apart the words that a
// TAB separated. Every other byte stays as it is: 20 to 7E hex, and 80 to
// FF hex, the glyphs of code page 437.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/text/line_string.h"

namespace terminal {

constexpr bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7f; }

// `text` with each control byte turned into a blank (at most 255 bytes).
text::LineString PrintableText(std::string_view text);

}  // namespace terminal
