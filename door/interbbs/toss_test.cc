#include "door/interbbs/toss.h"

#include <gtest/gtest.h>

#include <set>

#include "door/interbbs/incoming.h"
#include "platform/fake/fake_platform.h"
#include "shared/echomail/dupe_record.h"
#include "shared/echomail/echo_text.h"
#include "shared/echomail/export_queue.h"
#include "shared/echomail/packet.h"
#include "tests/support/crlf_lines.h"

namespace interbbs {
namespace {

using echomail::EchoMessage;
using echomail::FidoAddress;
using echomail::NetNode;
using echomail::PacketDate;
using text::LineString;

const FidoAddress kHub{21, 1, 100, 0};
const FidoAddress kOwl{21, 1, 101, 0};
const FidoAddress kFox{21, 1, 102, 0};

// The hub of two boards: Nightowl (21:1/101, packet password "owl") and
// Fox Den (21:1/102, none).
constexpr char kHubSettings[] =
    "area SCRIVLET\n"
    "address 21:1/100\n"
    "board The Hub\n"
    "link 21:1/101 owl\n"
    "link 21:1/102\n"
    "outbound /ftn/outb\n"
    "inbound /ftn/in\n";

constexpr char kOwlFlow[] = "/ftn/outb/00010065.flo";
constexpr char kFoxFlow[] = "/ftn/outb/00010066.flo";
constexpr char kFoxBusy[] = "/ftn/outb/00010066.bsy";

echomail::NetworkSettings SettingsOf(const std::string& text) {
  echomail::SettingsRead read = echomail::ParseNetworkSettings(text, "Echomail.cfg");
  EXPECT_FALSE(read.error) << *read.error;
  return read.settings.value_or(echomail::NetworkSettings{});
}

// A posting as Nightowl's wall sends it: written at `when` in UTC+1 (the
// hub's own zone, so the wall's times read as written).
EchoMessage OwlPosting(const std::string& from, const std::string& line, PacketDate when,
                       uint32_t serial, const std::string& area = "SCRIVLET") {
  EchoMessage m;
  m.area = area;
  m.from = from;
  m.written = when;
  m.origin = kOwl;
  m.msgidSerial = serial;
  m.tzutcMinutes = 60;
  m.lines = {line};
  m.tearLine = "Scrivlet";
  m.originText = "Nightowl BBS";
  m.seenBy = {{1, 100}, {1, 101}};
  m.path = {{1, 101}};
  return m;
}

std::string PacketOf(const std::vector<EchoMessage>& messages, FidoAddress from = kOwl,
                     FidoAddress to = kHub, std::string password = "owl") {
  echomail::PacketHeader header;
  header.origin = from;
  header.destination = to;
  header.created = {2026, 3, 7, 9, 0, 0};
  header.password = std::move(password);
  return echomail::WritePacket(header, messages);
}

class TossTest : public testing::Test {
 public:
  explicit TossTest(const std::string& settingsText = kHubSettings)
      : settings(SettingsOf(settingsText)) {
    fake.files.folders.insert("/ftn/in");
    fake.files.folders.insert("/ftn/outb");
  }

  // A local caller's posting saved at `hour`:`minute` today.
  void PostLocally(const std::string& name, const std::string& line, int hour, int minute) {
    const platform::LocalTime before = fake.clock.now;
    fake.clock.now = {2026, 3, 7, hour, minute, 0};
    wall::WallStore store;
    ASSERT_TRUE(wall::LoadWall(fake.files, store).ok());
    ASSERT_TRUE(wall::SaveWallAndLog(fake.files, fake.clock, store,
                                     {{LineString(name), LineString(line + "\r")},
                                      LineString(line + "\r"),
                                      LineString(name)})
                    .ok());
    fake.clock.now = before;
  }
  // The wall's entries, oldest first, "author: message" (the message's
  // trailing CR and fill dropped), empty ones left out.
  std::vector<std::string> Wall() {
    wall::WallStore store;
    EXPECT_TRUE(wall::LoadWall(fake.files, store).ok());
    std::vector<std::string> shown;
    for (const wall::WallEntry& entry : store.entries) {
      if (entry.author.empty() && entry.message.empty()) continue;
      std::string message = entry.message.str();
      message = message.substr(0, message.find('\r'));
      shown.push_back(entry.author.str() + ": " + message);
    }
    return shown;
  }
  void Arrives(const std::string& name, std::string bytes, int64_t modifiedNs = 0) {
    fake.files.Put("/ftn/in/" + name, std::move(bytes));
    fake.files.modifiedNs["/ftn/in/" + name] = modifiedNs;
  }
  platform::Result<TossCount> Toss() { return TossInbound(network); }
  bool Said(const std::string& part) const {
    for (const std::string& line : reports) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string AllSaid() const {
    std::string all;
    for (const std::string& line : reports) all += line + "\n";
    return all;
  }
  echomail::ExportQueue Queue() {
    auto decoded = echomail::ExportQueue::Decode(fake.files.Contents("Echomail.que").value_or(""));
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? *decoded : echomail::ExportQueue{};
  }
  echomail::DupeRecord Dupes() {
    auto decoded = echomail::DupeRecord::Decode(fake.files.Contents("Echomail.dup").value_or(""));
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? *decoded : echomail::DupeRecord{};
  }
  // The packets the outbound's flow file `flow` names, read back.
  std::vector<echomail::Packet> Sent(const std::string& flow) {
    std::vector<echomail::Packet> packets;
    for (const std::string& line :
         testing_support::CrLfLines(fake.files.Contents(flow).value_or(""))) {
      EXPECT_EQ(line.front(), '^');
      auto packet = echomail::ReadPacket(fake.files.Contents(line.substr(1)).value_or(""));
      EXPECT_TRUE(packet.ok()) << line;
      if (packet.ok()) packets.push_back(*packet);
    }
    return packets;
  }

  platform::fake::FakePlatform fake;
  echomail::NetworkSettings settings;
  std::vector<std::string> reports;
  std::set<std::string> banned;
  Network network{fake.files,
                  fake.clock,
                  settings,
                  [this](const std::string& line) { reports.push_back(line); },
                  [this](const LineString& name) -> platform::Result<bool> {
                    return banned.count(name.str()) > 0;
                  },
                  4242,
                  500,
                  {}};
};

// A posting from another board goes among the local ones by the time it
// was written; its log record names its poster and board.
TEST_F(TossTest, APostingGoesOnTheWallInTimeOrder) {
  PostLocally("Ann", "first here", 8, 0);
  PostLocally("Bob", "second here", 9, 0);
  Arrives("0000aaaa.pkt",
          PacketOf({OwlPosting("Carl", "hoot from the owl", {2026, 3, 7, 8, 30, 0}, 0x11)}));
  auto count = Toss();
  ASSERT_TRUE(count.ok()) << count.status().ending().report;
  EXPECT_EQ(count->packets, 1);
  EXPECT_EQ(count->postings, 1);
  EXPECT_EQ(count->setAside, 0);
  EXPECT_EQ(Wall(),
            (std::vector<std::string>{"Ann: first here", "Carl@Nightowl BBS: hoot from the owl",
                                      "Bob: second here"}));
  EXPECT_FALSE(fake.files.Contents("/ftn/in/0000aaaa.pkt")) << "the tossed packet is removed";
  const std::string log = fake.files.Contents("Scrivlet.Log").value_or("");
  EXPECT_NE(log.find("Carl@Nightowl BBS (21:1/101) on 03/07/2026 at 08:30:00 entered:\r\n"
                     "hoot from the owl\r\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(Dupes().Contains("21:1/101 00000011"));
  EXPECT_TRUE(reports.empty()) << AllSaid();

  // A later toss places by the remote entries' times too, which their log
  // records under "NAME@BOARD (ADDRESS)" give.
  Arrives("0000aaad.pkt",
          PacketOf({OwlPosting("Dora", "a little earlier", {2026, 3, 7, 8, 15, 0}, 0x12),
                    OwlPosting("Eli", "a little later", {2026, 3, 7, 8, 45, 0}, 0x13)}));
  count = Toss();
  ASSERT_TRUE(count.ok()) << count.status().ending().report;
  EXPECT_EQ(count->postings, 2);
  EXPECT_EQ(Wall(),
            (std::vector<std::string>{"Ann: first here", "Dora@Nightowl BBS: a little earlier",
                                      "Carl@Nightowl BBS: hoot from the owl",
                                      "Eli@Nightowl BBS: a little later", "Bob: second here"}));
}

// On a full wall, a posting older than every entry is not shown (it would
// be the oldest, which the wall loses) but logged and known again.
TEST_F(TossTest, APostingOlderThanAFullWallIsLoggedOnly) {
  for (int k = 0; k < 10; ++k) PostLocally("Ann", "posting " + std::to_string(k), 8, k);
  const std::vector<std::string> full = Wall();
  ASSERT_EQ(full.size(), 10u);
  const EchoMessage old = OwlPosting("Carl", "from last night", {2026, 3, 6, 23, 0, 0}, 0x15);
  Arrives("0000aaab.pkt", PacketOf({old}));
  auto count = Toss();
  ASSERT_TRUE(count.ok()) << count.status().ending().report;
  EXPECT_EQ(count->postings, 1);
  EXPECT_EQ(Wall(), full);
  EXPECT_NE(fake.files.Contents("Scrivlet.Log")
                .value_or("")
                .find("Carl@Nightowl BBS (21:1/101) on 03/06/2026 at 23:00:00 entered:\r\n"
                      "from last night\r\n"),
            std::string::npos);
  Arrives("0000aaac.pkt", PacketOf({old}));
  count = Toss();
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count->duplicates, 1);
}

// The same MSGID seen again, in the same packet or a later one (the same
// message by another path), comes onto the wall once.
TEST_F(TossTest, ADuplicateIsDropped) {
  const EchoMessage once = OwlPosting("Carl", "only once please", {2026, 3, 7, 8, 30, 0}, 0x22);
  EchoMessage again = once;
  again.lines = {"the same MSGID"};
  // A message without a MSGID, once as it came from its board and once
  // passed on by another hub: only SEEN-BY and PATH differ.
  EchoMessage bare = once;
  bare.text =
      "AREA:SCRIVLET\ronly once please\r--- x\r * Origin: Nightowl BBS (21:1/101)\r"
      "SEEN-BY: 1/100 101\r\x01PATH: 1/101\r";
  EchoMessage bareElsewhere = bare;
  bareElsewhere.text =
      "AREA:SCRIVLET\ronly once please\r--- x\r * Origin: Nightowl BBS "
      "(21:1/101)\rSEEN-BY: 1/100 101 102 103\r\x01PATH: 1/101 103\r";
  struct Case {
    const char* name;
    std::vector<std::vector<EchoMessage>> packets;
  } cases[] = {
      {"in one packet", {{once, again}}},
      {"across packets", {{once}, {again}}},
      {"the packet tossed twice", {{once}, {once}}},
      {"no MSGID, by two paths", {{bare}, {bareElsewhere}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    int k = 0;
    for (const auto& messages : c.packets) {
      Arrives("0000000" + std::to_string(k) + ".pkt", PacketOf(messages), k);
      ++k;
    }
    auto count = Toss();
    ASSERT_TRUE(count.ok()) << count.status().ending().report;
    EXPECT_EQ(count->postings, 1);
    EXPECT_EQ(count->duplicates, 1);
    EXPECT_EQ(count->packets, static_cast<int>(c.packets.size()));
    EXPECT_EQ(Wall(), std::vector<std::string>{"Carl@Nightowl BBS: only once please"});
  }
}

// A packet that is not this wall's is renamed "<name>.bad", its bytes as
// they came, and said; only the wall's own part of one that also holds
// another area's mail comes onto the wall.
TEST_F(TossTest, APacketNotForTheWallIsSetAsideAndKept) {
  const EchoMessage posting = OwlPosting("Carl", "hoot from the owl", {2026, 3, 7, 8, 30, 0}, 0x33);
  const std::string good = PacketOf({posting});
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
    std::vector<std::string> wall;
  } cases[] = {
      {"addressed to another",
       PacketOf({posting}, kOwl, {21, 1, 999, 0}),
       "it is addressed to 21:1/999, not 21:1/100",
       {}},
      {"from no link",
       PacketOf({posting}, {21, 1, 555, 0}),
       "it is from 21:1/555, which is no link of the wall",
       {}},
      {"a wrong packet password",
       PacketOf({posting}, kOwl, kHub, "guess"),
       "its packet password is not the one Echomail.cfg gives for 21:1/101",
       {}},
      {"no password where one is due",
       PacketOf({posting}, kOwl, kHub, ""),
       "its packet password is not the one",
       {}},
      {"cut short", good.substr(0, good.size() / 2), "it is no packet that can be read", {}},
      {"no packet at all", "hello", "it is no packet that can be read", {}},
      {"larger than 1 MB", good + std::string(1024 * 1024, 'x'), "it is larger than 1 MB", {}},
      {"another area only",
       PacketOf({OwlPosting("Carl", "elsewhere", {2026, 3, 7, 8, 0, 0}, 0x34, "FSX_GEN")}),
       "it holds no mail of SCRIVLET (AREA:FSX_GEN)",
       {}},
      {"another area beside the wall's",
       PacketOf({OwlPosting("Carl", "elsewhere", {2026, 3, 7, 8, 0, 0}, 0x34, "FSX_GEN"), posting}),
       "it holds mail of another kind (AREA:FSX_GEN)",
       {"Carl@Nightowl BBS: hoot from the owl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    reports.clear();
    Arrives("0000bbbb.pkt", c.bytes);
    auto count = Toss();
    ASSERT_TRUE(count.ok()) << count.status().ending().report;
    EXPECT_EQ(count->setAside, 1);
    EXPECT_EQ(count->packets, 0);
    EXPECT_FALSE(fake.files.Contents("/ftn/in/0000bbbb.pkt"));
    EXPECT_EQ(fake.files.Contents("/ftn/in/0000bbbb.pkt.bad"), c.bytes) << "never changed";
    EXPECT_TRUE(Said("Packet 0000bbbb.pkt set aside as 0000bbbb.pkt.bad: " + std::string(c.why)))
        << AllSaid();
    EXPECT_EQ(Wall(), c.wall);

    // Tossed again, the packet set aside stays as it is.
    reports.clear();
    auto again = Toss();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->setAside, 0);
    EXPECT_EQ(fake.files.Contents("/ftn/in/0000bbbb.pkt.bad"), c.bytes);
    EXPECT_EQ(Wall(), c.wall);
  }
}

// A packet the toss may not open (the mailer's, left unreadable to the
// door) is set aside as well, so that it holds up no packet after it.
TEST_F(TossTest, APacketThatCannotBeOpenedIsSetAside) {
  platform::fake::FaultyFiles faulty(fake.files);
  faulty.FailOpen("00000001.pkt", platform::ErrorNumber::kAccessDenied);
  Network guarded{faulty, fake.clock, settings, network.report, network.banned, 4242, 500, {}};
  const std::string first =
      PacketOf({OwlPosting("Carl", "cannot be read", {2026, 3, 7, 8, 0, 0}, 0xa1)});
  Arrives("00000001.pkt", first, 1);
  Arrives("00000002.pkt",
          PacketOf({OwlPosting("Dora", "hoot from the owl", {2026, 3, 7, 8, 1, 0}, 0xa2)}), 2);
  auto count = TossInbound(guarded);
  ASSERT_TRUE(count.ok()) << count.status().ending().report;
  EXPECT_EQ(count->setAside, 1);
  EXPECT_EQ(count->packets, 1);
  EXPECT_EQ(fake.files.Contents("/ftn/in/00000001.pkt.bad"), first);
  EXPECT_TRUE(
      Said("Packet 00000001.pkt set aside as 00000001.pkt.bad: it cannot be read: "
           "Run-time error 5: file access denied"))
      << AllSaid();
  EXPECT_EQ(Wall(), std::vector<std::string>{"Dora@Nightowl BBS: hoot from the owl"});
}

// The door folder's files, where another toss (another node's door start,
// the mailer's run) takes the packet `taken` just before this one reads it
// or sets it aside.
class RacedFiles final : public platform::FilesWrapper {
 public:
  explicit RacedFiles(platform::fake::MemFiles& mem) : FilesWrapper(mem), mem_(mem) {}
  platform::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string& path) override {
    if (path == taken && beforeRead) Take(path);
    return FilesWrapper::OpenForReading(path);
  }
  platform::Status Rename(const std::string& from, const std::string& to) override {
    if (from == taken) Take(from);
    return FilesWrapper::Rename(from, to);
  }
  std::string taken;
  bool beforeRead = true;

 private:
  void Take(const std::string& path) {
    auto found = mem_.files.find(path);
    if (found == mem_.files.end()) return;
    mem_.files[path + ".bad"] = found->second;
    mem_.files.erase(found);
  }
  platform::fake::MemFiles& mem_;
};

// Two tosses at once: a packet the other took is the other's, and this
// one goes on with the rest.
TEST_F(TossTest, APacketAnotherTossTookIsLeftToIt) {
  for (bool beforeRead : {true, false}) {
    SCOPED_TRACE(beforeRead ? "taken before it was read" : "set aside by the other first");
    fake.files.files.clear();
    reports.clear();
    RacedFiles raced(fake.files);
    raced.taken = "/ftn/in/00000001.pkt";
    raced.beforeRead = beforeRead;
    Network racing{raced, fake.clock, settings, network.report, network.banned, 4242, 500, {}};
    Arrives("00000001.pkt", "no packet", 1);
    Arrives("00000002.pkt",
            PacketOf({OwlPosting("Dora", "hoot from the owl", {2026, 3, 7, 8, 1, 0}, 0xb2)}), 2);
    auto count = TossInbound(racing);
    ASSERT_TRUE(count.ok()) << count.status().ending().report;
    EXPECT_EQ(count->setAside, 0);
    EXPECT_EQ(count->packets, 1);
    EXPECT_EQ(fake.files.Contents("/ftn/in/00000001.pkt.bad"), "no packet");
    EXPECT_EQ(Wall(), std::vector<std::string>{"Dora@Nightowl BBS: hoot from the owl"});
    EXPECT_TRUE(reports.empty()) << AllSaid();
  }
}

// This board's ban list holds for remote posters too; the rest of the
// packet comes on.
TEST_F(TossTest, ABannedPosterIsDropped) {
  banned = {"Mallory"};
  Arrives("0000cccc.pkt",
          PacketOf({OwlPosting("Mallory", "spam spam spam", {2026, 3, 7, 8, 0, 0}, 0x41),
                    OwlPosting("Carl", "hoot from the owl", {2026, 3, 7, 8, 1, 0}, 0x42)}));
  auto count = Toss();
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count->dropped, 1);
  EXPECT_EQ(count->postings, 1);
  EXPECT_EQ(Wall(), std::vector<std::string>{"Carl@Nightowl BBS: hoot from the owl"});
  EXPECT_TRUE(
      Said("the message from Mallory (21:1/101) was dropped: the poster is on the ban list"))
      << AllSaid();
  EXPECT_EQ(fake.files.Contents("Scrivlet.Log").value_or("").find("Mallory"), std::string::npos);
}

// BadWords.txt censors remote postings when Echomail.cfg says "censor yes"
// (or nothing), and not under "censor no".
TEST(TossCensor, BadWordsAreCensoredWhenTheSettingsSaySo) {
  struct Case {
    const char* censorLine;
    bool withList;
    const char* shown;
  } cases[] = {
      {"", true, "Carl@Nightowl BBS: oh <BEEP> it"},
      {"censor yes\n", true, "Carl@Nightowl BBS: oh <BEEP> it"},
      {"censor no\n", true, "Carl@Nightowl BBS: oh darn it"},
      {"censor yes\n", false, "Carl@Nightowl BBS: oh darn it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.censorLine) + (c.withList ? "with" : "without") + " a list");
    struct Rig : TossTest {
      explicit Rig(const std::string& text) : TossTest(text) {}
      void TestBody() override {}
    } rig(std::string(kHubSettings) + c.censorLine);
    if (c.withList) rig.fake.files.Put("BadWords.txt", "DARN\r\n");
    rig.Arrives("0000dddd.pkt",
                PacketOf({OwlPosting("Carl", "oh darn it", {2026, 3, 7, 8, 0, 0}, 0x51)}));
    ASSERT_TRUE(rig.Toss().ok());
    EXPECT_EQ(rig.Wall(), std::vector<std::string>{c.shown});
    // The log keeps the line as it came.
    EXPECT_NE(rig.fake.files.Contents("Scrivlet.Log").value_or("").find("oh darn it\r\n"),
              std::string::npos);
  }
}

// A stranger's bytes reach the wall file only as text the wall can show:
// no ESC, no bell, no backspace, no line break inside a field, so that the
// file keeps its twenty lines and no caller's terminal obeys them.
TEST_F(TossTest, HostileTextReachesTheWallOnlyAsSafeText) {
  struct Case {
    const char* name;
    std::string from;
    std::string line;
  } cases[] = {
      {"ANSI in the line", "Carl", "\x1b[2J\x1b[31mred alert\x1b]0;owned\x07"},
      {"backspaces over the author", "Carl", "\x08\x08\x08\x08\x08\x08Sysop says hi"},
      {"RIP commands", "Carl", "!|1K|*|W00 rip"},
      {"control bytes", "Carl", "a\x01\x02\x03\x0b\x0c\x7f b c d e f g"},
      {"a CR and LF in From", "Eve\r\nline two\x1b[5m", "plain words"},
      {"a LF inside the line", "Carl", "one\ntwo three\n\nfour"},
      {"a long From", std::string(36, 'N'), "plain words"},
  };
  uint32_t serial = 0x60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    EchoMessage m = OwlPosting(c.from, "", {2026, 3, 7, 8, 0, 0}, ++serial);
    // As a hostile board writes it: the body's bytes as they are.
    m.text = "AREA:SCRIVLET\r\x01MSGID: 21:1/101 " + std::string("000000") +
             std::to_string(serial % 100) + "\r" + c.line +
             "\r--- x\r * Origin: Bad\x1b[2J Board (21:1/101)\rSEEN-BY: 1/100 101\r";
    Arrives("0000eeee.pkt", PacketOf({m}));
    auto count = Toss();
    ASSERT_TRUE(count.ok()) << count.status().ending().report;
    const std::vector<std::string> lines =
        testing_support::CrLfLines(fake.files.Contents("Scrivlet.idx").value_or(""));
    ASSERT_EQ(lines.size(), 20u) << "one posting, ten entries of two lines";
    for (std::size_t k = 0; k < lines.size(); ++k) {
      std::string line = lines[k];
      // A message line keeps the Enter key's CR, as a local posting's does.
      if (k % 2 == 1 && !line.empty() && line.back() == '\r') line.pop_back();
      for (unsigned char byte : line) {
        EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "line " << k << ": " << line;
      }
    }
    EXPECT_LE(lines[18].size(), kFromLimit + 1 + kBoardLimit);
  }
}

// The hub passes a message on to every link that has not seen it, never
// back to the one it came from; the copy names the hub in SEEN-BY and PATH.
TEST_F(TossTest, TheHubPassesAMessageOnToTheOtherLinks) {
  EchoMessage seenByFox = OwlPosting("Dora", "fox has it", {2026, 3, 7, 8, 1, 0}, 0x72);
  seenByFox.seenBy = {{1, 100}, {1, 101}, {1, 102}};
  Arrives(
      "0000ffff.pkt",
      PacketOf({OwlPosting("Carl", "hoot from the owl", {2026, 3, 7, 8, 0, 0}, 0x71), seenByFox}));
  auto count = Toss();
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count->passedOn, 1);
  EXPECT_EQ(count->postings, 2);
  EXPECT_FALSE(fake.files.Contents(kOwlFlow)) << "nothing goes back to its sender";
  const std::vector<echomail::Packet> sent = Sent(kFoxFlow);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header.origin, kHub);
  EXPECT_EQ(sent[0].header.destination, kFox);
  ASSERT_EQ(sent[0].messages.size(), 1u);
  const echomail::EchoText text = echomail::SplitEchoText(sent[0].messages[0].text);
  EXPECT_EQ(text.msgid, "21:1/101 00000071");
  EXPECT_EQ(text.seenBy, (std::vector<NetNode>{{1, 100}, {1, 101}, {1, 102}}));
  EXPECT_EQ(text.path, (std::vector<NetNode>{{1, 101}, {1, 100}}));
  EXPECT_TRUE(Queue().empty()) << "flushed";
}

// A full queue refuses the new export, said; the posting still comes onto
// the wall, and what was queued stays.
TEST_F(TossTest, AFullQueueRefusesTheExportAndKeepsTheRest) {
  echomail::ExportQueue full;
  while (full.items().size() < echomail::kMaxQueuedPackets) ASSERT_TRUE(full.Add({kFox, "q"}));
  fake.files.Put("Echomail.que", full.Encode());
  fake.files.Put(kFoxBusy, "1");  // the mailer is sending: the queue stays
  Arrives("0000abab.pkt",
          PacketOf({OwlPosting("Carl", "hoot from the owl", {2026, 3, 7, 8, 0, 0}, 0x81)}));
  auto count = Toss();
  ASSERT_TRUE(count.ok()) << count.status().ending().report;
  EXPECT_EQ(count->passedOn, 0);
  EXPECT_EQ(Wall(), std::vector<std::string>{"Carl@Nightowl BBS: hoot from the owl"});
  EXPECT_TRUE(Said("Echomail.que is full: a message for 21:1/102 was not queued")) << AllSaid();
  EXPECT_EQ(Queue().items(), full.items());
}

// A link's busy flag held by the mailer keeps its packets queued, waited
// for once a flush, not once a packet; the next flush sends them in order.
TEST_F(TossTest, ABusyLinkKeepsItsPacketsForTheNextFlush) {
  echomail::ExportQueue queue;
  for (uint32_t serial : {1u, 2u, 3u}) {
    ASSERT_TRUE(queue.Add({kFox, PacketOf({OwlPosting("Carl", "number " + std::to_string(serial),
                                                      {2026, 3, 7, 8, 0, 0}, serial)},
                                          kHub, kFox, "")}));
  }
  ASSERT_TRUE(
      queue.Add({kOwl, PacketOf({OwlPosting("Carl", "for the owl", {2026, 3, 7, 8, 0, 0}, 9)}, kHub,
                                kOwl, "owl")}));
  fake.files.Put("Echomail.que", queue.Encode());
  fake.files.Put(kFoxBusy, "777");

  auto left = FlushQueue(network);
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(*left, 3u);
  EXPECT_FALSE(fake.files.Contents(kFoxFlow));
  EXPECT_EQ(fake.files.Contents(kFoxBusy), "777") << "another's flag is left alone";
  EXPECT_EQ(Sent(kOwlFlow).size(), 1u) << "a link that is free is not held up";
  int slept = 0;
  for (int ms : fake.clock.sleeps) slept += ms;
  EXPECT_LE(slept, network.busyWaitMs) << "the busy link is waited for once";

  fake.files.files.erase(kFoxBusy);
  left = FlushQueue(network);
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(*left, 0u);
  const std::vector<echomail::Packet> sent = Sent(kFoxFlow);
  ASSERT_EQ(sent.size(), 3u);
  for (std::size_t k = 0; k < sent.size(); ++k) {
    const echomail::EchoText text = echomail::SplitEchoText(sent[k].messages.at(0).text);
    EXPECT_EQ(text.body.at(0), "number " + std::to_string(k + 1));
  }
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(Sent(kOwlFlow).size(), 1u) << "nothing is sent twice";
}

// A damaged duplicate record or queue is never taken for an empty one: the
// toss, the flush and a posting's save stop with a report, and nothing
// changes.
TEST_F(TossTest, ADamagedWorkingFileStopsEverythingAndChangesNothing) {
  struct Case {
    const char* file;
    std::string damaged;
  } cases[] = {
      {"Echomail.dup", "serial 00000005 msgids 3\n21:1/101 00000001\n"},
      {"Echomail.dup", "garbage"},
      {"Echomail.que", "scrivlet queue 2\n21:1/102 5\nabcde\n"},
      {"Echomail.que", "garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.damaged);
    fake.files.files.clear();
    reports.clear();
    PostLocally("Ann", "first here", 8, 0);
    fake.files.Put(c.file, c.damaged);
    const std::string packet =
        PacketOf({OwlPosting("Carl", "hoot from the owl", {2026, 3, 7, 8, 30, 0}, 0x91)});
    Arrives("0000acac.pkt", packet);
    const auto before = fake.files.files;

    auto count = Toss();
    EXPECT_FALSE(count.ok());
    EXPECT_TRUE(Said(c.file)) << AllSaid();
    EXPECT_EQ(fake.files.files, before);

    reports.clear();
    auto left = FlushQueue(network);
    if (std::string(c.file) == "Echomail.que") {
      EXPECT_FALSE(left.ok());
      EXPECT_TRUE(Said(c.file)) << AllSaid();
    }
    EXPECT_EQ(fake.files.files, before);

    reports.clear();
    auto companions =
        PostingCompanions(network, {LineString("Bob"), LineString("hi\r")}, fake.clock.now);
    EXPECT_FALSE(companions.ok());
    EXPECT_TRUE(Said(c.file)) << AllSaid();
    wall::WallStore store;
    ASSERT_TRUE(wall::LoadWall(fake.files, store).ok());
    EXPECT_FALSE(
        wall::SaveWallAndLog(fake.files, fake.clock, store,
                             {{LineString("Bob"), LineString("hi there\r")},
                              LineString("hi there\r"),
                              LineString("Bob")},
                             [&](const wall::WallEntry& saved, const platform::LocalTime& when) {
                               return PostingCompanions(network, saved, when);
                             })
            .ok());
    EXPECT_EQ(fake.files.files, before);
  }
}

// A posting saved here goes with its MSGID into the duplicate record and,
// one packet each, to every link; an anonymous poster's name stays here.
TEST_F(TossTest, ALocalPostingsCompanionsQueueItForEveryLink) {
  wall::WallStore store;
  ASSERT_TRUE(wall::LoadWall(fake.files, store).ok());
  const wall::Posting posting{{LineString(wall::kAnonymousAuthor), LineString("who am i\r")},
                              LineString("who am i\r"),
                              LineString("Secret Sam")};
  ASSERT_TRUE(
      wall::SaveWallAndLog(fake.files, fake.clock, store, posting,
                           [&](const wall::WallEntry& saved, const platform::LocalTime& when) {
                             return PostingCompanions(network, saved, when);
                           })
          .ok());
  const echomail::ExportQueue queue = Queue();
  ASSERT_EQ(queue.items().size(), 2u);
  EXPECT_EQ(queue.items()[0].link, kOwl);
  EXPECT_EQ(queue.items()[1].link, kFox);
  // The serial: 2026-03-07 09:05:02 at UTC+1 as Unix seconds.
  const std::string msgid = "21:1/100 69abdc2e";
  EXPECT_TRUE(Dupes().Contains(msgid));
  for (const echomail::QueuedPacket& item : queue.items()) {
    EXPECT_EQ(item.packet.find("Secret Sam"), std::string::npos);
    auto packet = echomail::ReadPacket(item.packet);
    ASSERT_TRUE(packet.ok());
    EXPECT_EQ(packet->header.destination, item.link);
    EXPECT_EQ(packet->header.password, item.link == kOwl ? "owl" : "");
    ASSERT_EQ(packet->messages.size(), 1u);
    EXPECT_EQ(packet->messages[0].from, wall::kAnonymousAuthor);
    const echomail::EchoText text = echomail::SplitEchoText(packet->messages[0].text);
    EXPECT_EQ(text.msgid, msgid);
    EXPECT_EQ(text.body, std::vector<std::string>{"who am i"});
  }
  EXPECT_EQ(fake.files.Contents("Echomail.dup").value_or("").find("Secret Sam"), std::string::npos);

  // Its own MSGID coming back by another path is a duplicate.
  EchoMessage back = OwlPosting(wall::kAnonymousAuthor, "who am i", {2026, 3, 7, 9, 5, 2}, 0);
  back.text =
      "AREA:SCRIVLET\r\x01MSGID: " + msgid + "\rwho am i\r--- x\r * Origin: Hub (21:1/100)\r";
  Arrives("0000adad.pkt", PacketOf({back}));
  auto count = Toss();
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count->duplicates, 1);
  EXPECT_EQ(Wall(), std::vector<std::string>{std::string(wall::kAnonymousAuthor) + ": who am i"});
}

// A full queue refuses a local posting's packets, said; the posting is
// saved all the same and its MSGID kept.
TEST_F(TossTest, ALocalPostingIsSavedWhenTheQueueIsFull) {
  echomail::ExportQueue full;
  while (full.items().size() < echomail::kMaxQueuedPackets) ASSERT_TRUE(full.Add({kFox, "q"}));
  fake.files.Put("Echomail.que", full.Encode());
  wall::WallStore store;
  ASSERT_TRUE(wall::LoadWall(fake.files, store).ok());
  ASSERT_TRUE(
      wall::SaveWallAndLog(fake.files, fake.clock, store,
                           {{LineString("Bob"), LineString("still here\r")},
                            LineString("still here\r"),
                            LineString("Bob")},
                           [&](const wall::WallEntry& saved, const platform::LocalTime& when) {
                             return PostingCompanions(network, saved, when);
                           })
          .ok());
  EXPECT_EQ(Wall(), std::vector<std::string>{"Bob: still here"});
  EXPECT_EQ(Queue().items(), full.items());
  EXPECT_TRUE(Said("Echomail.que is full: a message for 21:1/101 was not queued")) << AllSaid();
  EXPECT_TRUE(Dupes().Contains("21:1/100 69abdc2e"));
}

}  // namespace
}  // namespace interbbs
