/*
 * Tests the packet writer and reader against each other and against bytes written out by hand.
 * Header and Message build the header and posting that the packet tests start from and alter.
 * WritePacket packs them, and ReadPacket takes the bytes back, in some tests after they have been
 * cut or overwritten. SplitEchoText then takes a message's text apart for comparison with the
 * fields it was made from. Expected offsets depend on the lengths of Message's names and subject,
 * so changing those moves them.
 */
#include "shared/echomail/packet.h"

#include <gtest/gtest.h>

#include <memory>

#include "shared/echomail/echo_text.h"

namespace echomail {
namespace {

// "6e 00 64" as bytes.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    // The cast keeps the byte's bits where char is signed: "ea" is 234 to stoi and the byte 0xEA
    // here.
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    i += 2;
  }
  return out;
}

// The password is two bytes shorter than its field, so the packet pads it with two zeros, and a
// header read back equals this one only if they are dropped.
PacketHeader Header(FidoAddress origin) {
  PacketHeader h;
  h.origin = origin;
  h.destination = {21, 1, 100, 0};
  h.created = {2026, 12, 25, 23, 41, 7};
  h.revisionMajor = 1;
  h.revisionMinor = 2;
  h.password = "SECRET";
  return h;
}

// The origin set here goes into the MSGID and Origin lines; the packed message's own addresses
// come from the packet header. A test that gives the header another origin must set m.origin too
// if the two are to agree.
EchoMessage Message(std::string from, std::vector<std::string> lines, uint32_t serial) {
  EchoMessage m;
  m.area = "SCRIV_WALL";
  m.from = std::move(from);
  m.subject = "Wall";
  m.written = {2026, 12, 25, 23, 40, 59};
  m.origin = {21, 3, 110, 0};
  m.msgidSerial = serial;
  m.tzutcMinutes = 60;
  m.pid = "Scrivlet 1.0";
  m.lines = std::move(lines);
  m.tearLine = "Scrivlet";
  m.originText = "The Board";
  m.seenBy = {{1, 100}, {3, 110}};
  m.path = {{3, 110}};
  return m;
}

// The header, byte for byte: offsets 0-57 of a type 2+ packet.
TEST(WritePacket, HeaderBytes) {
  struct Case {
    const char* name;
    FidoAddress origin;
    const char* hex;
  };
  // Numbers are stored low byte first: "ea 07" is 0x07EA, 2026. The second row differs from the
  // first in three places: ff ff at 20, the net 3 at 38 and the point 7 at 50.
  const Case cases[] = {
      {"from a node",
       {21, 3, 110, 0},
       // orig node, dest node, year 2026, month 11 (December), day 25, 23:41:07
       "6e 00 64 00 ea 07 0b 00 19 00 17 00 29 00 07 00 "
       // baud 0, type 2, orig net 3, dest net 1, product low, revision major
       "00 00 02 00 03 00 01 00 fe 01 "
       // password
       "53 45 43 52 45 54 00 00 "
       // zones (the type 2 copy), auxNet 0, capability copy 0100, product high, minor
       "15 00 15 00 00 00 00 01 00 02 "
       // capability word 0001, zones, points, product data
       "01 00 15 00 15 00 00 00 00 00 00 00 00 00"},
      {"from a point: net -1 at 20, the net at 38",
       {21, 3, 110, 7},
       "6e 00 64 00 ea 07 0b 00 19 00 17 00 29 00 07 00 "
       "00 00 02 00 ff ff 01 00 fe 01 "
       "53 45 43 52 45 54 00 00 "
       "15 00 15 00 03 00 00 01 00 02 "
       "01 00 15 00 15 00 07 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string packet = WritePacket(Header(c.origin), {});
    const std::string want = FromHex(c.hex);
    // Catches a miscounted row of the table before the difference is blamed on WritePacket.
    ASSERT_EQ(want.size(), kPacketHeaderBytes);
    EXPECT_EQ(packet, want + std::string(2, '\0'));

    auto read = ReadPacket(packet);
    ASSERT_TRUE(read.ok()) << read.error().Describe();
    EXPECT_TRUE(read->typeTwoPlus);
    EXPECT_EQ(read->header, Header(c.origin));
    EXPECT_TRUE(read->messages.empty());
    EXPECT_TRUE(read->warnings.empty());
  }
}

TEST(WritePacket, MessageBytes) {
  EchoMessage m = Message("Ann", {"Hello \x8e there"}, 0x1a2b3c4d);
  const std::string packet = WritePacket(Header({21, 3, 110, 0}), {m});
  // Seven two-byte numbers come first: type, nodes, nets, attribute and cost. The length 33 is
  // given because a plain literal would end at the date's NUL: 20 bytes of date, 4 for each name
  // and 5 for the subject.
  const std::string want = FromHex("02 00 6e 00 64 00 03 00 01 00 00 00 00 00") +
                           std::string("25 Dec 26  23:40:59\0All\0Ann\0Wall\0", 33) +
                           "AREA:SCRIV_WALL\r"
                           "\x01MSGID: 21:3/110 1a2b3c4d\r"
                           "\x01TZUTC: 0100\r"
                           "\x01PID: Scrivlet 1.0\r"
                           "Hello \x8e there\r"
                           "--- Scrivlet\r"
                           " * Origin: The Board (21:3/110)\r"
                           "SEEN-BY: 1/100 3/110\r"
                           "\x01PATH: 3/110\r" +
                           std::string(3, '\0');  // the text's NUL, the packet's end
  EXPECT_EQ(packet.substr(kPacketHeaderBytes), want);
}

TEST(WritePacket, FieldsCutAndNulsLeftOut) {
  EchoMessage m = Message(std::string(40, 'F'), {"a\rb\0c"}, 1);
  // The literal in the braces above ends at its NUL, so the line is set again with its length to
  // get all five bytes. Without the CR and the NUL it comes back as "abc".
  m.lines[0] = std::string("a\rb\0c", 5);
  m.to = std::string(36, 'T');
  m.subject = std::string(80, 'S');
  PacketHeader h = Header({21, 3, 110, 0});
  h.password = "TOOLONGPASSWORD";
  auto read = ReadPacket(WritePacket(h, {m}));
  ASSERT_TRUE(read.ok()) << read.error().Describe();
  EXPECT_EQ(read->header.password, "TOOLONGP");
  ASSERT_EQ(read->messages.size(), 1u);
  EXPECT_EQ(read->messages[0].to, std::string(35, 'T'));
  EXPECT_EQ(read->messages[0].from, std::string(35, 'F'));
  EXPECT_EQ(read->messages[0].subject, std::string(71, 'S'));
  EXPECT_EQ(SplitEchoText(read->messages[0].text).body, std::vector<std::string>{"abc"});
}

TEST(WritePacket, SeenByWrapsAndNamesTheNetAgain) {
  EchoMessage m = Message("Ann", {"x"}, 1);
  m.seenBy.clear();
  for (uint16_t node = 10000; node < 10020; ++node) m.seenBy.push_back({5020, node});
  auto read = ReadPacket(WritePacket(Header({21, 3, 110, 0}), {m}));
  ASSERT_TRUE(read.ok());
  const std::string& text = read->messages[0].text;
  std::size_t lines = 0;
  for (std::size_t at = text.find("SEEN-BY:"); at != std::string::npos;
       at = text.find("SEEN-BY:", at + 1)) {
    const std::size_t end = text.find('\r', at);
    EXPECT_LE(end - at, 79u);
    EXPECT_EQ(text.substr(at, 14), "SEEN-BY: 5020/");
    ++lines;
  }
  // Eleven nodes fit in 79 bytes when a line names the net once: 9 for "SEEN-BY: ", 10 for
  // "5020/10000" and 6 for each of ten more. The other nine take the second line. With the net on
  // every node only six would fit, making four lines.
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(SplitEchoText(text).seenBy, m.seenBy);
}

TEST(ReadPacket, RoundTripOfSeveralMessages) {
  // The second message has control bytes in its name and body, an empty line and the largest
  // serial; the third has no body and a serial that needs its leading zeros.
  std::vector<EchoMessage> sent = {
      Message("Ann", {"first"}, 1),
      Message("B\x07ob\x1b[H", {"\x1b[31mred\x1b[0m", "", "third line"}, 0xffffffff),
      Message("Cy", {}, 0x00000010),
  };
  sent[2].tzutcMinutes = -330;
  sent[2].pid.clear();
  sent[2].tearLine.clear();
  sent[2].origin = {2, 5020, 1042, 7};
  const PacketHeader header = Header({2, 5020, 1042, 7});
  auto read = ReadPacket(WritePacket(header, sent));
  ASSERT_TRUE(read.ok()) << read.error().Describe();
  EXPECT_EQ(read->header, header);
  ASSERT_EQ(read->messages.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const PackedMessage& got = read->messages[i];
    EXPECT_EQ(got.from, sent[i].from);
    EXPECT_EQ(got.to, "All");
    EXPECT_EQ(got.subject, "Wall");
    EXPECT_EQ(got.written, sent[i].written);
    // The packed addresses are the packet header's, so they are 5020/1042 even for the first two
    // messages, whose own origin, checked below from the text, is still 21:3/110.
    EXPECT_EQ(got.origNet, 5020);
    EXPECT_EQ(got.origNode, 1042);
    EXPECT_EQ(got.destNet, 1);
    EXPECT_EQ(got.destNode, 100);
    const EchoText t = SplitEchoText(got.text);
    EXPECT_EQ(t.area, "SCRIV_WALL");
    EXPECT_EQ(t.msgidAddress, sent[i].origin);
    EXPECT_EQ(t.msgidSerial, sent[i].msgidSerial);
    EXPECT_EQ(t.body, sent[i].lines);
    EXPECT_EQ(t.tearLine, sent[i].tearLine);
    EXPECT_EQ(t.originAddress, sent[i].origin);
    EXPECT_EQ(t.seenBy, sent[i].seenBy);
    EXPECT_EQ(t.path, sent[i].path);
    EXPECT_TRUE(t.problems.empty());
  }
  const EchoText last = SplitEchoText(read->messages[2].text);
  // MSGID is written first and TZUTC next, so index 1 is TZUTC: 330 minutes west are 5 hours 30,
  // "-0530".
  ASSERT_GE(last.kludges.size(), 2u);
  EXPECT_EQ(last.kludges[1].value, "-0530");
  EXPECT_EQ(last.msgid, "2:5020/1042.7 00000010");
}

// Every prefix of a small packet, each in a buffer of its own size, so that
// the sanitizer sees any read past its end.
TEST(ReadPacket, EveryTruncationIsAClearError) {
  const std::string packet =
      WritePacket(Header({21, 3, 110, 0}), {Message("Ann", {"one"}, 1), Message("Bo", {}, 2)});
  for (std::size_t n = 0; n < packet.size(); ++n) {
    SCOPED_TRACE(n);
    auto buffer = std::make_unique<char[]>(n == 0 ? 1 : n);
    packet.copy(buffer.get(), n);
    auto read = ReadPacket(std::string_view(buffer.get(), n));
    ASSERT_FALSE(read.ok());
    // The error may lie at n itself, where the first lacking byte would be, but not beyond it. The
    // word "ends" tells a cut packet from one reported as malformed in some other way.
    EXPECT_LE(read.error().offset, n);
    EXPECT_NE(read.error().what.find("ends"), std::string::npos) << read.error().Describe();
  }
}

TEST(ReadPacket, MalformedTable) {
  const std::string good = WritePacket(Header({21, 3, 110, 0}), {Message("Ann", {"one"}, 1)});
  const std::size_t message = kPacketHeaderBytes;
  // The 14 bytes of fixed fields and the 20 of the date come before the to-name.
  const std::size_t toName = message + 34;
  struct Case {
    const char* name;
    std::string bytes;
    ReadLimits limits;
    std::size_t offset;
    const char* what;
  };
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string out = good;
    out.replace(at, bytes.size(), bytes);
    return out;
  };
  ReadLimits small;
  small.maxPacketBytes = good.size() - 1;
  ReadLimits shortText;
  shortText.maxTextBytes = 10;
  ReadLimits noMessages;
  noMessages.maxMessages = 0;
  // The text begins after "All", "Ann" and "Wall" with their NULs, hence toName + 4 + 4 + 5, and
  // an overlong one is reported there, not where it passes the limit. In the last row the three
  // bytes dropped are the text's NUL and the packet's two end bytes, so the text runs into the
  // end.
  const Case cases[] = {
      {"oversized", good, small, good.size() - 1, "the packet's"},
      {"packet type 1", with(18, std::string("\x01\x00", 2)), {}, 18, "packet type 1, not 2"},
      {"type 2.2",
       with(16, std::string("\x02\x00", 2)).replace(44, 2, std::string(2, '\0')),
       {},
       16,
       "a type 2.2 packet"},
      {"message type 3",
       with(message, std::string("\x03\x00", 2)),
       {},
       message,
       "message type 3, not 2"},
      {"missing end",
       good.substr(0, good.size() - 2),
       {},
       good.size() - 2,
       "the packet ends without its two zero bytes"},
      {"to-name without NUL in 36",
       with(toName, std::string(36, 'x')),
       {},
       toName,
       "the to-name of the message at offset 58 is longer than 35 bytes"},
      {"text over the limit", good, shortText, toName + 4 + 4 + 5,
       "the text of the message at offset 58 is longer than 10 bytes"},
      {"too many messages", good, noMessages, message, "more than 0 messages"},
      {"text without NUL to the end",
       good.substr(0, good.size() - 3) + std::string(1, 'x'),
       {},
       good.size() - 2,
       "the packet ends inside the text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = ReadPacket(c.bytes, c.limits);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().offset, c.offset);
    // Searching backwards from 0 can match only at the start, so c.what is a prefix and the error
    // may say more after it.
    EXPECT_EQ(read.error().what.rfind(c.what, 0), 0u) << read.error().what;
  }
}

TEST(ReadPacket, WarningsDoNotStopTheReading) {
  std::string bytes = WritePacket(Header({21, 3, 110, 0}), {Message("Ann", {"one"}, 1)});
  bytes.replace(6, 2, std::string("\x0c\x00", 2));   // month 13
  bytes.replace(kPacketHeaderBytes + 14, 3, "32 ");  // day 32
  bytes += "junk";
  auto read = ReadPacket(bytes);
  ASSERT_TRUE(read.ok()) << read.error().Describe();
  ASSERT_EQ(read->messages.size(), 1u);
  EXPECT_EQ(read->messages[0].dateTime, "32 Dec 26  23:40:59");
  EXPECT_FALSE(read->messages[0].written);
  ASSERT_EQ(read->warnings.size(), 3u);
  // Warnings come in the order of the bytes. The header's is at 4, where its date begins, though
  // the bad month is at 6.
  EXPECT_EQ(read->warnings[0].offset, 4u);
  EXPECT_EQ(read->warnings[1].offset, kPacketHeaderBytes + 14);
  EXPECT_EQ(read->warnings[2].offset, bytes.size() - 4);
  EXPECT_EQ(read->warnings[2].what, "4 bytes after the packet's end");
}

// A plain type 2 header (no capability word): zones where the type 2
// extensions put them, no points, the bytes at 38-57 not trusted.
TEST(ReadPacket, TypeTwoWithoutCapabilityWord) {
  // Packed as from a point, so that the point at 50 stays filled in. Clearing 40 to 45 removes
  // both copies of the capability word and the product code's high byte, and the net is put back
  // at 20. Reading point 0 then shows that the 7 at 50 was ignored.
  std::string bytes = WritePacket(Header({21, 3, 110, 7}), {});
  bytes.replace(40, 6, std::string(6, '\0'));
  bytes.replace(20, 2, std::string("\x03\x00", 2));
  auto read = ReadPacket(bytes);
  ASSERT_TRUE(read.ok()) << read.error().Describe();
  EXPECT_FALSE(read->typeTwoPlus);
  EXPECT_EQ(read->header.origin, (FidoAddress{21, 3, 110, 0}));
  EXPECT_EQ(read->header.destination, (FidoAddress{21, 1, 100, 0}));
  EXPECT_EQ(read->header.productCode, 0xfe);
}

TEST(MessageDate, ParseTable) {
  struct Case {
    const char* text;
    std::optional<PacketDate> want;
  };
  // The century turns at 80: "86" is 1986, but "79" is 2079. "Wed 13 Jan 86 02:34" has 19 bytes
  // like the good form, so its length alone does not rule it out.
  const Case cases[] = {
      {"25 Dec 26  23:40:59", PacketDate{2026, 12, 25, 23, 40, 59}},
      {" 1 Jan 86  02:03:04", PacketDate{1986, 1, 1, 2, 3, 4}},
      {"31 Jan 79  00:00:00", PacketDate{2079, 1, 31, 0, 0, 0}},
      {"01 Foo 86  02:03:04", std::nullopt},
      {"00 Jan 86  02:03:04", std::nullopt},
      {"01 Jan 86  24:00:00", std::nullopt},
      {"01 Jan 86  23:60:00", std::nullopt},
      {"01 Jan 86 02:03:04", std::nullopt},
      {"Wed 13 Jan 86 02:34", std::nullopt},
      {"01 Jan 8x  02:03:04", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseMessageDate(c.text), c.want);
  }
}

}  // namespace
}  // namespace echomail
