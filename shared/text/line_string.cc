/*
 * Joins texts and turns numbers into decimal digits and back, leaving the 255-byte limit to
 * LineString.
 */
#include "shared/text/line_string.h"

namespace text {

LineString Join(const LineString& first, const LineString& second, const LineString& third,
                const LineString& fourth) {
  LineString joined = first;
  joined.Append(second.view()).Append(third.view()).Append(fourth.view());
  return joined;
}

LineString IntToText(int32_t value) { return LineString(std::to_string(value)); }

LineString TwoDigits(uint16_t value) {
  std::string digits = std::to_string(value);
  return LineString(digits.size() == 1 ? "0" + digits : digits);
}

std::optional<long> DecimalValue(std::string_view text, std::size_t mostDigits) {
  // Leading zeros count as digits here, so "007" is refused when mostDigits is 2. Nine digits at
  // most also keep the value within a 32-bit long.
  if (text.empty() || text.size() > mostDigits) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace text
