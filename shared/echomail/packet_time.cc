/*
 * Turns packet dates into seconds and back through the platform's calendar, and reads a TZUTC
 * value by taking off one minus sign and checking the four digits left.
 */
#include "shared/echomail/packet_time.h"

#include "platform/calendar.h"

namespace echomail {

int64_t SecondsOf(const PacketDate& date) {
  return platform::CalendarSeconds(
      {date.year, date.month, date.day, date.hour, date.minute, date.second});
}

PacketDate DateOfSeconds(int64_t seconds) {
  const platform::LocalTime t = platform::CalendarTimeOf(seconds);
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::optional<int> ParseTzutc(std::string_view value) {
  bool west = false;
  if (!value.empty() && value.front() == '-') {
    west = true;
    value.remove_prefix(1);
  }
  if (value.size() != 4) return std::nullopt;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const int hours = (value[0] - '0') * 10 + (value[1] - '0');
  const int minutes = (value[2] - '0') * 10 + (value[3] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  const int total = hours * 60 + minutes;
  // The sign covers hours and minutes together: "-0930" gives -(9 * 60 + 30) = -570.
  return west ? -total : total;
}

}  // namespace echomail
