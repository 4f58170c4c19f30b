// Case folding as DOS does it: only the letters a to z have another case;
// every other byte, code page 437 letters included, stays as it is.
#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

constexpr char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperCase(x) == UpperCase(y); });
}

}  // namespace platform
