/*
 * Checks the settings byte and the choice of channel as plain functions, then drives a PortDriver
 * against a fake platform. The fake line records what was written out, and the tests feed it
 * input, so each test can tell bytes that are merely queued from bytes that have left. Tables run
 * the same steps over different stacks of telnet, UTF-8 and given-back bytes. Where a table shares
 * the fixture's fake, its line is reset before each new driver.
 */
#include "door/terminal/port_driver.h"

#include <gtest/gtest.h>

#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"

namespace terminal {
namespace {

using platform::ChannelSpec;

// Besides ordinary sums such as 300, 6 bits, 'o' = 0x40 + 0x01 + 0x08 = 0x49, the table pins what
// unlisted values do. Rates 14400 and 100 leave the rate bits at 0, giving 0x03 for 8 data bits; 9
// data bits leave 0xe0; parity 'X' and 3 stop bits add nothing to 0xe3.
TEST(LineSettingsByte, Table) {
  struct Case {
    uint16_t rate;
    uint8_t dataBits;
    char parity;
    uint8_t stopBits;
    uint8_t byte;
  } cases[] = {
      {9600, 8, 'N', 1, 0xe3}, {2400, 7, 'e', 2, 0xbe},  {150, 5, 'N', 1, 0x20},
      {300, 6, 'o', 1, 0x49},  {600, 8, 'O', 1, 0x6b},   {1200, 8, 'E', 1, 0x9b},
      {4800, 8, 'n', 1, 0xc3}, {14400, 8, 'N', 1, 0x03}, {100, 8, 'N', 1, 0x03},
      {9600, 9, 'N', 1, 0xe0}, {9600, 8, 'X', 1, 0xe3},  {9600, 8, 'N', 3, 0xe3},
  };
  for (const Case& c : cases) {
    // The casts to int make the 8-bit counts print as numbers; streamed as they are, they would
    // come out as characters.
    SCOPED_TRACE(testing::Message()
                 << c.rate << " " << int(c.dataBits) << c.parity << int(c.stopBits));
    EXPECT_EQ(LineSettingsByte(c.rate, c.dataBits, c.parity, c.stopBits), c.byte);
  }
}

// The cases follow the order of the checks in ChannelFor: a path beats port 0, port 0 beats a
// descriptor, and a descriptor beats the serial device. Moving one check above another would break
// a case that sets both values.
TEST(ChannelFor, MapsPortsTheP_OptionAndTheDescriptor) {
  using Kind = ChannelSpec::Kind;
  struct Case {
    const char* name;
    CallerLine line;
    Kind kind;
    std::string path;
    int fd;
  } cases[] = {
      {"port 0", {.portNumber = 0}, Kind::kNone, "", -1},
      {"port 0 with /P-", {.portNumber = 0, .portPath = "-"}, Kind::kStdio, "", -1},
      {"port 0 with a /P device",
       {.portNumber = 0, .portPath = "/dev/pts/7"},
       Kind::kDevice,
       "/dev/pts/7",
       -1},
      {"port 0 with a descriptor", {.portNumber = 0, .descriptor = 5}, Kind::kNone, "", -1},
      {"port 1", {.portNumber = 1}, Kind::kDevice, "/dev/ttyS0", -1},
      {"port 4", {.portNumber = 4}, Kind::kDevice, "/dev/ttyS3", -1},
      {"/P-", {.portNumber = 2, .portPath = "-"}, Kind::kStdio, "", -1},
      {"/P device",
       {.portNumber = 3, .portPath = "/dev/ttyUSB0"},
       Kind::kDevice,
       "/dev/ttyUSB0",
       -1},
      {"descriptor", {.portNumber = 1, .descriptor = 5}, Kind::kDescriptor, "", 5},
      {"descriptor 0", {.portNumber = 1, .descriptor = 0}, Kind::kDescriptor, "", 0},
      {"/P wins over the descriptor",
       {.portNumber = 1, .portPath = "/dev/pts/7", .descriptor = 5},
       Kind::kDevice,
       "/dev/pts/7",
       -1},
      {"/P- wins over the descriptor",
       {.portNumber = 1, .portPath = "-", .descriptor = 5},
       Kind::kStdio,
       "",
       -1},
      {"a negative descriptor is none",
       {.portNumber = 2, .descriptor = -3},
       Kind::kDevice,
       "/dev/ttyS1",
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSpec opened = ChannelFor(c.line);
    EXPECT_EQ(opened.kind, c.kind);
    EXPECT_EQ(opened.path, c.path);
    // ChannelFor sets a descriptor only for kDescriptor, so the -1 in the other cases is the
    // spec's own default.
    EXPECT_EQ(opened.fd, c.fd);
  }
}

// Member order matters: the console is built on the fake and the driver on both. Destruction runs
// in reverse, so the driver's destructor can still flush the console.
class PortDriverTest : public testing::Test {
 protected:
  platform::fake::FakePlatform fake;
  LocalConsole local{fake.screen, fake.keyboard, fake.clock};
  PortDriver port{local, fake.channels};
};

// Port 2 alone would open /dev/ttyS1, so finding the pty's path here shows that the path reached
// the opener.
TEST_F(PortDriverTest, InitOpensTheChannelOfThePort) {
  EXPECT_TRUE(port.FossilInit({.portNumber = 2, .portPath = "/dev/pts/7"}));
  ASSERT_EQ(fake.channels.opened.size(), 1u);
  EXPECT_EQ(fake.channels.opened[0].path, "/dev/pts/7");
}

// The layers FossilInit puts around the line are the ones the line names:
// a byte FF goes out doubled under telnet and as U+00A0 in UTF-8.
TEST_F(PortDriverTest, InitSpeaksOnTheLineAsItsSpecSays) {
  // Three telnet commands of three bytes each: an offer to echo, an offer to suppress go-ahead and
  // a request for the same. Negotiation sends them before any data, so they come ahead of the
  // doubled FF.
  const std::string asks = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03";
  struct Case {
    const char* name;
    CallerLine line;
    bool opens;
    std::string sent;  // after FossilInit and a byte FF
  } cases[] = {
      {"the line as it is", {.portNumber = 1}, true, "\xff"},
      {"telnet, filter only",
       {.portNumber = 1, .telnet = platform::TelnetStart::kFilterOnly},
       true,
       "\xff\xff"},
      {"telnet, negotiated",
       {.portNumber = 4, .telnet = platform::TelnetStart::kNegotiate},
       true,
       asks + "\xff\xff"},
      {"UTF-8", {.portNumber = 1, .utf8 = true}, true, "\xc2\xa0"},
      {"UTF-8 over telnet",
       {.portNumber = 1, .telnet = platform::TelnetStart::kFilterOnly, .utf8 = true},
       true,
       "\xc2\xa0"},
      {"no telnet on port 0",
       {.portNumber = 0, .telnet = platform::TelnetStart::kNegotiate},
       true,
       "\xff"},
      {"telnet on port 0 when /P names the line",
       {.portNumber = 0, .portPath = "-", .telnet = platform::TelnetStart::kNegotiate},
       true,
       asks + "\xff\xff"},
      {"port 5 opens nothing",
       {.portNumber = 5, .telnet = platform::TelnetStart::kNegotiate},
       false,
       ""},
  };
  // In the case of UTF-8 over telnet, FF has become C2 A0 before telnet sees it, so no FF is left
  // to double. This would fail if the two layers changed places.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake is shared by all cases, so bytes sent and channels opened in the last one must be
    // cleared first.
    fake.channels.line = {};
    fake.channels.opened.clear();
    PortDriver driver{local, fake.channels};
    EXPECT_EQ(driver.FossilInit(c.line), c.opens);
    // Port 5 is refused before the opener is asked, hence no entry for it. The send and flush that
    // follow still run in that case: the byte is dropped and the flush succeeds.
    EXPECT_EQ(fake.channels.opened.size(), c.opens ? 1u : 0u);
    driver.FossilSendChar(0xff);
    ASSERT_TRUE(driver.FossilFlushOutput().ok());
    EXPECT_EQ(fake.channels.line.sent, c.sent);
  }
}

TEST_F(PortDriverTest, InitFailsWhenTheChannelCannotBeOpened) {
  // Makes the opener give no channel, so a port number in range fails as well.
  fake.channels.present = false;
  EXPECT_FALSE(port.FossilInit({.portNumber = 1}));
  // After a failed open the driver stays usable and answers as if no port had been opened.
  EXPECT_FALSE(port.FossilDataReady());
}

TEST_F(PortDriverTest, SetLineHandsTheSettingsByteAndSkipsRateZero) {
  ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
  port.FossilSetLine(9600, 8, 'N', 1);
  port.FossilSetLine(0, 8, 'N', 1);
  // A single entry shows that the second call, with rate 0, never got as far as the channel.
  EXPECT_EQ(fake.channels.line.lineSettings, std::vector<uint8_t>{0xe3});
}

TEST_F(PortDriverTest, SendsReceivesAndFlushes) {
  ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
  port.FossilSendChar('h');
  port.FossilSendChar('i');
  // Sending only queues; the bytes reach the line at the flush below.
  EXPECT_EQ(fake.channels.line.sent, "");
  EXPECT_TRUE(port.FossilFlushOutput().ok());
  EXPECT_EQ(fake.channels.line.sent, "hi");

  EXPECT_FALSE(port.FossilDataReady());  // only output is buffered
  fake.channels.line.input = {'x'};
  EXPECT_TRUE(port.FossilDataReady());
  auto byte = port.FossilReceiveChar();
  ASSERT_TRUE(byte.ok());
  EXPECT_EQ(*byte, 'x');
}

TEST_F(PortDriverTest, OutputIsWrittenOutBeforeAWait) {
  ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
  port.FossilSendChar('a');
  EXPECT_TRUE(port.Wait(300).ok());
  ASSERT_EQ(fake.channels.line.pauses.size(), 1u);
  // The pair holds 1, as many as the bytes sent before the pause, and the 300 ms asked for.
  EXPECT_EQ(fake.channels.line.pauses[0], std::make_pair(std::size_t{1}, 300));
}

// No FossilInit here, so the wait goes to the console and its clock, which notes the duration.
TEST_F(PortDriverTest, WaitWithoutALineUsesTheClock) {
  EXPECT_TRUE(port.Wait(1000).ok());
  EXPECT_EQ(fake.clock.sleeps, std::vector<int>{1000});
}

// The line is open but has no input, so a receive without a time limit ends in a hang-up, and that
// ending maps to exit code 0.
TEST_F(PortDriverTest, ReceiveOnADeadLineEndsAsAHangup) {
  ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
  auto byte = port.FossilReceiveChar();
  ASSERT_FALSE(byte.ok());
  EXPECT_EQ(session::DoorExitCode(byte.status().ending()), 0);
}

// A line that has stopped taking output is gone, also beneath the
// channels that wrap it; sending on meanwhile is no wait and no error.
TEST_F(PortDriverTest, TheLineIsGoneOnceItTakesNoMore) {
  // The limit of 4 bytes holds for both rounds because "abcde" is plain ASCII: UTF-8 does not
  // lengthen it and telnet doubles nothing. So "abcd" just fits and 'e' is the first byte too
  // many, with or without wrappers.
  for (bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped ? "telnet, UTF-8 and bytes given back" : "the line alone");
    fake.channels.line = {};
    fake.channels.line.takesAtMost = 4;
    PortDriver driver(local, fake.channels);
    EXPECT_FALSE(driver.LineGone()) << "before a port is open";
    CallerLine line{.portNumber = 1};
    if (wrapped) {
      line.telnet = platform::TelnetStart::kFilterOnly;
      line.utf8 = true;
    }
    ASSERT_TRUE(driver.FossilInit(line));
    // Adds a third layer, so the hang-up has to be seen through the pointer to the innermost line.
    if (wrapped) driver.GiveBack("k");
    for (char c : std::string("abcd")) driver.FossilSendChar(static_cast<uint8_t>(c));
    EXPECT_FALSE(driver.LineGone()) << "all it was sent, it has taken";
    driver.FossilSendChar('e');
    EXPECT_TRUE(driver.LineGone());
    EXPECT_FALSE(driver.FossilFlushOutput().ok());
  }
}

// A byte sent before the port opens is dropped, not kept: opening and flushing afterwards must not
// bring out the 'z'.
TEST_F(PortDriverTest, NothingGoesToAPortThatIsNotOpen) {
  port.FossilSendChar('z');
  EXPECT_TRUE(port.FossilFlushOutput().ok());
  ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
  EXPECT_TRUE(port.FossilFlushOutput().ok());
  EXPECT_EQ(fake.channels.line.sent, "");
}

// The door works in code page 437, where C4 is sent as E2 94 80 and a typed C3 A9 arrives as 82.
// In the last case the character is split: C3 is given back and A9 comes from the line. The
// decoder sits above both sources, so it joins them into 82.
TEST_F(PortDriverTest, Utf8LineAndBytesGivenBack) {
  struct Case {
    const char* name;
    bool setUtf8;           // in the caller's line
    bool useUtf8;           // once the line is open
    std::string givenBack;  // before UseUtf8
    std::string typed;      // on the line
    std::string sent;       // for the door's C4 (a frame line)
    std::string received;
  } cases[] = {
      {"code page 437 line", false, false, "", "\xc3\xa9", "\xc4", "\xc3\xa9"},
      {"UTF-8 from the start", true, false, "", "\xc3\xa9", "\xe2\x94\x80", "\x82"},
      {"UTF-8 once found", false, true, "", "\xc3\xa9", "\xe2\x94\x80", "\x82"},
      {"given back, then the line", false, false, "ab", "c", "\xc4", "abc"},
      {"given back bytes are decoded too", false, true, "x\xc3", "\xa9y", "\xe2\x94\x80", "x\x82y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line = {};
    PortDriver driver{local, fake.channels};
    ASSERT_TRUE(driver.FossilInit({.portNumber = 1, .utf8 = c.setUtf8}));
    // Must come before UseUtf8, or the given-back bytes would lie above the decoder and arrive
    // undecoded. An empty string adds no layer.
    driver.GiveBack(c.givenBack);
    if (c.useUtf8) driver.UseUtf8();
    driver.FossilSendChar(0xc4);
    ASSERT_TRUE(driver.FossilFlushOutput().ok());
    EXPECT_EQ(fake.channels.line.sent, c.sent);
    fake.channels.line.input.assign(c.typed.begin(), c.typed.end());
    // Draining stops once no byte is ready, so the loop never starts a receive that would find the
    // line empty and end as a hang-up.
    std::string received;
    while (driver.FossilDataReady()) received += static_cast<char>(*driver.FossilReceiveChar());
    EXPECT_EQ(received, c.received);
  }
}

// Keys that came in one read are received without a wait, so nothing is
// written out for them: the echo of a burst leaves, on the console and to
// the caller, at the wait after it. Through every layer a line can have.
TEST_F(PortDriverTest, ABurstIsEchoedAtTheWaitAfterIt) {
  // In the case "given back before the burst", "ab" is at hand and received without a flush.
  // Asking for 'c' is the first real wait, which sends the echo "ab"; the echo of "cd" stays
  // queued until the next wait. The literal with the telnet command is split because "bc" would
  // otherwise be read as part of the hex escape.
  struct Case {
    const char* name;
    bool telnet;
    bool utf8;
    std::string givenBack;             // bytes taken earlier, given back before the burst
    std::string burst;                 // what one read of the line brings
    std::string keys;                  // what the door receives of it
    std::string echoed;                // what the caller gets for the door's echo
    std::string echoedAtTheRead = "";  // the part sent at the wait for the burst
  } cases[] = {
      {"plain line", false, false, "", "abc", "abc", "abc"},
      {"telnet command inside the burst", true, false, "",
       "a\xff\xf1"
       "bc",
       "abc", "abc"},
      {"telnet command ends the burst", true, false, "", "abc\xff\xf1", "abc", "abc"},
      {"UTF-8 characters", false, true, "", "x\xc3\xa9y", "x\x82y", "x\xc3\xa9y"},
      {"UTF-8 character cut off by the burst's end", false, true, "", "ab\xc3", "ab", "ab"},
      {"given back before the burst", false, false, "ab", "cd", "abcd", "abcd", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.channels.line = {};
    // Lets one read of the line take in the whole input, as when several keys arrive together.
    fake.channels.line.readsBursts = true;
    PortDriver driver{local, fake.channels};
    CallerLine line{.portNumber = 1, .utf8 = c.utf8};
    if (c.telnet) line.telnet = platform::TelnetStart::kFilterOnly;
    ASSERT_TRUE(driver.FossilInit(line));
    driver.GiveBack(c.givenBack);
    fake.channels.line.input.assign(c.burst.begin(), c.burst.end());
    // Counted from here, so that flushes from setup and from earlier cases do not matter.
    const int consoleFlushes = fake.screen.flushes;
    std::string keys;
    // Runs once per expected key, not per byte: C3 A9 makes one key, while a telnet command or a
    // lone C3 makes none.
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      auto byte = driver.ReceiveCharWithin(1000);
      ASSERT_TRUE(byte.ok());
      ASSERT_TRUE(byte->has_value());
      keys += static_cast<char>(**byte);
      driver.FossilSendChar(**byte);
      local.LocalWriteChar(**byte);
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(fake.channels.line.burstReads, 1);
    // One flush for the whole burst: the first receive that finds nothing held writes the console
    // out, and the later keys come from what that read brought in.
    EXPECT_EQ(fake.screen.flushes, consoleFlushes + 1) << "written out before the read only";
    EXPECT_EQ(fake.channels.line.sent, c.echoedAtTheRead);
    // With the burst used up this receive has to wait, which releases the queued echo. Running out
    // of time counts as success, so the run does not end here.
    auto none = driver.ReceiveCharWithin(1000);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(fake.screen.flushes, consoleFlushes + 2);
    EXPECT_EQ(fake.channels.line.sent, c.echoed);
  }
}

// The counterpart of the burst test: 'b' is still held, so a receive would flush nothing, but Wait
// must write out the console and the line all the same.
TEST_F(PortDriverTest, APauseWritesOutThoughKeysAreHeld) {
  fake.channels.line.readsBursts = true;
  ASSERT_TRUE(port.FossilInit({.portNumber = 1}));
  fake.channels.line.input = {'a', 'b'};
  ASSERT_TRUE(port.ReceiveCharWithin(1000).ok());
  port.FossilSendChar('a');
  local.LocalWriteChar('a');
  // Taken after the first receive, whose own flush would otherwise be counted.
  const int consoleFlushes = fake.screen.flushes;
  EXPECT_TRUE(port.Wait(300).ok());
  EXPECT_EQ(fake.screen.flushes, consoleFlushes + 1);
  EXPECT_EQ(fake.channels.line.sent, "a");
  // The pause must not lose or consume the held key.
  auto held = port.FossilReceiveChar();
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(*held, 'b');
}

}  // namespace
}  // namespace terminal
