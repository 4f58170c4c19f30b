/*
 * Escapes text for use as a RIPscrip parameter, stopping at the room given or at 255 bytes,
 * whichever is less.
 */
#include "shared/terminal/rip_text.h"

#include <algorithm>
#include <string>

namespace terminal {

text::LineString RipTextParameter(std::string_view text, std::size_t room) {
  room = std::min(room, text::LineString::kCapacity);
  auto dollarsLeft = static_cast<std::size_t>(std::count(text.begin(), text.end(), '$'));
  std::string out;
  for (char c : text) {
    std::string_view piece(&c, 1);
    std::string escaped;
    if (c == '\\' || c == '|' || c == '!') {
      escaped = {'\\', c};
      piece = escaped;
    } else if (c == '$' && --dollarsLeft > 0) {
      // Taken for every dollar sign but the last: in "a$b$" the count goes from 2 to 1 here, then
      // from 1 to 0, and the second stays bare.
      piece = "$|T";
    }
    // A piece goes in whole or not at all, so the cut cannot separate a backslash from the byte it
    // escapes.
    if (out.size() + piece.size() > room) break;
    out += piece;
  }
  return text::LineString(out);
}

}  // namespace terminal
