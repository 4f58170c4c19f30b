/*
 * Builds the escaped parameter in one pass, adding each character's piece whole or stopping there.
 */
#include "door/terminal/rip_text.h"

#include <algorithm>

namespace terminal {

text::LineString RipTextParameter(std::string_view text, std::size_t room) {
  room = std::min(room, text::LineString::kCapacity);
  // Falls to 0 at the last dollar sign, which therefore stays bare: "$A$" becomes "$|TA$".
  auto dollarsLeft = static_cast<std::size_t>(std::count(text.begin(), text.end(), '$'));
  text::LineString out;
  for (char c : text) {
    std::string_view piece(&c, 1);
    const char escaped[] = {'\\', c};
    if (c == '\\' || c == '|' || c == '!') {
      piece = std::string_view(escaped, 2);
    } else if (c == '$' && --dollarsLeft > 0) {
      piece = "$|T";
    }
    if (out.size() + piece.size() > room) break;
    for (char byte : piece) out.Append(byte);
  }
  return out;
}

}  // namespace terminal
