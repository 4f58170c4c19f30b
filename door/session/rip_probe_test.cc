/*
 * Runs ProbeRip against a scripted line whose clock moves only through the door's own waits, so
 * time limits are checked to the millisecond without real waiting. TimedLine holds the script, the
 * clock and the records; TimedChannel plays it, and TimedOpener hands that channel to the port
 * driver beneath the caller's screen. Opener and channel keep references to the line, so a test
 * starts a new case by assigning to it, without opening the port again. The last test uses the
 * plain fake platform instead.
 */
#include "door/session/rip_probe.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/rip_query.h"

namespace session {
namespace {

using testing_support::kRipDetected;
using testing_support::kRipQuery;

// A caller's terminal on a clock of its own: each byte arrives at a given
// time, and the door's waits move the clock on. Once the script has run
// out a wait without a limit means the caller hung up.
struct TimedLine {
  struct Arrival {
    int atMs;
    uint8_t byte;
  };
  // Must be in order of time: only the front is looked at, so an early byte behind a late one
  // would be held back.
  std::deque<Arrival> script;
  int nowMs = 0;
  std::string sent;
  std::vector<int> pauses;
  // Says only whether the caller hangs up at all; the time is in hangUpMs.
  bool hangUpAtMs = false;
  int hangUpMs = 0;

  void Add(int atMs, std::string_view bytes) {
    for (char c : bytes) script.push_back({atMs, static_cast<uint8_t>(c)});
  }
  // The moment of the hang-up itself already counts as gone.
  bool GoneBy(int ms) const { return hangUpAtMs && hangUpMs <= ms; }
};

class TimedChannel final : public platform::CallerChannel {
 public:
  explicit TimedChannel(TimedLine& line) : line_(line) {}
  void SetLine(uint8_t) override {}
  void Send(uint8_t byte) override { line_.sent += static_cast<char>(byte); }
  platform::Status Flush() override { return platform::Status::Ok(); }
  // Does not move the clock. After the two-second pause a byte due at 2000 is ready and one due at
  // 2001 is not.
  bool DataReady() override {
    return !line_.script.empty() && line_.script.front().atMs <= line_.nowMs;
  }
  // Ends in one of three ways: a byte that comes within the limit and before any hang-up, a
  // hang-up within the limit, or an empty optional with the clock moved to the limit. A negative
  // timeout means no limit.
  platform::Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    int limit = timeoutMs < 0 ? INT32_MAX : line_.nowMs + timeoutMs;
    if (!line_.script.empty() && line_.script.front().atMs <= limit &&
        !line_.GoneBy(line_.script.front().atMs)) {
      // A byte that arrived during an earlier pause must not turn the clock back.
      line_.nowMs = std::max(line_.nowMs, line_.script.front().atMs);
      uint8_t byte = line_.script.front().byte;
      line_.script.pop_front();
      return std::optional<uint8_t>(byte);
    }
    if (line_.GoneBy(limit)) {
      line_.nowMs = std::max(line_.nowMs, line_.hangUpMs);
      return platform::Status::Hangup();
    }
    // An endless wait shows up as a failed check instead of a test that never returns; the hang-up
    // below then lets the caller of Receive finish.
    EXPECT_GE(timeoutMs, 0) << "waits for ever on a silent line";
    if (timeoutMs < 0) return platform::Status::Hangup();
    line_.nowMs = limit;
    return std::optional<uint8_t>();
  }
  platform::Status Pause(int ms) override {
    // Recorded before the hang-up is looked at, so a pause that is cut short is listed too, with
    // its full length.
    line_.pauses.push_back(ms);
    if (line_.GoneBy(line_.nowMs + ms)) {
      line_.nowMs = std::max(line_.nowMs, line_.hangUpMs);
      return platform::Status::Hangup();
    }
    line_.nowMs += ms;
    return platform::Status::Ok();
  }

 private:
  TimedLine& line_;
};

class TimedOpener final : public platform::ChannelOpener {
 public:
  explicit TimedOpener(TimedLine& line) : line_(line) {}
  std::unique_ptr<platform::CallerChannel> Open(const platform::ChannelSpec&) override {
    return std::make_unique<TimedChannel>(line_);
  }

 private:
  TimedLine& line_;
};

class ProbeRipTest : public testing::Test {
 protected:
  // Opens the timed channel through the opener, so the port is ready before a test probes.
  void SetUp() override { ASSERT_TRUE(port.FossilInit({.portNumber = 1})); }
  // What the caller still has to read once the probe is done.
  std::string Unread() const {
    std::string rest;
    for (const auto& arrival : line.script) rest += static_cast<char>(arrival.byte);
    return rest;
  }

  // Each member from the opener on is built from references to those above it, so the order of
  // declaration matters.
  platform::fake::FakePlatform fake;
  TimedLine line;
  TimedOpener opener{line};
  terminal::LocalConsole local{fake.screen, fake.keyboard, fake.clock};
  terminal::PortDriver port{local, opener};
  // The flags say that the session is not local and that what is sent is mirrored on the local
  // console.
  terminal::CallerScreen screen{local, port, false, true};
};

TEST_F(ProbeRipTest, Answers) {
  struct Case {
    const char* name;
    std::string answer;
    int atMs;
    bool rip;
    std::string echoed;  // bytes echoed locally; empty: no answer was read
    // "RIPSCRIP015400" fills the 14 bytes exactly, so its CR is left for the next reader; with
    // "RIPSCRIP0154" the CR is the 13th byte and is consumed.
    std::string unread;
  } cases[] = {
      {"version and CR", "RIPSCRIP015400\r", 300, true, "RIPSCRIP015400", "\r"},
      {"short version and CR", "RIPSCRIP0154\r", 300, true, "RIPSCRIP0154\r", ""},
      {"signature alone and CR", "RIPSCRIP\r", 300, true, "RIPSCRIP\r", ""},
      {"blank ends the answer", "RIPSCRIP 1.54\r", 300, true, "RIPSCRIP ", "1.54\r"},
      {"lower case", "ripscrip015400\r", 300, false, "ripscrip015400", "\r"},
      {"too short", "RIP\r", 300, false, "RIP\r", ""},
      {"CR alone", "\r", 300, false, "\r", ""},
      {"blank first", " RIPSCRIP\r", 300, false, " ", "RIPSCRIP\r"},
      {"no terminator within 14 bytes", "RIPSCRIPxxxxxxyyyy", 300, true, "RIPSCRIPxxxxxx", "yyyy"},
      {"other terminal", "\x1b[?1;0c", 300, false, "\x1b[?1;0c", ""},
      {"nothing", "", 0, false, "", ""},
      {"after the two-second wait", "RIPSCRIP015400\r", 2001, false, "", "RIPSCRIP015400\r"},
      {"just within the wait", "RIPSCRIP\r", 2000, true, "RIPSCRIP\r", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.screen.written.clear();
    // Also puts the clock back to 0, from which the arrival times of the case are counted.
    line = TimedLine{};
    line.Add(c.atMs, c.answer);
    auto rip = ProbeRip(screen);
    ASSERT_TRUE(rip.ok());
    EXPECT_EQ(*rip, c.rip);
    EXPECT_EQ(line.sent, kRipQuery);
    EXPECT_EQ(line.pauses, std::vector<int>{2000});
    std::string local = kRipQuery;
    // The notice follows the echo whenever an answer was read; with no answer the console holds
    // just the mirrored query.
    if (!c.echoed.empty()) local += c.echoed + kRipDetected;
    EXPECT_EQ(fake.screen.written, local);
    EXPECT_EQ(Unread(), c.unread);
  }
}

// Reading starts at 2000, when the pause ends, and each byte gets 1000 ms from the one before. In
// the first row 2900 is within 3000, and 3800 within 2900 + 1000. In the fourth the limit is 3000,
// so the bytes due at 3001 stay unread and "RIPS" alone is judged.
TEST_F(ProbeRipTest, StalledAnswerIsDecidedOnWhatCame) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> parts;
    bool rip;
    std::string echoed;
    std::string unread;
  } cases[] = {
      {"gaps under a second are waited for",
       {{100, "RIPS"}, {2900, "CRIP"}, {3800, "01\r"}},
       true,
       "RIPSCRIP01\r",
       ""},
      {"signature then silence", {{100, "RIPSCRIP"}}, true, "RIPSCRIP", ""},
      {"part of the signature then silence", {{100, "RIPSC"}}, false, "RIPSC", ""},
      {"the rest comes too late", {{100, "RIPS"}, {3001, "CRIP\r"}}, false, "RIPS", "CRIP\r"},
      {"answer begun in the wait", {{1999, "R"}, {2999, "IPSCRIP\r"}}, true, "RIPSCRIP\r", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.screen.written.clear();
    line = TimedLine{};
    for (auto& [at, bytes] : c.parts) line.Add(at, bytes);
    auto rip = ProbeRip(screen);
    ASSERT_TRUE(rip.ok());
    EXPECT_EQ(*rip, c.rip);
    EXPECT_EQ(fake.screen.written, kRipQuery + c.echoed + kRipDetected);
    EXPECT_EQ(Unread(), c.unread);
  }
}

// At 500 the hang-up falls in the two-second pause. At 2500 it falls in a read: "RIPS" is taken at
// 2000, and the wait for a fifth byte, which would last until 3000, is cut off.
TEST_F(ProbeRipTest, HangUpEndsTheProbe) {
  struct Case {
    const char* name;
    int hangUpMs;
    std::string answer;
  } cases[] = {
      {"during the wait", 500, ""},
      {"in the middle of the answer", 2500, "RIPS"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    line = TimedLine{};
    line.Add(100, c.answer);
    line.hangUpAtMs = true;
    line.hangUpMs = c.hangUpMs;
    auto rip = ProbeRip(screen);
    ASSERT_FALSE(rip.ok());
    // A hang-up is an ordinary end of a run: exit code 0 and no report for the sysop.
    EXPECT_EQ(session::DoorExitCode(rip.status().ending()), 0);
    EXPECT_EQ(rip.status().ending().report, "");
  }
}

TEST(ProbeRip, WithoutMirrorOnlyTheEchoIsLocal) {
  platform::fake::FakePlatform fake;
  // The set-up RunDoor makes for a caller on standard output: the console writes to standard
  // error, has no keyboard, and the screen below is built without a mirror.
  terminal::LocalConsole local{fake.errors, fake.noKeyboard, fake.clock};
  terminal::PortDriver port{local, fake.channels};
  ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
  terminal::CallerScreen screen{local, port, false, false};
  fake.channels.line.input = {'R', 'I', 'P', 'S', 'C', 'R', 'I', 'P', '\r'};
  auto rip = ProbeRip(screen);
  ASSERT_TRUE(rip.ok());
  EXPECT_TRUE(*rip);
  EXPECT_EQ(fake.channels.line.sent, kRipQuery);
  // The query is missing here because only the mirror would copy it; the echo and the notice are
  // written to the console directly.
  EXPECT_EQ(fake.errors.written, "RIPSCRIP\r" + kRipDetected);
}

}  // namespace
}  // namespace session
