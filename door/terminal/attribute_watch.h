// Follows the text attribute settings (ESC [ ... m) in what is sent to the
// caller, so that the run can tell whether the last one left attributes on
// and end them before it goes. A sequence may arrive split over any number
// of sends.
#pragma once

#include <cstdint>
#include <string_view>

namespace terminal {

class AttributeWatch {
 public:
  // The bytes just sent, in order.
  void Feed(std::string_view sent);
  // True when the last completed attribute setting had a parameter other
  // than 0 (ESC[0m and ESC[m are resets; ESC[1;33m sets).
  bool AttributesOn() const { return attributesOn_; }

 private:
  // Where in an escape sequence the output stands.
  enum class Escape : uint8_t { kNone, kEsc, kCsi } escape_ = Escape::kNone;
  // The parameters of the sequence so far name an attribute.
  bool sgrSetsAttributes_ = false;
  bool attributesOn_ = false;
};

}  // namespace terminal
