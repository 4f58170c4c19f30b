/*
 * Checks the conversion between dates and seconds in both directions, then runs ParseTzutc over a
 * table of good and malformed values.
 */
#include "shared/echomail/packet_time.h"

#include <gtest/gtest.h>

namespace echomail {
namespace {

TEST(PacketTime, SecondsAndDatesAgree) {
  // The rows include the second before 1970, which is -1, and 2147483648, one more than a signed
  // 32-bit count can hold.
  struct Case {
    PacketDate date;
    int64_t seconds;
  } cases[] = {
      {{1970, 1, 1, 0, 0, 0}, 0},
      {{1969, 12, 31, 23, 59, 59}, -1},
      {{2000, 2, 29, 12, 0, 0}, 951825600},
      {{2026, 12, 25, 23, 59, 59}, 1798243199},
      {{2038, 1, 19, 3, 14, 8}, 2147483648},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsOf(c.date), c.seconds) << c.seconds;
    EXPECT_EQ(DateOfSeconds(c.seconds), c.date) << c.seconds;
  }
  // A date a day's seconds on is the next day, over month and year ends.
  EXPECT_EQ(DateOfSeconds(SecondsOf({2024, 2, 28, 10, 0, 0}) + 86400),
            (PacketDate{2024, 2, 29, 10, 0, 0}));
  EXPECT_EQ(DateOfSeconds(SecondsOf({2026, 12, 31, 23, 30, 0}) + 3600),
            (PacketDate{2027, 1, 1, 0, 30, 0}));
}

TEST(PacketTime, Tzutc) {
  // The bad rows fail at different checks: "+0100" has five characters, as a plus is not taken
  // off, while "--100" loses one minus and then fails on the other, which is not a digit.
  struct Case {
    const char* value;
    std::optional<int> minutes;
  } cases[] = {
      {"0000", 0},
      {"0100", 60},
      {"-0500", -300},
      {"0530", 330},
      {"-0930", -570},
      {"2359", 1439},
      {"+0100", std::nullopt},
      {"100", std::nullopt},
      {"01000", std::nullopt},
      {"2400", std::nullopt},
      {"0060", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"01a0", std::nullopt},
      {"--100", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTzutc(c.value), c.minutes) << c.value;
}

}  // namespace
}  // namespace echomail
