// Dates of echomail messages as moments: a packed message's date is the
// writing board's local time, and its TZUTC kludge says how far that is from
// UTC, so two boards' postings can be put in the order they were made.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shared/echomail/packet.h"

namespace echomail {

// Seconds from 1970-01-01 00:00:00 of the date read as UTC (proleptic
// Gregorian calendar; no leap seconds).
int64_t SecondsOf(const PacketDate& date);
// The date `seconds` after 1970-01-01 00:00:00.
PacketDate DateOfSeconds(int64_t seconds);

// A TZUTC kludge's value, "[-]hhmm" (the hours 00 to 23, the minutes 00 to
// 59), as minutes east of UTC; nullopt for anything else.
std::optional<int> ParseTzutc(std::string_view value);

}  // namespace echomail
