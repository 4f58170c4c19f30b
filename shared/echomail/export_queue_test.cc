/*
 * Checks that a queue comes back from its encoded form unchanged, that both of its limits hold to
 * the byte and the packet, and that damaged input gives an error in place of a shorter or empty
 * queue. The expected errors carry byte offsets, so the test texts are built from pieces of known
 * length. A change to the head line or to an item's line moves those numbers.
 */
#include "shared/echomail/export_queue.h"

#include <gtest/gtest.h>

namespace echomail {
namespace {

TEST(ExportQueue, KeepsThePacketsInOrderThroughItsFile) {
  ExportQueue queue;
  ASSERT_TRUE(queue.Add({{21, 1, 100, 0},
                         std::string("\x02\x00\n\r"
                                     "binary",
                                     10)}));
  // An empty packet is a valid item and must keep its place between the others.
  ASSERT_TRUE(queue.Add({{21, 1, 102, 3}, ""}));
  ASSERT_TRUE(queue.Add({{2, 5020, 1042, 0}, "second\n"}));
  const std::string encoded = queue.Encode();
  EXPECT_TRUE(encoded.starts_with("scrivlet queue 3\n21:1/100 10\n")) << encoded;
  auto back = ExportQueue::Decode(encoded);
  ASSERT_TRUE(back.ok()) << back.error().what;
  EXPECT_EQ(back->items(), queue.items());
  // 10, 0 and 7 bytes; dropping the first below leaves 7.
  EXPECT_EQ(back->packetBytes(), 17u);
  back->DropOldest();
  ASSERT_EQ(back->items().size(), 2u);
  EXPECT_EQ(back->items()[0].link, (FidoAddress{21, 1, 102, 3}));
  EXPECT_EQ(back->packetBytes(), 7u);
  auto empty = ExportQueue::Decode("");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(ExportQueue, RefusesAPacketBeyondEitherBound) {
  ExportQueue queue;
  // Leaves room for 10 bytes: 11 more are refused and the queue stays as it was, then 10 fill it
  // exactly.
  ASSERT_TRUE(queue.Add({{1, 2, 3, 0}, std::string(kMaxQueuedBytes - 10, 'p')}));
  EXPECT_FALSE(queue.Add({{1, 2, 3, 0}, std::string(11, 'q')}));
  EXPECT_EQ(queue.items().size(), 1u);
  EXPECT_TRUE(queue.Add({{1, 2, 3, 0}, std::string(10, 'q')}));  // exactly full
  EXPECT_EQ(queue.packetBytes(), kMaxQueuedBytes);
  // A full queue must be readable again, so the file limit has to leave room for the head line and
  // the items' lines.
  EXPECT_TRUE(ExportQueue::Decode(queue.Encode()).ok());

  ExportQueue many;
  for (std::size_t k = 0; k < kMaxQueuedPackets; ++k) ASSERT_TRUE(many.Add({{1, 2, 3, 0}, "x"}));
  // Only 1000 bytes are held here, so it is the number of packets that refuses this one.
  EXPECT_FALSE(many.Add({{1, 2, 3, 0}, "x"}));
  EXPECT_EQ(many.items().size(), kMaxQueuedPackets);
  EXPECT_TRUE(ExportQueue::Decode(many.Encode()).ok());
}

TEST(ExportQueue, HostileOrCutFilesAreErrorsNeverAnEmptyQueue) {
  // An item's line thus starts at offset 17; "1:2/3 5" and its line end take 8 bytes, which puts
  // the packet at 25.
  const std::string head = "scrivlet queue 1\n";  // 17 bytes
  const std::string notQueue = "offset 0: not a queue of echomail packets";
  std::string tooMany = "scrivlet queue 1000\n";
  // Runs once more than the limit. The head line takes 20 bytes and each item 10, so the packet
  // too many starts at 20 + 1000 * 10 = 10020.
  for (std::size_t k = 0; k <= kMaxQueuedPackets; ++k) tooMany += "1:2/3 1\nx\n";
  std::string tooManyBytes = "scrivlet queue 2\n";
  for (int k = 0; k < 2; ++k) {
    // Each length is allowed alone, but two make 1048600, 24 above the limit. The second item
    // starts at 17 + 13 + 524300 + 1 = 524331.
    tooManyBytes += "1:2/3 524300\n" + std::string(524300, 'p') + "\n";
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  // In the "length too short" row the stated 2 bytes end before "c", where a line end must be;
  // this is how a wrong length shows even though enough bytes follow.
  const Case cases[] = {
      {"another file", "serial 00000001\n", notQueue},
      {"cut in the head", "scrivlet que", notQueue},
      {"no count", "scrivlet queue\n", notQueue},
      {"count over the bound", "scrivlet queue 1001\n", notQueue},
      {"cut in an item's line", head + "1:2/3 1", "offset 17: a packet's line has no end"},
      {"a line without end", head + std::string(100, '1'), "offset 17: a packet's line has no end"},
      {"bad address", head + "1:2 1\nx\n", "offset 17: not a link's address and a length"},
      {"no length", head + "1:2/3\nx\n", "offset 17: not a link's address and a length"},
      {"signed length", head + "1:2/3 -1\nx\n", "offset 17: not a link's address and a length"},
      {"leading zero", head + "1:2/3 01\nx\n", "offset 17: not a link's address and a length"},
      {"huge length", head + "1:2/3 99999999\nx\n", "offset 17: not a link's address and a length"},
      {"over the bound", head + "1:2/3 1048577\nx\n",
       "offset 17: not a link's address and a length"},
      {"packet cut short", head + "1:2/3 5\nabc", "offset 25: the packet is cut short"},
      {"no line end after", head + "1:2/3 3\nabcd", "offset 25: the packet is cut short"},
      {"length too short", head + "1:2/3 2\nabc\n", "offset 25: the packet is cut short"},
      {"cut between packets", "scrivlet queue 2\n1:2/3 1\nx\n",
       "offset 27: 1 packets of the 2 the head line gives"},
      {"more than counted", head + "1:2/3 1\nx\n1:2/3 1\ny\n",
       "offset 27: more packets than the queue holds"},
      {"too many packets", tooMany, "offset 10020: more packets than the queue holds"},
      {"too many bytes", tooManyBytes, "offset 524331: more packets than the queue holds"},
      {"too big", std::string(kMaxQueueFileBytes + 1, 'x'),
       "more than " + std::to_string(kMaxQueueFileBytes) + " bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = ExportQueue::Decode(c.bytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().what, c.error);
  }
}

TEST(ExportQueue, EveryCutAndEveryByteChangedIsSafe) {
  ExportQueue queue;
  // The line end inside this packet would end it early if the decoder looked for line ends and not
  // at the length.
  ASSERT_TRUE(queue.Add({{21, 1, 100, 0}, "pkt\none"}));
  ASSERT_TRUE(queue.Add({{21, 1, 101, 2}, "two"}));
  const std::string encoded = queue.Encode();
  // One of these cuts falls exactly between the two packets, where what is left is well formed and
  // only the count in the head line tells that a packet is gone.
  for (std::size_t cut = 1; cut < encoded.size(); ++cut) {
    EXPECT_FALSE(ExportQueue::Decode(encoded.substr(0, cut)).ok()) << cut;
  }
  for (std::size_t at = 0; at < encoded.size(); ++at) {
    // The "9" can turn a count, an address or a length into another valid number, which the other
    // three bytes cannot.
    for (char byte : {'\0', ' ', '\n', '9'}) {
      std::string changed = encoded;
      changed[at] = byte;
      auto decoded = ExportQueue::Decode(changed);
      if (decoded.ok()) {
        // The packets are copied from separate parts of the file, so together they cannot be
        // longer than it.
        EXPECT_LE(decoded->packetBytes(), changed.size());
      }
    }
  }
}

}  // namespace
}  // namespace echomail
