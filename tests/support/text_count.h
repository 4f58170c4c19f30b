// How often a piece of text stands in another, overlaps included: how many
// times a screen, a log or a wall file shows a line.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

inline std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace testing_support
