#include "platform/telnet_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace platform {
namespace {

// IAC and the commands the cases use.
#define IAC "\xff"
#define WILL "\xfb"
#define WONT "\xfc"
#define DO "\xfd"
#define DONT "\xfe"
#define SB "\xfa"
#define SE "\xf0"

// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct Talked {
  std::string received;  // what the door read, up to the timed-out receive
  std::string sent;      // what went out on the line
};

// The door's side of a telnet line whose client sent `fromClient`; the door
// sends `fromDoor` once it has read everything.
Talked Talk(TelnetStart start, const std::string& fromClient, const std::string& fromDoor = "") {
  fake::FakeChannelOpener opener;
  fake::FakeClock clock;
  opener.clock = &clock;
  opener.line.input.assign(fromClient.begin(), fromClient.end());
  auto channel = NewTelnetChannel(opener.Open({ChannelSpec::Kind::kStdio, ""}), start, clock);
  Talked run;
  for (;;) {
    auto byte = channel->Receive(0);
    if (!byte.ok() || !*byte) break;
    run.received += static_cast<char>(**byte);
  }
  for (char c : fromDoor) channel->Send(static_cast<uint8_t>(c));
  (void)channel->Flush();
  run.sent = opener.line.sent;
  return run;
}

TEST(TelnetChannel, TheDoorReadsTheCallersBytesAlone) {
  struct Case {
    const char* name;
    std::string fromClient;
    std::string received;
  } cases[] = {
      {"plain bytes", "abc", "abc"},
      {"IAC IAC is the byte FF", "a" IAC IAC "b",
       "a\xff"
       "b"},
      {"a client's offers at once",
       IAC DO "\x26" IAC WILL "\x26" IAC DO "\x03" IAC WILL "\x18" IAC WILL "\x1f"
              "y",
       "y"},
      {"a window size mid-line", Bytes("ab" IAC SB "\x1f\x00\x50\x00\x18" IAC SE "cd"), "abcd"},
      {"a subnegotiation holding IAC IAC", Bytes("a" IAC SB "\x18\x00" IAC IAC "x" IAC SE "b"),
       "ab"},
      {"commands are dropped",
       "a" IAC "\xf1" IAC "\xf6"
       "b",
       "ab"},
      {"CR LF and CR NUL are one CR", Bytes("a\r\nb\r\0c\rd\r\r\n"), "a\rb\rc\rd\r\r"},
      {"a lone LF stays", "a\nb", "a\nb"},
      {"a broken sequence at the end", "ab" IAC, "ab"},
      // Compression (option 86) is never offered: what follows an unasked
      // start marker is still read as it is, not inflated.
      {"an unasked compression start", Bytes("a" IAC SB "\x56" IAC SE "bc"), "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Talk(TelnetStart::kFilterOnly, c.fromClient).received, c.received);
  }
}

// The same, with the client's bytes arriving in `bursts`, one read each.
Talked TalkInBursts(const std::vector<std::string>& bursts) {
  fake::FakeChannelOpener opener;
  fake::FakeClock clock;
  opener.clock = &clock;
  opener.line.readsBursts = true;
  opener.line.laterBursts.assign(bursts.begin(), bursts.end());
  auto channel = NewTelnetChannel(opener.Open({ChannelSpec::Kind::kStdio, ""}),
                                  TelnetStart::kFilterOnly, clock);
  Talked run;
  for (;;) {
    auto byte = channel->Receive(0);
    if (!byte.ok() || !*byte) break;
    run.received += static_cast<char>(**byte);
  }
  (void)channel->Flush();
  run.sent = opener.line.sent;
  return run;
}

// The start of a terminal-type subnegotiation with a body of `size` x.
std::string LongSb(std::size_t size) { return IAC SB "\x18" + std::string(size, 'x'); }

// `size` bytes of noise without an FF among them.
std::string Noise(std::size_t size) {
  std::string noise;
  uint32_t seed = 12345;
  while (noise.size() < size) {
    seed = seed * 1103515245 + 12345;
    auto byte = static_cast<char>(seed >> 24);
    if (byte != '\xff') noise += byte;
  }
  return noise;
}

// A subnegotiation is dropped whole however long it is (libtelnet's own
// buffer for one ends at 16 KiB), and one never ended takes what follows.
TEST(TelnetChannel, ASubnegotiationOfAnyLengthIsDropped) {
  const std::string after = "after sb\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> bursts;
    std::string received;
    std::string sent = "";
  } cases[] = {
      {"100 bytes", {"y" + LongSb(100) + IAC SE + after}, "yafter sb\r"},
      {"16,000 bytes", {"y" + LongSb(16000) + IAC SE + after}, "yafter sb\r"},
      {"17,000 bytes", {"y" + LongSb(17000) + IAC SE + after}, "yafter sb\r"},
      {"100,000 bytes", {"y" + LongSb(100000) + IAC SE + after}, "yafter sb\r"},
      {"IAC IAC SE inside is body",
       {"y" + LongSb(9000) + IAC IAC SE + std::string(9000, 'x') + IAC IAC IAC SE + after},
       "yafter sb\r"},
      {"IAC IAC SE inside a short one", {"a" IAC SB "\x18x" IAC IAC SE "x" IAC SE "b"}, "ab"},
      {"the option byte is FF", {"a" IAC SB IAC "xx" IAC SE "b"}, "ab"},
      {"never ended, then noise", {"y" + LongSb(100) + Noise(20000)}, "y"},
      {"never ended, long", {"y" + LongSb(17000) + after}, "y"},
      {"a command cuts a long one short",
       {"y" + LongSb(17000) + std::string(IAC DO "\x01") + "b"},
       "yb",
       IAC WILL "\x01"},
      {"split across reads",
       {"y" IAC, SB "\x18" + std::string(8000, 'x'), std::string(9000, 'x') + IAC,
        IAC + std::string(100, 'x') + IAC, SE "after sb\r", "\n"},
       "yafter sb\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Talked run = TalkInBursts(c.bursts);
    EXPECT_EQ(run.received, c.received);
    EXPECT_EQ(run.sent, c.sent);
  }
}

TEST(TelnetChannel, AnFfByteToTheCallerIsDoubled) {
  EXPECT_EQ(Talk(TelnetStart::kFilterOnly, "",
                 "a\xff"
                 "b\r\n")
                .sent,
            "a" IAC IAC "b\r\n");
}

// Sent as one run, every FF byte is doubled too, wherever it stands.
TEST(TelnetChannel, AnFfByteInARunIsDoubled) {
  fake::FakeChannelOpener opener;
  fake::FakeClock clock;
  opener.clock = &clock;
  auto channel = NewTelnetChannel(opener.Open({ChannelSpec::Kind::kStdio, ""}),
                                  TelnetStart::kFilterOnly, clock);
  channel->SendBytes(
      Bytes("\xff"
            "a\xff\xff"
            "b\r\n\xff"));
  ASSERT_TRUE(channel->Flush().ok());
  EXPECT_EQ(opener.line.sent, IAC IAC "a" IAC IAC IAC IAC "b\r\n" IAC IAC);
}

TEST(TelnetChannel, OffersAreRefusedButEchoAndGoAheadAreAgreed) {
  Talked run =
      Talk(TelnetStart::kFilterOnly, IAC DO "\x01" IAC DO "\x03" IAC WILL "\x1f" IAC DO "\x18");
  EXPECT_EQ(run.received, "");
  EXPECT_EQ(run.sent, IAC WILL "\x01" IAC WILL "\x03" IAC DONT "\x1f" IAC WONT "\x18");
}

TEST(TelnetChannel, ANegotiatingStartAsksAndServesEveryClient) {
  const std::string asks = IAC WILL "\x01" IAC WILL "\x03" IAC DO "\x03";
  struct Case {
    const char* name;
    std::string answers;
  } cases[] = {
      {"agrees", IAC DO "\x01" IAC DO "\x03" IAC WILL "\x03"},
      {"refuses", IAC DONT "\x01" IAC DONT "\x03" IAC WONT "\x03"},
      {"does not answer", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Talked run = Talk(TelnetStart::kNegotiate, c.answers + "hi", "ok");
    EXPECT_EQ(run.received, "hi") << "keys typed during the negotiation are kept";
    EXPECT_EQ(run.sent, asks + "ok");
  }
}

// Keys that come during the wait for answers end it: reading on would
// hold a flood of them in the channel. What was typed, and answers that
// come later, are still read.
TEST(TelnetChannel, ANegotiatingStartStopsAtTheBurstWithTheCallersKeys) {
  fake::FakeChannelOpener opener;
  fake::FakeClock clock;
  opener.clock = &clock;
  opener.line.readsBursts = true;
  opener.line.input = {'h', 'i'};
  const std::string answers = IAC DO "\x01" IAC DO "\x03" IAC WILL "\x03";
  opener.line.laterBursts = {"more keys", answers + "!"};
  auto channel = NewTelnetChannel(opener.Open({ChannelSpec::Kind::kStdio, ""}),
                                  TelnetStart::kNegotiate, clock);
  EXPECT_EQ(opener.line.burstReads, 1);
  EXPECT_EQ(opener.line.laterBursts.size(), 2u);
  std::string received;
  for (;;) {
    auto byte = channel->Receive(0);
    if (!byte.ok() || !*byte) break;
    received += static_cast<char>(**byte);
  }
  (void)channel->Flush();
  EXPECT_EQ(received, "himore keys!");
  EXPECT_EQ(opener.line.sent, IAC WILL "\x01" IAC WILL "\x03" IAC DO "\x03");
}

// A receive with a limit hands the whole limit to the line: one cut short
// ends before the caller's wait is over, which then spins on receives of
// no time at all until its deadline.
TEST(TelnetChannel, AReceiveGivesTheLineItsWholeLimit) {
  fake::FakeChannelOpener opener;
  fake::FakeClock clock;
  opener.clock = &clock;
  auto channel = NewTelnetChannel(opener.Open({ChannelSpec::Kind::kStdio, ""}),
                                  TelnetStart::kFilterOnly, clock);
  for (int ms : {0, 1, 250, 60000}) {
    SCOPED_TRACE(ms);
    opener.line.receiveLimits.clear();
    auto byte = channel->Receive(ms);
    ASSERT_TRUE(byte.ok());
    EXPECT_FALSE(byte->has_value());
    EXPECT_EQ(opener.line.receiveLimits, std::vector<int>{ms});
  }
}

// A burst the line has taken holds bytes for the door only when there is
// data in it: a burst of negotiation alone holds none, and a receive waits.
TEST(TelnetChannel, BufferedMeansBytesForTheDoor) {
  struct Case {
    const char* name;
    std::string burst;
    bool buffered;
  } cases[] = {
      {"data", "ab", true},
      {"data after a command",
       IAC "\xf1"
           "a",
       true},
      {"a command alone", IAC "\xf1", false},
      {"a subnegotiation alone", Bytes(IAC SB "\x1f\x00\x50\x00\x18" IAC SE), false},
      {"the LF of a CR LF whose CR was received", "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeChannelOpener opener;
    fake::FakeClock clock;
    opener.clock = &clock;
    opener.line.readsBursts = true;
    auto channel = NewTelnetChannel(opener.Open({ChannelSpec::Kind::kStdio, ""}),
                                    TelnetStart::kFilterOnly, clock);
    opener.line.input = {'\r'};
    ASSERT_TRUE(channel->Receive(0).ok());
    opener.line.input.assign(c.burst.begin(), c.burst.end());
    EXPECT_TRUE(channel->DataReady()) << "the line has bytes";
    EXPECT_EQ(channel->Buffered(), c.buffered);
    EXPECT_EQ(opener.line.burstReads, 2);
  }
}

}  // namespace
}  // namespace platform
