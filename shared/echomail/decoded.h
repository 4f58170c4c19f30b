// What the decoders of the door's own echomail files give: the value, or
// why the bytes could not be taken as one. Those files are replaced whole
// by the programs, but may still be cut short by a full disk or edited by
// hand; nothing read from them is trusted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shared/echomail/read_result.h"

namespace echomail {

struct DecodeError {
  std::string what;  // "line 3: ..." or "offset 120: ..."
  // "<file>: <what>", one line for the sysop's report.
  std::string Describe(std::string_view file) const { return std::string(file) + ": " + what; }
};

template <typename T>
using Decoded = ReadResult<T, DecodeError>;

// A count or length as the files write it: decimal digits without sign or
// leading zero, at most `limit`.
inline std::optional<std::size_t> DecimalUpTo(std::string_view digits, std::size_t limit) {
  // More digits than the limit has is more than the limit, and never
  // overflows the sum below.
  if (digits.empty() || digits.size() > std::to_string(limit).size() ||
      (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

}  // namespace echomail
