/*
 * Checks both directions of the wall's echo: a posting turned into a message, its passing on by a
 * hub, and the reading of messages from other boards. The outgoing tests send their messages
 * through a real packet, written and read back by Packed, then split the text into its parts. The
 * incoming tests fill a PackedMessage by hand, so that they can hold bytes and dates that this
 * program would not write itself. Both use the same small network of a hub with two nodes.
 */
#include <gtest/gtest.h>

#include "door/interbbs/incoming.h"
#include "door/interbbs/outgoing.h"
#include "shared/echomail/echo_text.h"
#include "shared/echomail/packet.h"

namespace interbbs {
namespace {

using echomail::EchoText;
using echomail::FidoAddress;
using echomail::NetNode;
using echomail::PackedMessage;
using echomail::SplitEchoText;

// The fields are zone, net, node and point: kNode is written 21:1/101, and appears in SEEN-BY and
// PATH as net 1, node 101.
const FidoAddress kHub{21, 1, 100, 0};
const FidoAddress kNode{21, 1, 101, 0};
const FidoAddress kOther{21, 1, 102, 0};

WallIdentity Hub() { return {"SCRIVLET", kHub, "The Hub", {kNode, kOther}}; }

// A message as another board's packet carries it, read back.
PackedMessage Packed(const echomail::EchoMessage& m, const FidoAddress& from,
                     const FidoAddress& to) {
  echomail::PacketHeader header;
  header.origin = from;
  header.destination = to;
  auto packet = echomail::ReadPacket(echomail::WritePacket(header, {m}));
  EXPECT_TRUE(packet.ok());
  // A packet that could not be read has already failed the test above; the empty message lets the
  // caller go on without touching a missing value.
  return packet.ok() ? packet->messages.at(0) : PackedMessage{};
}

TEST(Outgoing, APostingTravelsAsTheWallShowsIt) {
  const WallIdentity node{"SCRIVLET", kNode, "Nightowl BBS", {kHub}};
  // The message ends as the wall may keep it, with the Enter key's CR and blanks after it; neither
  // may reach the body.
  wall::WallEntry entry{
      "[\xfe"
      "Anonymous\xfe]",
      "Hello from the owl\r  "};
  // The offset is in minutes, so -300 is UTC-5, and the serial comes back as the eight hex digits
  // of the MSGID.
  const auto m = PostingMessage(node, entry, {2026, 12, 25, 21, 4, 5}, -300, 0x676c9e01);
  const PackedMessage packed = Packed(m, kNode, kHub);
  EXPECT_EQ(packed.from,
            "[\xfe"
            "Anonymous\xfe]");
  const EchoText text = SplitEchoText(packed.text);
  EXPECT_EQ(text.area, "SCRIVLET");
  EXPECT_EQ(text.msgid, "21:1/101 676c9e01");
  ASSERT_EQ(text.body.size(), 1u);
  EXPECT_EQ(text.body[0], "Hello from the owl");
  EXPECT_EQ(text.originLine, " * Origin: Nightowl BBS (21:1/101)");
  // PostingMessage lists its own node first and then the link; sorting puts 100 before 101. PATH
  // names just the board that wrote the message.
  EXPECT_EQ(text.seenBy, (std::vector<NetNode>{{1, 100}, {1, 101}}));
  EXPECT_EQ(text.path, (std::vector<NetNode>{{1, 101}}));

  // The hub reads it back as it was posted, in its own time (UTC+1).
  const Incoming in = ReadIncoming(packed, text, kNode, 60, {2026, 12, 26, 9, 0, 0});
  EXPECT_EQ(in.dupeKey, "21:1/101 676c9e01");
  EXPECT_EQ(in.from.str(),
            "[\xfe"
            "Anonymous\xfe]");
  EXPECT_EQ(in.board.str(), "Nightowl BBS");
  EXPECT_EQ(in.originAddress, "21:1/101");
  EXPECT_EQ(in.line.str(), "Hello from the owl");
  // The day moves on with the hour. 03:04 is still before the 09:00 given as now, so the rule
  // against future dates does not touch it.
  EXPECT_EQ(in.time.day, 26);
  EXPECT_EQ(in.time.hour, 3);  // 21:04 at UTC-5 is 02:04 UTC, 03:04 at UTC+1
  EXPECT_EQ(in.time.minute, 4);
  EXPECT_TRUE(in.problems.empty());
}

TEST(Outgoing, TheHubPassesAMessageOnToTheLinksThatHaveNotSeenIt) {
  const WallIdentity node{"SCRIVLET", kNode, "Nightowl BBS", {kHub}};
  const auto posted = PostingMessage(node, {"Ann", "hi all"}, {2026, 12, 25, 21, 0, 0}, 0, 7);
  const PackedMessage packed = Packed(posted, kNode, kHub);
  const EchoText text = SplitEchoText(packed.text);

  // kNode is left out as the sender, and kOther stays because SEEN-BY holds 100 and 101 but not
  // 102.
  const std::vector<FidoAddress> onward = OnwardLinks(Hub(), text, kNode);
  ASSERT_EQ(onward, (std::vector<FidoAddress>{kOther}));
  const PackedMessage passed = Packed(PassedOn(Hub(), packed, text, onward), kHub, kOther);
  const EchoText there = SplitEchoText(passed.text);
  // The MSGID must survive the hub unchanged, as it is the key by which a board knows a message it
  // already has.
  EXPECT_EQ(there.msgid, text.msgid);
  EXPECT_EQ(there.body, text.body);
  EXPECT_EQ(there.originLine, text.originLine);
  EXPECT_EQ(there.seenBy, (std::vector<NetNode>{{1, 100}, {1, 101}, {1, 102}}));
  // PATH keeps the order of travel, 101 and then 100, where the sorted SEEN-BY has them the other
  // way round.
  EXPECT_EQ(there.path, (std::vector<NetNode>{{1, 101}, {1, 100}}));
  EXPECT_EQ(passed.from, "Ann");

  // The other node passes it on to nobody: every link has seen it.
  const WallIdentity other{"SCRIVLET", kOther, "Third", {kHub}};
  EXPECT_TRUE(OnwardLinks(other, there, kHub).empty());
}

TEST(Incoming, StrangersBytesAreNamesAndLinesNothingMore) {
  struct Case {
    const char* what;
    std::string from;
    std::string text;
    // Just the escape byte turns into a blank; the "[2J" behind it is ordinary text and stays. Of
    // 36 letters 35 are kept.
    std::string wantFrom;
    // The posting board's address, when the message has no Origin line to take a name from.
    std::string wantBoard;
    // The packet always comes from 21:1/102, so the case that wants 2:5020/1.4 shows that the
    // Origin line's address goes before the packet's.
    std::string wantOrigin;
    // Names are turned into code page 437 at once, but the line keeps its UTF-8 bytes:
    // ReadIncoming only marks how its letters are to be read.
    std::string wantLine;
    // Set for a missing MSGID and for an Origin line that disagrees with the MSGID.
    bool problems;
  } cases[] = {
      {"control bytes in the name become blanks", "Bad\x1b[2JGuy",
       "AREA:SCRIVLET\r\x01MSGID: 21:1/102 00000001\rhello\r--- x\r * Origin: Evil\x07 BBS "
       "(21:1/102)\r",
       "Bad [2JGuy", "Evil  BBS", "21:1/102", "hello", false},
      {"a long name and board are cut", std::string(36, 'N'),
       "AREA:SCRIVLET\r\x01MSGID: 21:1/102 00000001\rhi there\r--- x\r * Origin: " +
           std::string(50, 'B') + " (21:1/102)\r",
       std::string(35, 'N'), std::string(30, 'B'), "21:1/102", "hi there", false},
      {"no MSGID: a digest, the Origin line's address", "Ann",
       "AREA:SCRIVLET\r\r  \rsecond line first\rmore\r--- x\r * Origin: Far (2:5020/1.4)\r", "Ann",
       "Far", "2:5020/1.4", "second line first", true},
      {"no Origin line: the board is the address", "Ann",
       "AREA:SCRIVLET\r\x01MSGID: 21:1/102 00000002\rhey\r", "Ann", "21:1/102", "21:1/102", "hey",
       false},
      {"a forged Origin: the MSGID's board is the origin, and it is said", "Ann",
       "AREA:SCRIVLET\r\x01MSGID: 21:1/102 00000003\rhey\r--- x\r * Origin: Hub (21:1/100)\r",
       "Ann", "Hub", "21:1/102", "hey", true},
      {"UTF-8 text as code page 437", "Zo\xc3\xab",
       "AREA:SCRIVLET\r\x01MSGID: 21:1/102 00000004\r\x01"
       "CHRS: UTF-8 4\rcaf\xc3\xa9 \xe2\x82\xac\r"
       "--- x\r * Origin: Caf\xc3\xa9 (21:1/102)\r",
       "Zo\x89", "Caf\x82", "21:1/102", "caf\xc3\xa9 \xe2\x82\xac", false},
      {"nothing but blanks", "   ", "AREA:SCRIVLET\r\x01MSGID: 21:1/102 00000005\r\r", "",
       "21:1/102", "21:1/102", "", false},
  };
  for (const Case& c : cases) {
    PackedMessage packed;
    packed.from = c.from;
    packed.text = c.text;
    packed.dateTime = "25 Dec 26  21:00:00";
    // Three hours before the midnight passed as now, with both clocks at UTC, so the date never
    // adds a problem of its own.
    packed.written = echomail::PacketDate{2026, 12, 25, 21, 0, 0};
    const Incoming in =
        ReadIncoming(packed, SplitEchoText(packed.text), kOther, 0, {2026, 12, 26, 0, 0, 0});
    EXPECT_EQ(in.from.str(), c.wantFrom) << c.what;
    EXPECT_EQ(in.board.str(), c.wantBoard) << c.what;
    EXPECT_EQ(in.originAddress, c.wantOrigin) << c.what;
    EXPECT_EQ(in.line.str(), c.wantLine) << c.what;
    EXPECT_EQ(!in.problems.empty(), c.problems) << c.what;
    EXPECT_FALSE(in.dupeKey.empty()) << c.what;
  }
}

TEST(Incoming, TimesComeToThisBoardsClock) {
  struct Case {
    const char* what;
    // This board is at offset 0, so the wanted time is plain UTC: 01:30 at +04:30 is 21:00 the day
    // before.
    std::optional<echomail::PacketDate> written;
    const char* tzutc;
    platform::LocalTime want;
    bool problems;
  } cases[] = {
      {"no TZUTC: as this board's own time",
       echomail::PacketDate{2026, 12, 25, 21, 0, 0},
       nullptr,
       {2026, 12, 25, 21, 0, 0},
       false},
      {"east of UTC",
       echomail::PacketDate{2026, 12, 26, 1, 30, 0},
       "0430",
       {2026, 12, 25, 21, 0, 0},
       false},
      {"a bad TZUTC: as this board's time, and said",
       echomail::PacketDate{2026, 12, 25, 21, 0, 0},
       "+99",
       {2026, 12, 25, 21, 0, 0},
       true},
      {"no date: now, and said", std::nullopt, "0000", {2026, 12, 26, 0, 0, 0}, true},
      {"in the future: now, and said",
       echomail::PacketDate{2027, 6, 1, 0, 0, 0},
       "0000",
       {2026, 12, 26, 0, 0, 0},
       true},
  };
  for (const Case& c : cases) {
    PackedMessage packed;
    packed.written = c.written;
    // Every case has a MSGID and no Origin line, so a problem can only come from the time. A null
    // `tzutc` leaves the line out altogether, which is no problem, unlike a value that cannot be
    // read.
    packed.text = std::string("AREA:SCRIVLET\r\x01MSGID: 21:1/102 00000001\r") +
                  (c.tzutc ? std::string("\x01TZUTC: ") + c.tzutc + "\r" : "") + "hi\r";
    const Incoming in =
        ReadIncoming(packed, SplitEchoText(packed.text), kOther, 0, {2026, 12, 26, 0, 0, 0});
    EXPECT_EQ(in.time.year, c.want.year) << c.what;
    EXPECT_EQ(in.time.day, c.want.day) << c.what;
    EXPECT_EQ(in.time.hour, c.want.hour) << c.what;
    EXPECT_EQ(in.time.minute, c.want.minute) << c.what;
    EXPECT_EQ(!in.problems.empty(), c.problems) << c.what;
  }
}

}  // namespace
}  // namespace interbbs
