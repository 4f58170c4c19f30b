#include "door/session/wall_network.h"

#include <gtest/gtest.h>

#include <map>

#include "door/session/run_door.h"
#include "platform/fake/fake_platform.h"
#include "shared/echomail/packet.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/drop_files.h"

namespace session {
namespace {

using echomail::FidoAddress;

const FidoAddress kOwl{21, 1, 101, 0};
const FidoAddress kHub{21, 1, 100, 0};

// Nightowl's wall, whose one link is the hub.
constexpr char kOwlSettings[] =
    "area SCRIVLET\n"
    "address 21:1/101\n"
    "board Nightowl BBS\n"
    "link 21:1/100 hub\n"
    "outbound /ftn/outb\n"
    "inbound /ftn/in\n";
constexpr char kHubFlow[] = "/ftn/outb/00010064.flo";

// A packet from the hub holding one posting of Fox Den's, written at 8:30
// in the board's own zone (UTC+1).
std::string HubPacket(const std::string& from, const std::string& line, uint32_t serial,
                      const std::string& password = "hub") {
  echomail::EchoMessage m;
  m.area = "SCRIVLET";
  m.from = from;
  m.written = {2026, 3, 7, 8, 30, 0};
  m.origin = {21, 1, 102, 0};
  m.msgidSerial = serial;
  m.tzutcMinutes = 60;
  m.lines = {line};
  m.originText = "Fox Den";
  m.seenBy = {{1, 100}, {1, 101}, {1, 102}};
  m.path = {{1, 102}, {1, 100}};
  echomail::PacketHeader header;
  header.origin = kHub;
  header.destination = kOwl;
  header.password = password;
  return echomail::WritePacket(header, {m});
}

// Standard error's lines, each ended by LF.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "a last line without its end";
  return lines;
}

// "scrivlet --toss" in a door folder.
struct TossRun {
  TossRun() {
    fake.files.folders.insert("/ftn/in");
    fake.files.folders.insert("/ftn/outb");
  }
  int Run() { return RunDoor(fake.platform, {"--toss"}); }
  std::vector<std::string> Said() const { return LinesOf(fake.errors.written); }
  platform::fake::FakePlatform fake;
};

// The exit code tells the mailer or cron what became of the inbound, and
// standard error says it in lines of its own; no tone, nothing on the
// screen.
TEST(TossCommand, ExitCodeAndReportSayWhatBecameOfTheInbound) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    bool inboundThere;
    int exitCode;
    std::vector<std::string> said;
  } cases[] = {
      {"no Echomail.cfg",
       {},
       true,
       0,
       {"scrivlet: Echomail.cfg sets no area here: nothing to toss"}},
      {"no area set",
       {{"Echomail.cfg", "# not yet\nboard Nightowl BBS\n"}},
       true,
       0,
       {"scrivlet: Echomail.cfg sets no area here: nothing to toss"}},
      {"an empty inbound",
       {{"Echomail.cfg", kOwlSettings}},
       true,
       0,
       {"scrivlet: tossed 0 packet(s): 0 posting(s), 0 duplicate(s), 0 dropped, 0 passed on, 0 "
        "packet(s) set aside"}},
      {"a packet tossed",
       {{"Echomail.cfg", kOwlSettings}, {"/ftn/in/00000001.pkt", HubPacket("Dora", "hi owls", 1)}},
       true,
       0,
       {"scrivlet: tossed 1 packet(s): 1 posting(s), 0 duplicate(s), 0 dropped, 0 passed on, 0 "
        "packet(s) set aside"}},
      {"a packet set aside",
       {{"Echomail.cfg", kOwlSettings},
        {"/ftn/in/00000001.pkt", HubPacket("Dora", "hi owls", 1, "wrong")}},
       true,
       1,
       {"scrivlet: Packet 00000001.pkt set aside as 00000001.pkt.bad: its packet password is not "
        "the one Echomail.cfg gives for 21:1/100",
        "scrivlet: tossed 0 packet(s): 0 posting(s), 0 duplicate(s), 0 dropped, 0 passed on, 1 "
        "packet(s) set aside"}},
      {"a packet's name, a stranger's, is said without its control bytes",
       {{"Echomail.cfg", kOwlSettings},
        {"/ftn/in/\x1b]0;owned\x07.pkt", HubPacket("Dora", "hi owls", 1, "wrong")}},
       true,
       1,
       {"scrivlet: Packet  ]0;owned .pkt set aside as  ]0;owned .pkt.bad: its packet password is "
        "not the one Echomail.cfg gives for 21:1/100",
        "scrivlet: tossed 0 packet(s): 0 posting(s), 0 duplicate(s), 0 dropped, 0 passed on, 1 "
        "packet(s) set aside"}},
      {"a malformed Echomail.cfg",
       {{"Echomail.cfg", std::string(kOwlSettings) + "color blue\n"}},
       true,
       106,
       {"scrivlet: Echomail.cfg line 7: \"color\" is not a keyword (area, address, board, link, "
        "outbound, inbound, censor) (the wall runs on its own)"}},
      {"no inbound folder",
       {{"Echomail.cfg", kOwlSettings}},
       false,
       3,
       {"scrivlet: Run-time error 3: path not found: /ftn/in"}},
      {"a damaged Echomail.dup",
       {{"Echomail.cfg", kOwlSettings},
        {"Echomail.dup", "garbage"},
        {"/ftn/in/00000001.pkt", HubPacket("Dora", "hi owls", 1)}},
       true,
       100,
       {"scrivlet: Echomail.dup: line 1: the line has no end",
        "scrivlet: Run-time error 100: disk read error: Echomail.dup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TossRun run;
    if (!c.inboundThere) run.fake.files.folders.erase("/ftn/in");
    for (const auto& [name, bytes] : c.files) run.fake.files.Put(name, bytes);
    EXPECT_EQ(run.Run(), c.exitCode);
    EXPECT_EQ(run.Said(), c.said) << run.fake.errors.written;
    EXPECT_EQ(run.fake.screen.written, "");
    EXPECT_TRUE(run.fake.speaker.events.empty());
    EXPECT_TRUE(run.fake.channels.opened.empty());
  }
}

// An Echomail.cfg that cannot be read is a file error, with its own exit
// code, not a malformed file.
TEST(TossCommand, AnUnreadableEchomailCfgIsAFileError) {
  TossRun run;
  run.fake.files.Put("Echomail.cfg", kOwlSettings);
  platform::fake::FaultyFiles faulty(run.fake.files);
  faulty.FailOpen("Echomail.cfg", platform::ErrorNumber::kAccessDenied);
  platform::Platform platform{
      run.fake.screen,  run.fake.errors, run.fake.keyboard, run.fake.noKeyboard, run.fake.clock,
      run.fake.speaker, faulty,          run.fake.channels};
  EXPECT_EQ(RunDoor(platform, {"--toss"}), 5);
  EXPECT_EQ(run.Said(), std::vector<std::string>{
                            "scrivlet: Run-time error 5: file access denied: Echomail.cfg"});
}

// A remote ANSI caller (no probe under /D) on the fake platform, who
// types `keys`.
struct CallerRun {
  CallerRun() {
    fake.files.Put("Scrivlet.cfg", "/bbs\r\n14\r\n10\r\n");
    fake.files.Put("/bbs/DOOR.SYS",
                   testing_support::DoorSysWith({{1, "COM1:"}, {10, "Ann"}, {20, "GR"}}));
    fake.files.folders.insert("/ftn/in");
    fake.files.folders.insert("/ftn/outb");
  }
  int Run(const std::string& keys) {
    fake.channels.line.input.assign(keys.begin(), keys.end());
    return RunDoor(fake.platform, {"/D"});
  }
  platform::fake::FakePlatform fake;
};

// What a run gives: its exit code, every byte to the caller, the local
// console and standard error, and the files it leaves.
struct Outcome {
  int exitCode;
  std::string sent;
  std::string local;
  std::string errors;
  std::map<std::string, std::string> files;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome RunWith(const std::optional<std::string>& settings, const std::string& keys) {
  CallerRun run;
  if (settings) run.fake.files.Put("Echomail.cfg", *settings);
  Outcome outcome;
  outcome.exitCode = run.Run(keys);
  outcome.sent = run.fake.channels.line.sent;
  outcome.local = run.fake.screen.written;
  outcome.errors = run.fake.errors.written;
  outcome.files = run.fake.files.files;
  outcome.files.erase("Echomail.cfg");
  return outcome;
}

// A wall on no network is the wall it always was: an Echomail.cfg that
// sets no area changes no byte, file or exit code of a run.
TEST(DoorStart, NoNetworkChangesNothing) {
  for (const char* keys : {"yhello all\r", "n", "yhi\x1b"}) {
    SCOPED_TRACE(keys);
    const Outcome alone = RunWith(std::nullopt, keys);
    EXPECT_EQ(alone.errors, "");
    for (const char* settings : {"", "# the wall joins the network soon\r\n",
                                 "board Nightowl BBS\ncensor no\nlink 21:1/100 hub\n"}) {
      SCOPED_TRACE(settings);
      EXPECT_TRUE(RunWith(std::string(settings), keys) == alone);
    }
  }
}

// A malformed Echomail.cfg is the sysop's: said on standard error, and
// the caller's session goes on as on a wall of its own.
TEST(DoorStart, AMalformedEchomailCfgIsSaidAndTheSessionGoesOn) {
  const std::string keys = "yhello all\r";
  const Outcome alone = RunWith(std::nullopt, keys);
  for (const std::string& settings :
       {std::string(kOwlSettings) + "color blue\n", std::string("area SCRIVLET\n"),
        std::string(kOwlSettings) + "link 21:1/101\n", std::string(70 * 1024, '#')}) {
    SCOPED_TRACE(settings.substr(0, 40));
    Outcome outcome = RunWith(settings, keys);
    EXPECT_EQ(outcome.exitCode, alone.exitCode);
    EXPECT_EQ(outcome.sent, alone.sent) << "no byte to the caller differs";
    EXPECT_EQ(outcome.local, alone.local);
    EXPECT_EQ(outcome.files, alone.files);
    const std::vector<std::string> said = LinesOf(outcome.errors);
    ASSERT_EQ(said.size(), 1u) << outcome.errors;
    EXPECT_EQ(said[0].rfind("scrivlet: Echomail.cfg", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("(the wall runs on its own)"), std::string::npos) << said[0];
  }
}

// On a network a posting's save also replaces Echomail.que and
// Echomail.dup: one that cannot be written, or that is damaged (which the
// save would refuse to take for empty), ends the run at its start, before
// the caller has typed, not after; on no network neither matters.
TEST(DoorStart, AWorkingFileASaveCouldNotTakeEndsTheRunFirst) {
  struct Case {
    const char* file;
    std::string contents;
    bool readOnly;
    bool onNetwork;
    int exitCode;
    std::string local;
  } cases[] = {
      {"Echomail.que", "", true, true, 5, "Run-time error 5: file access denied: Echomail.que\r\n"},
      {"Echomail.dup", "", true, true, 5, "Run-time error 5: file access denied: Echomail.dup\r\n"},
      {"Echomail.que", "", true, false, 0, ""},
      {"Echomail.dup", "garbage", false, true, 100,
       "Run-time error 100: disk read error: Echomail.dup\r\n"},
      {"Echomail.que", "scrivlet queue 3\n", false, true, 100,
       "Run-time error 100: disk read error: Echomail.que\r\n"},
      {"Echomail.que", "garbage", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.readOnly ? " read-only" : " damaged") +
                 (c.onNetwork ? " on a network" : " on no network"));
    CallerRun run;
    if (c.onNetwork) run.fake.files.Put("Echomail.cfg", kOwlSettings);
    run.fake.files.Put(c.file, c.contents);
    if (c.readOnly) run.fake.files.readOnly.insert(c.file);
    run.fake.files.Put("/ftn/in/00000001.pkt", HubPacket("Dora", "hi owls", 1));
    const auto before = run.fake.files.files;
    EXPECT_EQ(run.Run("yhello all\r"), c.exitCode);
    if (c.onNetwork) {
      EXPECT_EQ(run.fake.screen.written, c.local);
      EXPECT_EQ(run.fake.channels.line.sent, "");
      EXPECT_EQ(run.fake.channels.line.input.size(), 11u) << "the caller's keys were read";
      EXPECT_EQ(run.fake.files.files, before) << "nothing tossed";
      // What is wrong in a damaged file is the sysop's, on standard error.
      EXPECT_EQ(run.fake.errors.written.rfind("scrivlet: " + std::string(c.file) + ": ", 0) == 0,
                !c.readOnly)
          << run.fake.errors.written;
    } else {
      EXPECT_EQ(run.fake.files.Contents(c.file), c.contents);
      EXPECT_TRUE(run.fake.files.Contents("Scrivlet.idx"));
    }
  }
}

// On a network, the door tosses the inbound before the caller sees the
// wall, and the caller's posting goes into the outbound for the hub; the
// sysop's reports never reach the caller.
TEST(DoorStart, TheInboundIsTossedFirstAndThePostingGoesOut) {
  CallerRun run;
  run.fake.files.Put("Echomail.cfg", kOwlSettings);
  run.fake.files.Put("/ftn/in/00000001.pkt", HubPacket("Dora", "hi owls", 1));
  run.fake.files.Put("/ftn/in/00000002.pkt", HubPacket("Eve\x1b[2J", "not for you", 2, "bad"));
  EXPECT_EQ(run.Run("yhello fox\r"), 0);
  const std::string& sent = run.fake.channels.line.sent;
  const std::size_t shown = sent.find("Dora@Fox Den");
  ASSERT_NE(shown, std::string::npos) << "the remote posting is on the wall the caller sees";
  EXPECT_LT(shown, sent.find("hello fox")) << "and it is shown before the caller's posting";
  EXPECT_EQ(sent.find("set aside"), std::string::npos);
  EXPECT_EQ(sent.find("Eve"), std::string::npos);
  EXPECT_NE(run.fake.errors.written.find("scrivlet: Packet 00000002.pkt set aside"),
            std::string::npos)
      << run.fake.errors.written;
  EXPECT_TRUE(run.fake.files.Contents("/ftn/in/00000002.pkt.bad"));

  const std::vector<std::string> flow =
      testing_support::CrLfLines(run.fake.files.Contents(kHubFlow).value_or(""));
  ASSERT_EQ(flow.size(), 1u);
  auto packet = echomail::ReadPacket(run.fake.files.Contents(flow[0].substr(1)).value_or(""));
  ASSERT_TRUE(packet.ok());
  EXPECT_EQ(packet->header.destination, kHub);
  EXPECT_EQ(packet->header.password, "hub");
  ASSERT_EQ(packet->messages.size(), 1u);
  EXPECT_EQ(packet->messages[0].from, "Ann");
  EXPECT_EQ(run.fake.files.Contents("Echomail.que"), "scrivlet queue 0\n");
}

// A toss that brought postings puts them on the board's web page, with the
// board they came from; one that brought none leaves the page alone.
TEST(TossCommand, PostingsTossedGoOnTheWebPage) {
  TossRun run;
  run.fake.files.Put("Echomail.cfg", kOwlSettings);
  run.fake.files.Put("Webwall.cfg", "json /www/wall.json\n");
  run.fake.files.folders.insert("/www");
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(run.fake.files.Contents("/www/wall.json"));
  run.fake.files.Put("/ftn/in/00000001.pkt", HubPacket("Dora", "hi owls", 1));
  EXPECT_EQ(run.Run(), 0);
  const std::string json = run.fake.files.Contents("/www/wall.json").value_or("");
  EXPECT_NE(json.find("{\"author\":\"Dora\",\"message\":\"hi owls\",\"board\":\"Fox Den\","
                      "\"time\":\"2026-03-07T08:30:00\"}"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace session
