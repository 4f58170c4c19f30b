/*
 * Checks the colour tables and the two copies of the output on a fake platform, comparing what the
 * fake screen recorded with what the fake line was sent. The fixture opens port 1 before each
 * test, because the driver drops a caller's bytes when no channel is open for the port.
 */
#include "shared/terminal/output.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace terminal {
namespace {

TEST(ColourTables, EntriesAndNumbersOutsideTheTables) {
  EXPECT_EQ(AnsiColourTable(1).str(), "\x1b[0;34m");
  EXPECT_EQ(AnsiColourTable(7).str(), "\x1b[0;0m");
  EXPECT_EQ(AnsiColourTable(8).str(), "\x1b[1;30m");
  EXPECT_EQ(AnsiColourTable(14).str(), "\x1b[1;33m");
  EXPECT_EQ(AnsiColourTable(15).str(), "\x1b[0;1m");
  EXPECT_EQ(RipColourTable(1).str(), "!|c01");
  EXPECT_EQ(RipColourTable(10).str(), "!|c0A");
  EXPECT_EQ(RipColourTable(15).str(), "!|c0F");
  // The numbers just outside both bounds, then the two extremes of a 16-bit integer.
  for (int outside : {0, -1, 16, 32767, -32768}) {
    EXPECT_TRUE(AnsiColourTable(outside).empty()) << outside;
    EXPECT_TRUE(RipColourTable(outside).empty()) << outside;
  }
}

class OutputTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(port.FossilInit(1)); }
  // Flushes before it looks, since bytes for the caller may still be queued in the channel.
  std::string Caller() {
    EXPECT_TRUE(port.Flush().ok());
    return fake.channels.line.sent;
  }

  platform::fake::FakePlatform fake;
  PortDriver port{fake.screen, fake.keyboard, fake.clock, fake.channels};
};

TEST_F(OutputTest, RemoteTextReachesBothCopies) {
  SendText(port, false, 1, "ab");
  SendLine(port, false, 1, "cd");
  // An empty line still sends its CR LF while an empty text sends nothing, hence exactly two line
  // ends in the expected string.
  SendLine(port, false, 1, "");
  SendText(port, false, 1, "");
  EXPECT_EQ(fake.screen.written, "abcd\r\n\r\n");
  EXPECT_EQ(Caller(), "abcd\r\n\r\n");
}

TEST_F(OutputTest, LocalModeSendsNothingToTheCaller) {
  SendText(port, true, 1, "ab");
  SendLine(port, true, 1, "cd");
  SendJoinedLine(port, true, 1, "e", "f", "g");
  EXPECT_EQ(fake.screen.written, "abcd\r\nefg\r\n");
  EXPECT_EQ(Caller(), "");
}

TEST_F(OutputTest, JoinedTextsAreCutAt255Bytes) {
  std::string first(200, 'a');
  std::string second(50, 'b');
  std::string third(20, 'c');
  SendJoinedLine(port, false, 1, first, second, third);
  // 200 and 50 bytes leave room for 5 of the 20 c's. The CR LF is not part of the joined text, so
  // 257 bytes go out in all.
  std::string expected = first + second + "ccccc\r\n";
  EXPECT_EQ(fake.screen.written, expected);
  EXPECT_EQ(Caller(), expected);

  fake.screen.written.clear();
  // The first text fills all 255 bytes by itself, so nothing of the other two is left.
  SendJoinedText(port, true, 1, std::string(255, 'x'), "lost", "lost");
  EXPECT_EQ(fake.screen.written, std::string(255, 'x'));
}

TEST_F(OutputTest, LocalWriteReachesOnlyTheConsole) {
  LocalWrite(port, "sysop");
  LocalWriteLine(port, " only");
  EXPECT_EQ(fake.screen.written, "sysop only\r\n");
  EXPECT_EQ(Caller(), "");
}

TEST_F(OutputTest, WithoutMirrorOnlyTheCallerGetsTheText) {
  // Only the mirrored copy depends on this flag; LocalWriteLine still reaches the screen.
  port.SetMirror(false);
  SendLine(port, false, 1, "to caller");
  LocalWriteLine(port, "to sysop");
  EXPECT_EQ(fake.screen.written, "to sysop\r\n");
  EXPECT_EQ(Caller(), "to caller\r\n");
}

TEST_F(OutputTest, BytesPassUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Pieces of 200 and 56 bytes stay within a LineString; all 256 bytes in a single call would lose
  // the last one.
  for (std::size_t i = 0; i < all.size(); i += 200) {
    SendText(port, false, 1, std::string_view(all).substr(i, 200));
  }
  EXPECT_EQ(fake.screen.written, all);
  EXPECT_EQ(Caller(), all);
}

}  // namespace
}  // namespace terminal
