/*
 * Checks the bounded record of MSGIDs and its text form against fixed expectations, using its
 * public methods alone. The first tests fill a record in memory and look at which MSGIDs stay, in
 * what order and in which form, and at the serials given. The later ones pass a record through
 * Encode and Decode, then feed Decode cut, changed and badly formed text. Each test builds its own
 * records, so the order the tests run in does not matter.
 */
#include "shared/echomail/dupe_record.h"

#include <gtest/gtest.h>

namespace echomail {
namespace {

TEST(DupeRecord, HoldsTheNewestAndDropsTheOldest) {
  DupeRecord record;
  // Adds 4099 MSGIDs, numbered 0 to 4098, to a record that holds 4096: 0, 1 and 2 drop out and 3
  // is the oldest left.
  for (std::size_t k = 0; k < kMaxDupes + 3; ++k) record.Add("21:1/100 " + std::to_string(k));
  EXPECT_EQ(record.keys().size(), kMaxDupes);
  EXPECT_FALSE(record.Contains("21:1/100 0"));
  EXPECT_FALSE(record.Contains("21:1/100 2"));
  EXPECT_TRUE(record.Contains("21:1/100 3"));
  EXPECT_TRUE(record.Contains("21:1/100 " + std::to_string(kMaxDupes + 2)));
  // Seen again, a MSGID is the newest once more, not held twice.
  record.Add("21:1/100 3");
  // The record was full with 4 as its oldest, since 3 had just moved to the end, so this new MSGID
  // pushes out 4 and not 3.
  record.Add("21:1/100 9999999");
  EXPECT_EQ(record.keys().size(), kMaxDupes);
  EXPECT_TRUE(record.Contains("21:1/100 3"));
  EXPECT_FALSE(record.Contains("21:1/100 4"));
  EXPECT_EQ(record.keys().back(), "21:1/100 9999999");
}

TEST(DupeRecord, ALongMsgidIsHeldByItsHash) {
  DupeRecord record;
  std::string longer(500, 'x');
  record.Add(longer);
  EXPECT_TRUE(record.Contains(longer));
  EXPECT_FALSE(record.Contains(std::string(500, 'y')));
  // A long MSGID must not be cut to its first 100 bytes, or two that differ only later would count
  // as the same message.
  EXPECT_FALSE(record.Contains(longer.substr(0, kMaxDupeKeyBytes)));
  // The kept form is "~" and 16 hex digits, 17 bytes whatever the length of the MSGID.
  EXPECT_EQ(record.keys().back().size(), 17u);
}

TEST(DupeRecord, NextSerialIsNeverOneGivenBefore) {
  struct Case {
    const char* name;
    uint32_t last;
    int64_t now;
    uint32_t want;
  };
  // After FFFFFFFF hex the serial wraps to 1, not 0, because 0 is what a record that has given no
  // serial holds.
  const Case cases[] = {
      {"the time", 100, 1700000000, 1700000000},
      {"same second", 1700000000, 1700000000, 1700000001},
      {"clock set back", 1700000005, 1699990000, 1700000006},
      {"a time before 1970", 7, -50, 8},
      {"the last serial of all", 0xFFFFFFFFu, 1700000000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DupeRecord record;
    record.NextSerial(c.last);  // a fresh record's first serial is the time given
    ASSERT_EQ(record.lastSerial(), c.last);
    EXPECT_EQ(record.NextSerial(c.now), c.want);
    EXPECT_EQ(record.lastSerial(), c.want);
  }
}

TEST(DupeRecord, EncodesAndDecodesEveryByte) {
  DupeRecord record;
  record.NextSerial(0x6770a1b2);
  record.Add("21:1/100 6770a000");
  // The length is given because the text has a zero byte after "odd", where a plain C string would
  // end. The FF byte stays raw: only bytes below 20 hex, 7F hex and "%" are escaped.
  record.Add(std::string("odd\0\r\n%\x7f\xff id", 12));
  record.Add(std::string(300, 'z'));
  const std::string encoded = record.Encode();
  // Only the start is compared, as the third MSGID is 300 bytes long and its line is a hash.
  EXPECT_TRUE(encoded.starts_with(
      "serial 6770a1b2 msgids 3\n21:1/100 6770a000\nodd%00%0d%0a%25%7f\xff id\n"))
      << encoded;
  auto back = DupeRecord::Decode(encoded);
  ASSERT_TRUE(back.ok()) << back.error().what;
  EXPECT_EQ(back->keys(), record.keys());
  EXPECT_EQ(back->lastSerial(), 0x6770a1b2u);
  // The decoded record finds the long MSGID only if hashing it again gives the key read from the
  // file.
  EXPECT_TRUE(back->Contains(std::string(300, 'z')));
  auto empty = DupeRecord::Decode("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->keys().empty());
  EXPECT_EQ(empty->lastSerial(), 0u);
}

TEST(DupeRecord, HostileOrCutFilesAreErrorsNeverAnEmptyRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const std::string head = "serial 00000001 msgids 1\n";
  const std::string bad = "line 1: not \"serial <8 hex digits> msgids <count>\"";
  // The last row has no "serial" line either, yet the size error is expected: the size must be
  // tested before the first line is read.
  const Case cases[] = {
      {"no serial line", "21:1/100 1\n", bad},
      {"old head", "serial 00000001\n21:1/100 1\n", bad},
      {"short serial", "serial 1234567 msgids 1\n", bad},
      {"serial not hex", "serial 1234567g msgids 1\n", bad},
      {"count over the bound", "serial 00000001 msgids 4097\n", bad},
      {"count with a sign", "serial 00000001 msgids +1\n", bad},
      {"no count", "serial 00000001 msgids \n", bad},
      {"cut in the serial", "serial 0000", "line 1: the line has no end"},
      {"cut in a MSGID", head + "21:1/10", "line 2: the line has no end"},
      {"cut between MSGIDs", "serial 00000001 msgids 2\n21:1/100 1\n",
       "line 3: fewer MSGIDs than the first line gives"},
      {"more than counted", head + "a\nb\n", "line 3: more MSGIDs than the first line gives"},
      {"empty line", head + "\n", "line 2: an empty line"},
      {"raw CR", head + "a\rb\n", "line 2: a control byte not written as %XX"},
      {"escape cut", head + "ab%4\n", "line 2: a \"%\" without two hex digits"},
      {"escape not hex", head + "ab%zz\n", "line 2: a \"%\" without two hex digits"},
      {"escape at the end", head + "ab%\n", "line 2: a \"%\" without two hex digits"},
      {"long MSGID", head + std::string(101, 'a') + "\n", "line 2: a MSGID longer than 100 bytes"},
      {"too big", std::string(kMaxDupeFileBytes + 1, 'a'), "more than 2097152 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = DupeRecord::Decode(c.bytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().what, c.error);
    EXPECT_EQ(decoded.error().Describe("Echomail.dup"), "Echomail.dup: " + c.error);
  }
}

// Every cut of a good record fails; every byte of it changed decodes or
// fails without fault (the sanitizers watch the reads).
TEST(DupeRecord, EveryCutAndEveryByteChangedIsSafe) {
  DupeRecord record;
  record.NextSerial(42);
  record.Add("21:1/100 0000002a");
  record.Add(std::string("a%\x01", 3));
  const std::string encoded = record.Encode();
  // Starts at 1 because zero bytes are a good, empty record. The longest cut lacks only the final
  // line end and must still fail.
  for (std::size_t cut = 1; cut < encoded.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(DupeRecord::Decode(encoded.substr(0, cut)).ok());
  }
  for (std::size_t at = 0; at < encoded.size(); ++at) {
    for (int byte : {0, int{'%'}, int{'\n'}, 0xff}) {
      std::string changed = encoded;
      changed[at] = static_cast<char>(byte);
      auto decoded = DupeRecord::Decode(changed);
      if (decoded.ok()) {
        // None of the four bytes is a digit, so a change cannot raise the count of 2 in the first
        // line, and a record that still decodes holds no more than that.
        EXPECT_LE(decoded->keys().size(), 2u);
      } else {
        EXPECT_FALSE(decoded.error().what.empty());
      }
    }
  }
}

}  // namespace
}  // namespace echomail
