// Three boards share one wall over echomail: a hub (21:1/100) and two
// nodes linked to it, each with its own door folder, Echomail.cfg, BSO
// outbound, inbound and real binkd on a loopback port, whose exec runs
// `scrivlet --toss` in the door folder for every packet it receives. A
// posting made on each board with the real door reaches the other two in
// one round of polls (each node calls the hub, then the hub calls the
// nodes it has mail for), in the order they were posted, and nothing
// comes twice, neither then nor after a further round.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "shared/echomail/packet.h"
#include "tests/support/ftn_network.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_count.h"

namespace {

using echomail::FidoAddress;
using testing_support::FilesIn;
using testing_support::FtnBoard;
using testing_support::FtnNetwork;
using testing_support::QueuePacket;
using testing_support::ReadWhole;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::TempDir;

const FidoAddress kHub{21, 1, 100, 0};
const FidoAddress kNode101{21, 1, 101, 0};
const FidoAddress kNode102{21, 1, 102, 0};

// Whether this door has the toss command, and what it said otherwise. A
// door without it names --toss as an option it ignores and goes on to a
// caller's run, which ends for want of Scrivlet.cfg in an empty folder.
bool TossSupported(std::string* said) {
  TempDir empty;
  RunOptions options;
  options.folder = empty.path();
  options.timeoutMs = 10000;
  auto run = RunProgram(SCRIVLET_BIN, {"--toss"}, options);
  *said = run.out + run.err;
  return said->find("Ignored --toss") == std::string::npos &&
         said->find("no such option") == std::string::npos &&
         said->find("Config file not found") == std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The text without the CR and blanks a stored message may end in.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

using testing_support::Count;

struct Entry {
  std::string author;
  std::string message;
  friend bool operator==(const Entry&, const Entry&) = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "{" << entry.author << ": " << entry.message << "}";
}

class InterBbsWall : public testing::Test {
 protected:
  void SetUp() override {
    if (access(testing_support::kBinkd, X_OK) != 0) {
      GTEST_SKIP() << "binkd is not installed (scripts/install-test-tools installs it)";
    }
    std::string said;
    if (!TossSupported(&said)) {
      GTEST_SKIP() << "this scrivlet has no `--toss` yet, so the boards cannot share a wall; "
                      "it said: "
                   << said;
    }
    const std::string toss = std::string(SCRIVLET_BIN) + " --toss";
    hub = &network.Add(
        {"hub", kHub, {{kNode101, "sess101", "", ""}, {kNode102, "sess102", "", ""}}, toss});
    node101 = &network.Add({"node101", kNode101, {{kHub, "sess101", "", ""}}, toss});
    node102 = &network.Add({"node102", kNode102, {{kHub, "sess102", "", ""}}, toss});
    Door(*hub, "Hub BBS", {{kNode101, "pk101"}, {kNode102, "pk102"}});
    Door(*node101, "Nightowl BBS", {{kHub, "pk101"}});
    Door(*node102, "Lighthouse BBS", {{kHub, "pk102"}});
    std::string why;
    ASSERT_TRUE(network.Start(&why)) << why;
  }

  // The door folder: the configuration of a local run, and the echo
  // area's settings with each link's packet password.
  static void Door(const FtnBoard& board, const std::string& name,
                   const std::vector<std::pair<FidoAddress, std::string>>& links) {
    testing_support::WriteWhole(board.door() + "/Scrivlet.cfg", "\r\n14\r\n10\r\n");
    std::string cfg =
        "# the wall's echo on the test network\n"
        "area      SCRIVLET\n"
        "address   " +
        echomail::FormatAddress(board.address()) + "\nboard     " + name + "\n";
    for (const auto& [address, password] : links) {
      cfg += "link      " + echomail::FormatAddress(address) + " " + password + "\n";
    }
    cfg += "outbound  " + board.outbound() + "\ninbound   " + board.inbound() + "\n";
    const std::string path = board.door() + "/Echomail.cfg";
    testing_support::WriteWhole(path, cfg);
    chmod(path.c_str(), 0600);
  }

  // A posting by the sysop at the local console, as a caller makes one.
  void Post(const FtnBoard& board, const std::string& line) {
    // Each posting in a second of its own, so that their order is their
    // times' order on every wall.
    time_t last = time(nullptr);
    for (int tries = 0; time(nullptr) == last && tries < 300; ++tries) usleep(10 * 1000);
    RunOptions options;
    options.folder = board.door();
    options.input = "y" + line + "\r";
    auto run = RunProgram(SCRIVLET_BIN, {"/L"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadWhole(board.door() + "/Scrivlet.idx").find(line), std::string::npos);
  }

  // Each node calls the hub, then the hub calls the nodes it has mail for.
  void PollRound() {
    std::string why;
    ASSERT_TRUE(network.Poll(*node101, kHub, &why)) << why;
    ASSERT_TRUE(network.Poll(*node102, kHub, &why)) << why;
    ASSERT_TRUE(network.Deliver(*hub, &why)) << why;
  }

  // The wall's entries that hold something, oldest first.
  static std::vector<Entry> Wall(const FtnBoard& board) {
    auto lines = Lines(ReadWhole(board.door() + "/Scrivlet.idx"));
    std::vector<Entry> entries;
    for (std::size_t at = 0; at + 1 < lines.size(); at += 2) {
      if (lines[at].empty() && Trimmed(lines[at + 1]).empty()) continue;
      entries.push_back({lines[at], Trimmed(lines[at + 1])});
    }
    return entries;
  }

  TempDir dir;
  FtnNetwork network{dir.path()};
  FtnBoard* hub = nullptr;
  FtnBoard* node101 = nullptr;
  FtnBoard* node102 = nullptr;
};

TEST_F(InterBbsWall, EveryPostingReachesTheOtherBoardsInOrderOnce) {
  Post(*node101, "first, from the night owls");
  EXPECT_EQ(FilesIn(node101->outbound()).size(), 2u)
      << "the saved posting went into the outbound: a packet and the hub's flow file\n"
      << network.Logs();
  Post(*node102, "second, from the lighthouse");
  Post(*hub, "third, from the hub");
  PollRound();

  const std::vector<Entry> onNode101 = {{"SYSOP", "first, from the night owls"},
                                        {"SYSOP@Lighthouse BBS", "second, from the lighthouse"},
                                        {"SYSOP@Hub BBS", "third, from the hub"}};
  const std::vector<Entry> onNode102 = {{"SYSOP@Nightowl BBS", "first, from the night owls"},
                                        {"SYSOP", "second, from the lighthouse"},
                                        {"SYSOP@Hub BBS", "third, from the hub"}};
  const std::vector<Entry> onHub = {{"SYSOP@Nightowl BBS", "first, from the night owls"},
                                    {"SYSOP@Lighthouse BBS", "second, from the lighthouse"},
                                    {"SYSOP", "third, from the hub"}};
  EXPECT_EQ(Wall(*node101), onNode101) << network.Logs();
  EXPECT_EQ(Wall(*node102), onNode102) << network.Logs();
  EXPECT_EQ(Wall(*hub), onHub) << network.Logs();

  // The logs name each remote poster with the board's address, once.
  const std::string log102 = ReadWhole(node102->door() + "/Scrivlet.Log");
  EXPECT_EQ(Count(log102, "SYSOP@Nightowl BBS (21:1/101) on "), 1u) << log102;
  EXPECT_EQ(Count(log102, "SYSOP@Hub BBS (21:1/100) on "), 1u) << log102;
  for (const FtnBoard* board : {hub, node101, node102}) {
    SCOPED_TRACE(board->setup().name);
    const std::string log = ReadWhole(board->door() + "/Scrivlet.Log");
    for (const Entry& entry : onHub) EXPECT_EQ(Count(log, entry.message), 1u) << log;
    EXPECT_TRUE(FilesIn(board->inbound()).empty())
        << "every packet tossed and removed, none set aside";
  }

  // Another round carries nothing back: no echo of a board's own posting,
  // no second copy anywhere.
  PollRound();
  EXPECT_EQ(Wall(*node101), onNode101) << network.Logs();
  EXPECT_EQ(Wall(*node102), onNode102) << network.Logs();
  EXPECT_EQ(Wall(*hub), onHub) << network.Logs();
  for (const FtnBoard* board : {hub, node101, node102}) {
    SCOPED_TRACE(board->setup().name);
    const std::string log = ReadWhole(board->door() + "/Scrivlet.Log");
    for (const Entry& entry : onHub) EXPECT_EQ(Count(log, entry.message), 1u) << log;
    EXPECT_TRUE(FilesIn(board->inbound()).empty());
    for (const std::string& name : FilesIn(board->outbound())) {
      ADD_FAILURE() << "left in the outbound: " << name;
    }
  }
}

// Packets the hub's binkd carries to a node but the node's wall must not
// take: each is set aside as .bad in the inbound with a report naming it,
// the toss ends with 1 (binkd logs rc=256), and the wall stays as it was.
TEST_F(InterBbsWall, PacketsNotForTheWallAreSetAside) {
  struct Case {
    const char* name;
    FidoAddress origin;
    std::string password;
    std::string area;
  } cases[] = {
      {"another area", kHub, "pk101", "OTHER.ECHO"},
      {"a wrong packet password", kHub, "guessed", "SCRIVLET"},
      {"not from a listed link", FidoAddress{21, 1, 999, 0}, "pk101", "SCRIVLET"},
  };
  unsigned serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    echomail::PacketHeader header;
    header.origin = c.origin;
    header.destination = kNode101;
    header.created = {2026, 12, 26, 1, 2, 3};
    header.password = c.password;
    echomail::EchoMessage message;
    message.area = c.area;
    message.from = "Stranger";
    message.written = header.created;
    message.origin = c.origin;
    message.msgidSerial = 0x5000 + ++serial;
    message.lines = {std::string("must not be shown: ") + c.name};
    message.originText = "Elsewhere";
    message.seenBy = {{1, c.origin.node}, {1, 101}};
    message.path = {{1, c.origin.node}};
    char name[16];
    std::snprintf(name, sizeof name, "5e7a%04x.pkt", serial);
    ASSERT_TRUE(
        QueuePacket(hub->outbound(), 21, kNode101, name, echomail::WritePacket(header, {message})));
    std::string why;
    ASSERT_TRUE(network.Poll(*node101, kHub, &why)) << why;
    auto left = FilesIn(node101->inbound());
    ASSERT_EQ(left.size(), 1u) << network.Logs();
    EXPECT_EQ(left[0].rfind(name, 0), 0u) << left[0];
    EXPECT_EQ(left[0].substr(left[0].size() - 4), ".bad") << left[0];
    EXPECT_NE(ReadWhole(node101->tossLog()).find(name), std::string::npos) << network.Logs();
    EXPECT_NE(ReadWhole(node101->log()).find("rc=256"), std::string::npos) << network.Logs();
    EXPECT_TRUE(Wall(*node101).empty()) << network.Logs();
    unlink((node101->inbound() + "/" + left[0]).c_str());
    testing_support::WriteWhole(node101->log(), "");
  }
}

}  // namespace
