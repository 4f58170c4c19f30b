/*
 * Tests how ProbeUtf8 tells a UTF-8 terminal from one that draws a cell per byte, on a fake clock
 * that waiting moves on. A test puts timed bytes on the channel behind the port driver, runs the
 * probe through the caller's screen, then checks the verdict, the keys handed back, the bytes left
 * unread or the time spent. FossilInit must come before bytes are added, because each opening
 * makes a new channel with an empty script.
 */
#include "door/session/utf8_probe.h"

#include <gtest/gtest.h>

#include <deque>

#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/vterm_screen.h"

namespace session {
namespace {

// The carriage return puts the cursor in column 1; then come the two UTF-8 bytes of one letter and
// the request for the cursor's position. One character drawn leaves the cursor in column 2, two
// leave it in column 3.
constexpr char kQuestion[] = "\r\xc3\xa9\x1b[6n";
constexpr char kErase[] = "\r\x1b[K";

// The caller's terminal on the fake clock: each byte arrives at a given
// time, and waiting for one moves the clock on.
class TimedChannel final : public platform::CallerChannel {
 public:
  explicit TimedChannel(platform::fake::FakeClock& clock) : clock_(clock) {}

  // Only the front of the script is looked at, so calls must come in order of time: an earlier
  // byte added later would wait behind the ones before it.
  void Add(int atMs, std::string_view bytes) {
    for (char c : bytes) script.push_back({atMs, static_cast<uint8_t>(c)});
  }
  void SetLine(uint8_t) override {}
  void Send(uint8_t byte) override { queued_ += static_cast<char>(byte); }
  platform::Status Flush() override {
    sent += queued_;
    queued_.clear();
    return platform::Status::Ok();
  }
  bool DataReady() override { return !script.empty() && script.front().atMs <= clock_.monotonicMs; }
  platform::Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    // Queued output leaves before the wait, as no answer can come to a question still held back.
    SCRIV_TRY(Flush());
    // A byte due exactly at the end of the wait still counts: at clock 0 with 250 ms to wait, one
    // at 250 is received and one at 251 is not.
    if (!script.empty() &&
        (timeoutMs < 0 || script.front().atMs <= clock_.monotonicMs + timeoutMs)) {
      // A byte that was already due must not turn the clock back.
      clock_.monotonicMs = std::max<int64_t>(clock_.monotonicMs, script.front().atMs);
      uint8_t byte = script.front().byte;
      script.pop_front();
      return std::optional<uint8_t>(byte);
    }
    // An endless wait with nothing left to come could not end, so it counts as a hang-up.
    if (timeoutMs < 0) return platform::Status::Hangup();
    clock_.monotonicMs += timeoutMs;
    return std::optional<uint8_t>();
  }
  platform::Status Pause(int ms) override {
    clock_.monotonicMs += ms;
    return Flush();
  }

  struct Arrival {
    int atMs;
    uint8_t byte;
  };
  std::deque<Arrival> script;
  std::string sent;

 private:
  platform::fake::FakeClock& clock_;
  std::string queued_;
};

class TimedOpener final : public platform::ChannelOpener {
 public:
  explicit TimedOpener(platform::fake::FakeClock& clock) : clock_(clock) {}
  std::unique_ptr<platform::CallerChannel> Open(const platform::ChannelSpec&) override {
    auto channel = std::make_unique<TimedChannel>(clock_);
    // The opener keeps only a plain pointer; ownership goes to whoever called Open, and the
    // pointer is good until that channel is destroyed.
    line = channel.get();
    return channel;
  }
  TimedChannel* line = nullptr;

 private:
  platform::fake::FakeClock& clock_;
};

class ProbeUtf8Test : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(port.FossilInit({.portNumber = 1})); }
  std::string Unread() const {
    std::string rest;
    for (const auto& arrival : opener.line->script) rest += static_cast<char>(arrival.byte);
    return rest;
  }

  // The order matters: each member is built from references to the ones above it, so the console
  // and driver must exist before the screen that uses them.
  platform::fake::FakePlatform fake;
  TimedOpener opener{fake.clock};
  terminal::LocalConsole local{fake.screen, fake.keyboard, fake.clock};
  terminal::PortDriver port{local, opener};
  terminal::CallerScreen screen{local, port, false, true};
};

// Times count from the probe's start, and its whole wait is 250 ms. Bytes that prove to be no
// answer come back in `typed`, but an answer still incomplete when the wait ends is dropped: with
// "\x1b[1;" at 10 and "2R" at 300, nothing is typed and "2R" stays unread. Of 100 keys arriving at
// once 64 are taken, and the probe gives up at 10 ms instead of waiting on.
TEST_F(ProbeUtf8Test, Answers) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> arrivals;
    bool utf8;
    std::string typed;
    std::string unread;
    int64_t endsAtMs;
  } cases[] = {
      {"column 2: UTF-8", {{30, "\x1b[1;2R"}}, true, "", "", 30},
      {"column 3: a byte per cell (code page 437, Latin-1)",
       {{30, "\x1b[24;3R"}},
       false,
       "",
       "",
       30},
      {"column 4", {{30, "\x1b[1;4R"}}, false, "", "", 30},
      {"a long row", {{30, "\x1b[1000;2R"}}, true, "", "", 30},
      {"no answer: the whole wait", {}, false, "", "", 250},
      {"just within the wait", {{250, "\x1b[1;2R"}}, true, "", "", 250},
      {"after the wait: left on the line", {{251, "\x1b[1;2R"}}, false, "", "\x1b[1;2R", 250},
      {"keys typed before the answer",
       {{10, "ab"}, {40, "\x1b[5;2R"}, {60, "c"}},
       true,
       "ab",
       "c",
       40},
      {"an ESC key before the answer", {{10, "\x1b"}, {40, "\x1b[5;2R"}}, true, "\x1b", "", 40},
      {"an arrow key is no answer", {{10, "\x1b[A"}}, false, "\x1b[A", "", 250},
      {"garbage", {{10, "x\x1b[1;\xff"}}, false, "x\x1b[1;\xff", "", 250},
      {"five digits are no answer", {{10, "\x1b[1;00002R"}}, false, "\x1b[1;00002R", "", 250},
      {"answer cut off by the wait is dropped",
       {{10, "\x1b[1;"}, {300, "2R"}},
       false,
       "",
       "2R",
       250},
      {"a flood is read only so far",
       {{10, std::string(100, 'k')}},
       false,
       std::string(64, 'k'),
       std::string(36, 'k'),
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clock.monotonicMs = 0;
    // A new channel for each case keeps the last one's unread bytes and output out of the checks.
    ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
    for (const auto& [at, bytes] : c.arrivals) opener.line->Add(at, bytes);
    auto probe = ProbeUtf8(screen);
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe->utf8, c.utf8);
    EXPECT_EQ(probe->typed, c.typed);
    EXPECT_EQ(Unread(), c.unread);
    EXPECT_EQ(fake.clock.monotonicMs, c.endsAtMs);
    // The erasing may still be queued, and `sent` holds only what was flushed.
    ASSERT_TRUE(port.FossilFlushOutput().ok());
    EXPECT_EQ(opener.line->sent, std::string(kQuestion) + kErase);
  }
}

// Real terminals answer what they drew of the question: a UTF-8 one drew
// one character; one of a byte per cell drew two, also a Latin-1 terminal,
// which does not draw the bytes 80 to 9F hex (the middle of a box-drawing
// character's UTF-8) at all.
TEST_F(ProbeUtf8Test, TerminalsOfEachKindAreTold) {
  using testing_support::VtermScreen;
  const struct {
    const char* name;
    bool utf8;  // the model reads UTF-8 (code page 437 is drawn through it)
    // Also decides the expected verdict below, since `utf8` is true for the code page 437 model
    // too.
    void (VtermScreen::*draw)(std::string_view);
  } terminals[] = {
      {"UTF-8", true, &VtermScreen::FeedUtf8},
      {"code page 437", true, &VtermScreen::Feed},
      {"Latin-1", false, &VtermScreen::FeedBytes},
  };
  // The question as the probe sends it (no answer comes).
  ASSERT_TRUE(ProbeUtf8(screen).ok());
  ASSERT_TRUE(port.FossilFlushOutput().ok());
  // Cut before the position request, which leaves the carriage return and the two bytes to draw.
  // It is copied now because the next FossilInit replaces the channel.
  const std::string question = opener.line->sent.substr(0, opener.line->sent.find("\x1b[6n"));
  for (const auto& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    VtermScreen shown(25, 80, {}, terminal.utf8);
    // Leaves the cursor in column 6, so the question's carriage return matters: without it the
    // UTF-8 terminal would report column 7 instead of 2.
    shown.FeedBytes("Hello");
    (shown.*terminal.draw)(question);
    fake.clock.monotonicMs = 0;
    ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
    opener.line->Add(30, "\x1b[1;" + std::to_string(shown.CursorCol()) + "R");
    auto probe = ProbeUtf8(screen);
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(probe->utf8, terminal.draw == &VtermScreen::FeedUtf8);
  }
}

// The question would make the sysop's own terminal answer as if typed:
// though the console mirrors the caller's output, neither the question,
// nor its erasing, nor the answer or the keys around it is shown there.
TEST_F(ProbeUtf8Test, NothingReachesTheLocalConsole) {
  opener.line->Add(10, "a");
  opener.line->Add(30, "\x1b[1;2R");
  auto probe = ProbeUtf8(screen);
  ASSERT_TRUE(probe.ok());
  EXPECT_TRUE(probe->utf8);
  EXPECT_EQ(probe->typed, "a");
  ASSERT_TRUE(screen.Flush().ok());
  EXPECT_EQ(opener.line->sent, std::string(kQuestion) + kErase);
  EXPECT_EQ(fake.screen.written, "");
}

TEST_F(ProbeUtf8Test, HangUpEndsTheProbe) {
  // A caller who has gone: every wait ends with the hang-up.
  struct Gone final : platform::CallerChannel {
    void SetLine(uint8_t) override {}
    void Send(uint8_t) override {}
    platform::Status Flush() override { return platform::Status::Hangup(); }
    bool DataReady() override { return false; }
    platform::Result<std::optional<uint8_t>> Receive(int) override {
      return platform::Status::Hangup();
    }
    platform::Status Pause(int) override { return platform::Status::Hangup(); }
  };
  struct GoneOpener final : platform::ChannelOpener {
    std::unique_ptr<platform::CallerChannel> Open(const platform::ChannelSpec&) override {
      return std::make_unique<Gone>();
    }
  } gone;
  // The fixture's driver is bound to its own opener, so the dead line needs a driver and a screen
  // of its own.
  terminal::PortDriver dead{local, gone};
  ASSERT_TRUE(dead.FossilInit({.portNumber = 1}));
  terminal::CallerScreen deadScreen{local, dead, false, true};
  auto probe = ProbeUtf8(deadScreen);
  ASSERT_FALSE(probe.ok());
  // The hang-up comes back as a failed status, yet it maps to exit code 0.
  EXPECT_EQ(session::DoorExitCode(probe.status().ending()), 0);
}

}  // namespace
}  // namespace session
