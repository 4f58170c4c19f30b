#include "shared/text/line_string.h"

namespace text {

LineString Join(const LineString& first, const LineString& second, const LineString& third,
                const LineString& fourth) {
  LineString joined = first;
  joined.Append(second.view()).Append(third.view()).Append(fourth.view());
  return joined;
}

LineString IntToText(int32_t value) { return LineString(std::to_string(value)); }

}  // namespace text
