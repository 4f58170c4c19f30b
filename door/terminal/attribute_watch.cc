#include "door/terminal/attribute_watch.h"

namespace terminal {

void AttributeWatch::Feed(std::string_view sent) {
  for (char c : sent) {
    switch (escape_) {
      case Escape::kNone:
        if (c == '\x1b') escape_ = Escape::kEsc;
        break;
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
