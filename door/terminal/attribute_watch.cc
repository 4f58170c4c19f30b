#include "door/terminal/attribute_watch.h"

#include <cstring>

namespace terminal {

void AttributeWatch::Feed(std::string_view sent) {
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const char c = sent[i];
    switch (escape_) {
      case Escape::kNone: {
        // Text between sequences is passed over whole, up to the next ESC.
        const void* esc = std::memchr(sent.data() + i, '\x1b', sent.size() - i);
        if (esc == nullptr) return;
        i = static_cast<std::size_t>(static_cast<const char*>(esc) - sent.data());
        escape_ = Escape::kEsc;
        break;
      }
      case Escape::kEsc:
        if (c == '[') {
          escape_ = Escape::kCsi;
          sgrSetsAttributes_ = false;
        } else if (c != '\x1b') {
          escape_ = Escape::kNone;
        }
        break;
      case Escape::kCsi:
        // Parameters that are all 0 (or none) reset the attributes; any
        // other number sets one.
        if (c >= '1' && c <= '9') sgrSetsAttributes_ = true;
        if (c == '\x1b') {
          escape_ = Escape::kEsc;
        } else if (c >= 0x40 && c <= 0x7e) {
          if (c == 'm') attributesOn_ = sgrSetsAttributes_;
          escape_ = Escape::kNone;
        }
        break;
    }
  }
}

}  // namespace terminal
