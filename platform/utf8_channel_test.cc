#include "platform/utf8_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "tests/support/cp437_letters.h"

namespace platform {
namespace {

using fake::FakeChannelOpener;
using fake::FakeClock;

// The line's timed-out receives move `clock` on, which times the channel.
std::unique_ptr<CallerChannel> OverFakeLine(FakeChannelOpener& opener, FakeClock& clock) {
  opener.clock = &clock;
  return NewUtf8Channel(opener.Open({ChannelSpec::Kind::kStdio, ""}), clock);
}

// Every byte the channel gives while the line has some, the last receive
// (a timed one that finds nothing more) included.
std::string ReceiveAll(CallerChannel& channel) {
  std::string got;
  for (;;) {
    auto byte = channel.Receive(0);
    EXPECT_TRUE(byte.ok());
    if (!byte.ok() || !*byte) return got;
    got += static_cast<char>(**byte);
  }
}

TEST(Utf8Channel, SendsCodePage437AsUtf8) {
  struct Case {
    const char* name;
    std::string door;
    std::string line;
  } cases[] = {
      {"ASCII", "Hello, wall!", "Hello, wall!"},
      {"escape sequences and line ends", "\x1b[2J\x1b[0;1;33;40mA\r\n",
       "\x1b[2J\x1b[0;1;33;40mA\r\n"},
      {"BEL, BS and TAB", "\a\b\t", "\a\b\t"},
      {"frame corners and lines", "\xc9\xcd\xbb\xba\xc8\xbc",
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x95\x91\xe2\x95\x9a\xe2\x95\x9d"},
      {"shades and blocks", "\xb0\xb1\xb2\xdb\xdc\xdf",
       "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88\xe2\x96\x84\xe2\x96\x80"},
      {"the probe's square", "\xfe Testing", "\xe2\x96\xa0 Testing"},
      {"accented letters", "caf\x82 \x81", "caf\xc3\xa9 \xc3\xbc"},
      {"no-break space", "\xff", "\xc2\xa0"},
      {"control glyph as the console shows it", "\x04", "\xe2\x99\xa6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeChannelOpener opener;
    FakeClock clock;
    auto channel = OverFakeLine(opener, clock);
    for (char b : c.door) channel->Send(static_cast<uint8_t>(b));
    ASSERT_TRUE(channel->Flush().ok());
    EXPECT_EQ(opener.line.sent, c.line);
  }
}

// A run sent at once gives what its bytes sent one by one give: the runs
// that stand for themselves and the characters between them, wherever
// they fall.
TEST(Utf8Channel, ARunSentAtOnceIsSentAsItsBytes) {
  const std::string runs[] = {
      "plain text only",
      "\xdb at the start, at the end \xdb",
      "\xc9\xcd\xcd\xbb side by side",
      std::string("a\0b\x1b[1m\xb0\r\n", 9),
      "",
  };
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    FakeChannelOpener byBytes;
    FakeChannelOpener atOnce;
    FakeClock clock;
    auto one = OverFakeLine(byBytes, clock);
    auto all = OverFakeLine(atOnce, clock);
    for (char b : run) one->Send(static_cast<uint8_t>(b));
    all->SendBytes(run);
    ASSERT_TRUE(one->Flush().ok());
    ASSERT_TRUE(all->Flush().ok());
    EXPECT_EQ(atOnce.line.sent, byBytes.line.sent);
  }
}

TEST(Utf8Channel, ReceivesOneBytePerCharacter) {
  struct Case {
    const char* name;
    std::string line;
    std::string door;
  } cases[] = {
      {"ASCII and an arrow key", "abc\r\x1b[A", "abc\r\x1b[A"},
      {"two bytes with a code page 437 form", "caf\xc3\xa9", "caf\x82"},
      {"no-break space", "\xc2\xa0", "\xff"},
      {"two bytes without a form", "\xc5\x93", "\xa8"},
      {"three bytes with a form", "\xe2\x94\x80\xe2\x96\x91", "\xc4\xb0"},
      {"three bytes without a form", "\xe2\x82\xac", "\xa8"},
      {"four bytes", "a\xf0\x9f\x98\x80z", "a\xa8z"},
      {"a control glyph is no control byte", "\xe2\x98\xba\xe2\x86\x90", "\xa8\xa8"},
      {"stray continuation bytes",
       "a\x80\xbf"
       "b",
       "a\xa8\xa8"
       "b"},
      {"overlong two bytes", "\xc0\xaf\xc1\x81", "\xa8\xa8"},
      {"overlong three bytes", "\xe0\x80\xaf", "\xa8"},
      {"overlong four bytes", "\xf0\x82\x82\xac", "\xa8"},
      {"surrogate", "\xed\xa0\x80", "\xa8"},
      {"past U+10FFFF", "\xf4\x90\x80\x80\xf5\x80\x80\x80", "\xa8\xa8"},
      {"bytes F8 to FF", "\xf8\xfe\xff", "\xa8\xa8\xa8"},
      {"cut off by ASCII",
       "\xc3"
       "a",
       "\xa8"
       "a"},
      {"cut off by an ESC sequence", "\xe2\x94\x1b[D", "\xa8\x1b[D"},
      {"cut off by another character", "\xe2\xc3\xa9", "\xa8\x82"},
      {"cut off by the end of the line", "x\xf0\x9f\x98", "x\xa8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeChannelOpener opener;
    FakeClock clock;
    auto channel = OverFakeLine(opener, clock);
    opener.line.input.assign(c.line.begin(), c.line.end());
    EXPECT_EQ(ReceiveAll(*channel), c.door);
  }
}

// What a UTF-8 caller types as one of the letters reaches the door as its
// code page 437 byte, and that byte reaches the caller as the letter.
TEST(Utf8Channel, LettersBothWays) {
  for (const test_letters::Letter& l : test_letters::kLetters) {
    SCOPED_TRACE(l.name);
    FakeChannelOpener opener;
    FakeClock clock;
    auto channel = OverFakeLine(opener, clock);
    const std::string typed = std::string("Zo") + l.utf8 + "!";
    opener.line.input.assign(typed.begin(), typed.end());
    EXPECT_EQ(ReceiveAll(*channel), std::string("Zo") + l.cp437 + "!");
    for (char b : std::string("Zo") + l.cp437 + "!") channel->Send(static_cast<uint8_t>(b));
    ASSERT_TRUE(channel->Flush().ok());
    EXPECT_EQ(opener.line.sent, typed);
  }
}

TEST(Utf8Channel, DataReadyOnlyForAWholeCharacter) {
  FakeChannelOpener opener;
  FakeClock clock;
  auto channel = OverFakeLine(opener, clock);
  EXPECT_FALSE(channel->DataReady());
  opener.line.input = {0xe2, 0x94};
  EXPECT_FALSE(channel->DataReady()) << "two of three bytes";
  EXPECT_TRUE(opener.line.input.empty()) << "the part is held, not left on the line";
  opener.line.input = {0x80, 'x'};
  EXPECT_TRUE(channel->DataReady());
  // A receive without a limit on an empty fake line would hang up: these
  // are given at once.
  EXPECT_EQ(*channel->Receive(-1), std::optional<uint8_t>(0xc4));
  EXPECT_EQ(*channel->Receive(-1), std::optional<uint8_t>('x'));
  EXPECT_FALSE(opener.line.hungUp);
}

TEST(Utf8Channel, ReceiveGathersACharacterAcrossReads) {
  FakeChannelOpener opener;
  FakeClock clock;
  auto channel = OverFakeLine(opener, clock);
  opener.line.input = {0xc3};
  EXPECT_FALSE(channel->DataReady());
  opener.line.input = {0xa9};
  EXPECT_EQ(*channel->Receive(-1), std::optional<uint8_t>(0x82));
}

// A line whose bytes come in batches, each once a receive has waited a
// given time on an empty line; that time, or a whole limit that passes
// without a batch, moves the clock on.
struct LateBatch {
  int afterMs;
  std::string bytes;
};

class LateChannel final : public CallerChannel {
 public:
  LateChannel(std::deque<LateBatch> batches, FakeClock& clock)
      : batches_(std::move(batches)), clock_(clock) {}
  void SetLine(uint8_t) override {}
  void Send(uint8_t) override {}
  Status Flush() override { return Status::Ok(); }
  bool DataReady() override { return !input_.empty(); }
  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    limits.push_back(timeoutMs);
    if (input_.empty() && !batches_.empty() &&
        (timeoutMs < 0 || batches_.front().afterMs <= timeoutMs)) {
      clock_.monotonicMs += batches_.front().afterMs;
      input_ = batches_.front().bytes;
      batches_.pop_front();
    }
    if (input_.empty()) {
      if (timeoutMs < 0) return Status::Hangup();
      clock_.monotonicMs += timeoutMs;
      return std::optional<uint8_t>();
    }
    uint8_t byte = static_cast<uint8_t>(input_[0]);
    input_.erase(0, 1);
    return std::optional<uint8_t>(byte);
  }
  Status Pause(int) override { return Status::Ok(); }

  std::vector<int> limits;

 private:
  std::deque<LateBatch> batches_;
  FakeClock& clock_;
  std::string input_;
};

TEST(Utf8Channel, TimedReceiveWaitsForTheRestWithinItsLimit) {
  struct Case {
    const char* name;
    std::deque<LateBatch> batches;
    std::string door;  // a receive within 1000 ms, then receives without a limit
  } cases[] = {
      {"rest comes in time", {{0, "\xe2"}, {10, "\x94\x80"}, {0, "!"}}, "\xc4!"},
      {"rest comes in two parts", {{0, "\xe2"}, {10, "\x94"}, {10, "\x80!"}}, "\xc4!"},
      {"rest comes too late and is dropped", {{0, "\xe2"}, {5000, "\x94\x80!"}}, "\xa8!"},
      {"too late, and then only part of it", {{0, "\xe2\x94"}, {5000, "\x80\x80!"}}, "\xa8\xa8!"},
      {"a new character after the broken one", {{0, "\xc3"}, {5000, "\xc3\xa9"}}, "\xa8\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    auto late = std::make_unique<LateChannel>(c.batches, clock);
    LateChannel& inner = *late;
    auto channel = NewUtf8Channel(std::move(late), clock);
    std::string got;
    auto first = channel->Receive(1000);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->has_value());
    got += static_cast<char>(**first);
    for (;;) {
      auto byte = channel->Receive(-1);
      if (!byte.ok()) break;  // the script has run out
      got += static_cast<char>(**byte);
    }
    EXPECT_EQ(got, c.door);
    // The timed receive never asked the line for longer than its limit.
    for (int limit : inner.limits) EXPECT_LE(limit, 1000);
  }
}

// Each wait for the rest of a character gets what is left of the receive's
// limit by the platform's clock, never the whole limit again.
TEST(Utf8Channel, TimedReceiveGivesTheLineWhatIsLeftOfItsLimit) {
  struct Case {
    const char* name;
    std::deque<LateBatch> batches;
    std::vector<int> limits;  // what the line was asked to wait, in order
  } cases[] = {
      {"rest in one part", {{0, "\xe2"}, {300, "\x94\x80"}}, {1000, 1000, 700}},
      {"rest in three parts",
       {{0, "\xf0"}, {200, "\x9f"}, {300, "\x98"}, {100, "\x80"}},
       {1000, 1000, 800, 500}},
      {"rest too late", {{0, "\xe2"}, {400, "\x94"}, {700, "\x80"}}, {1000, 1000, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    clock.monotonicMs = 5000;
    auto late = std::make_unique<LateChannel>(c.batches, clock);
    LateChannel& inner = *late;
    auto channel = NewUtf8Channel(std::move(late), clock);
    ASSERT_TRUE(channel->Receive(1000).ok());
    EXPECT_EQ(inner.limits, c.limits);
  }
}

TEST(Utf8Channel, ForwardsTheLineSettingsPausesAndFlushes) {
  FakeChannelOpener opener;
  FakeClock clock;
  auto channel = OverFakeLine(opener, clock);
  channel->SetLine(0xe3);
  channel->Send('a');
  ASSERT_TRUE(channel->Pause(30).ok());
  channel->Send('b');
  ASSERT_TRUE(channel->Flush().ok());
  EXPECT_EQ(opener.line.lineSettings, std::vector<uint8_t>{0xe3});
  EXPECT_EQ(opener.line.pauses, (std::vector<std::pair<std::size_t, int>>{{1, 30}}));
  EXPECT_EQ(opener.line.sent, "ab");
}

TEST(Utf8Channel, HangUpReachesTheDoor) {
  FakeChannelOpener opener;
  FakeClock clock;
  auto channel = OverFakeLine(opener, clock);
  opener.line.input = {0xc3};
  EXPECT_FALSE(channel->Receive(-1).ok());
}

}  // namespace
}  // namespace platform
