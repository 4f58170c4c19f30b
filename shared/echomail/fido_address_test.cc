/*
 * Checks parsing and formatting of addresses through two tables, the second of which also parses
 * its expected texts back.
 */
#include "shared/echomail/fido_address.h"

#include <gtest/gtest.h>

namespace echomail {
namespace {

// Compares whole optionals, so a refusal and each of the four numbers are checked by the same
// line.
TEST(FidoAddress, ParseTable) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<FidoAddress> want;
  };
  // The bad rows each break one rule: 32768 is one over the largest number, while 100000 already
  // fails on its six digits. The control byte's literal is split because a hex escape takes in all
  // hex digits after it, so "\x01" followed directly by "42" would be read as one escape.
  const Case cases[] = {
      {"node", "21:1/100", FidoAddress{21, 1, 100, 0}},
      {"point", "2:5020/1042.7", FidoAddress{2, 5020, 1042, 7}},
      {"point 0 written out", "2:5020/1042.0", FidoAddress{2, 5020, 1042, 0}},
      {"host node 0", "1:2/0", FidoAddress{1, 2, 0, 0}},
      {"largest numbers", "32767:32767/32767.32767", FidoAddress{32767, 32767, 32767, 32767}},
      {"zone 0", "0:1/100", std::nullopt},
      {"net over range", "2:32768/1", std::nullopt},
      {"six digits", "2:100000/1", std::nullopt},
      {"leading zero", "2:05020/1042", std::nullopt},
      {"sign", "2:+5020/1042", std::nullopt},
      {"negative", "2:-1/1042", std::nullopt},
      {"no zone", "5020/1042", std::nullopt},
      {"no node", "2:5020", std::nullopt},
      {"empty node", "2:5020/", std::nullopt},
      {"empty point", "2:5020/1042.", std::nullopt},
      {"two points", "2:5020/1042.7.1", std::nullopt},
      {"space inside", "2:5020/ 1042", std::nullopt},
      {"trailing space", "2:5020/1042 ", std::nullopt},
      {"domain", "2:5020/1042@fidonet", std::nullopt},
      {"slash before colon", "5020/2:1042", std::nullopt},
      {"two colons", "2:50:20/1042", std::nullopt},
      {"control byte",
       "2:5020/10\x01"
       "42",
       std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseAddress(c.text), c.want);
  }
}

TEST(FidoAddress, FormatTable) {
  struct Case {
    FidoAddress address;
    const char* want;
  };
  // A point of 0 must leave no ".0" behind.
  const Case cases[] = {
      {{21, 1, 100, 0}, "21:1/100"},
      {{2, 5020, 1042, 7}, "2:5020/1042.7"},
      {{1, 2, 0, 0}, "1:2/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FormatAddress(c.address), c.want);
    EXPECT_EQ(ParseAddress(c.want), c.address);
  }
}

}  // namespace
}  // namespace echomail
