/*
 * Filters text one byte at a time into a LineString, blanks replacing control bytes.
 */
#include "shared/terminal/printable_text.h"

namespace terminal {

text::LineString PrintableText(std::string_view text) {
  text::LineString out;
  for (char c : text) out.Append(IsControlByte(static_cast<uint8_t>(c)) ? ' ' : c);
  return out;
}

}  // namespace terminal
