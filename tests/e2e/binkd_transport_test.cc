// How the real binkd carries what the door's outbound writes: a type 2+
// packet as <outbound>/<8 hex>.pkt with a `^path` line in the link's flow
// file, written under the link's busy flag. Packets go node -> hub -> node
// over loopback sessions with passwords and land in the receiving board's
// inbound (or the link's ibox), where binkd's exec is started for each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/echomail/packet.h"
#include "tests/support/ftn_network.h"
#include "tests/support/monotonic_ms.h"
#include "tests/support/temp_dir.h"

namespace {

using echomail::FidoAddress;
using testing_support::FilesIn;
using testing_support::FlowFile;
using testing_support::FtnBoard;
using testing_support::FtnNetwork;
using testing_support::QueuePacket;
using testing_support::ReadWhole;
using testing_support::TempDir;

const FidoAddress kHub{21, 1, 100, 0};
const FidoAddress kNode101{21, 1, 101, 0};
const FidoAddress kNode102{21, 1, 102, 0};
// binkd's exec, run in the door folder: records the received packet's path.
const char kRecordExec[] = "echo *F | tee -a exec.txt";

// A packet from `from` to `to` with one message of the wall's area.
std::string WallPacket(const FidoAddress& from, const FidoAddress& to, const std::string& line) {
  echomail::PacketHeader header;
  header.origin = from;
  header.destination = to;
  header.created = {2026, 12, 26, 1, 2, 3};
  header.password = "pk";
  echomail::EchoMessage message;
  message.area = "SCRIVLET";
  message.from = "Sysop";
  message.written = header.created;
  message.origin = from;
  message.msgidSerial = 0x12345678;
  message.lines = {line};
  message.originText = "Test board";
  message.seenBy = {{1, 100}, {1, 101}, {1, 102}};
  message.path = {{from.net, from.node}};
  return echomail::WritePacket(header, {message});
}

class BinkdTransport : public testing::Test {
 protected:
  void SetUp() override {
    if (access(testing_support::kBinkd, X_OK) != 0) {
      GTEST_SKIP() << "binkd is not installed (scripts/install-test-tools installs it)";
    }
  }

  // The hub and its two nodes, with session passwords; node 102's binkd
  // leaves what the hub sends in an ibox of its own.
  void MakeStar() {
    hub = &network.Add(
        {"hub", kHub, {{kNode101, "sess101", "", ""}, {kNode102, "sess102", "", ""}}, kRecordExec});
    node101 = &network.Add({"node101", kNode101, {{kHub, "sess101", "", ""}}, kRecordExec});
    node102 = &network.Add(
        {"node102", kNode102, {{kHub, "sess102", dir / "node102/wall-in", ""}}, kRecordExec});
  }

  void Start() {
    std::string why;
    ASSERT_TRUE(network.Start(&why)) << why;
  }
  void Poll(const FtnBoard& board, const FidoAddress& link) {
    std::string why;
    ASSERT_TRUE(network.Poll(board, link, &why)) << why;
  }

  TempDir dir;
  FtnNetwork network{dir.path()};
  FtnBoard* hub = nullptr;
  FtnBoard* node101 = nullptr;
  FtnBoard* node102 = nullptr;
};

TEST_F(BinkdTransport, PacketTravelsNodeToHubToNode) {
  MakeStar();
  Start();
  const std::string up = WallPacket(kNode101, kHub, "up to the hub");
  ASSERT_TRUE(QueuePacket(node101->outbound(), 21, kHub, "0badc0de.pkt", up));
  EXPECT_EQ(FilesIn(node101->outbound()),
            (std::vector<std::string>{"00010064.flo", "0badc0de.pkt"}));

  Poll(*node101, kHub);
  EXPECT_EQ(FilesIn(hub->inbound()), std::vector<std::string>{"0badc0de.pkt"}) << network.Logs();
  EXPECT_EQ(ReadWhole(hub->inbound() + "/0badc0de.pkt"), up);
  EXPECT_TRUE(FilesIn(node101->outbound()).empty())
      << "the sent packet (^) and the emptied flow file are removed, no flag is left";
  EXPECT_EQ(ReadWhole(hub->door() + "/exec.txt"), hub->inbound() + "/0badc0de.pkt\n")
      << "exec runs in the door folder once the session ended, *F the packet's path";
  EXPECT_TRUE(FilesIn(dir / "hub/insecure").empty());

  // The hub passes it on, as its toss would, and node 102 picks it up.
  const std::string down = WallPacket(kHub, kNode102, "up to the hub");
  ASSERT_TRUE(QueuePacket(hub->outbound(), 21, kNode102, "1ee7f00d.pkt", down));
  Poll(*node102, kHub);
  EXPECT_EQ(FilesIn(dir / "node102/wall-in"), std::vector<std::string>{"1ee7f00d.pkt"})
      << network.Logs();
  EXPECT_EQ(ReadWhole(dir / "node102/wall-in/1ee7f00d.pkt"), down);
  EXPECT_TRUE(FilesIn(node102->inbound()).empty()) << "the link's ibox takes its files";
  EXPECT_TRUE(FilesIn(hub->outbound()).empty());
  EXPECT_EQ(ReadWhole(node102->door() + "/exec.txt"), (dir / "node102/wall-in/1ee7f00d.pkt") + "\n")
      << "a polling client runs exec too, before it quits";
  auto read = echomail::ReadPacket(ReadWhole(dir / "node102/wall-in/1ee7f00d.pkt"));
  ASSERT_TRUE(read.ok()) << read.error().Describe();
  ASSERT_EQ(read->messages.size(), 1u);
  EXPECT_EQ(read->header.origin, kHub);
}

// Several packets for one link, in one flow file whose lines end in CR LF
// or LF: all go in one session, and exec runs once for each.
TEST_F(BinkdTransport, OneSessionCarriesEveryQueuedPacket) {
  MakeStar();
  Start();
  const std::vector<std::string> names = {"00000001.pkt", "00000002.pkt", "00000003.pkt"};
  const std::vector<std::string> lineEnds = {"\r\n", "\n", "\r\n"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(QueuePacket(node101->outbound(), 21, kHub, names[i],
                            WallPacket(kNode101, kHub, names[i]), lineEnds[i]));
  }
  EXPECT_EQ(ReadWhole(FlowFile(node101->outbound(), 21, kHub)),
            "^" + node101->outbound() + "/00000001.pkt\r\n^" + node101->outbound() +
                "/00000002.pkt\n^" + node101->outbound() + "/00000003.pkt\r\n");
  Poll(*node101, kHub);
  EXPECT_EQ(FilesIn(hub->inbound()), names) << network.Logs();
  std::string exec = ReadWhole(hub->door() + "/exec.txt");
  for (const std::string& name : names) {
    EXPECT_NE(exec.find(hub->inbound() + "/" + name + "\n"), std::string::npos) << exec;
  }
  EXPECT_EQ(std::count(exec.begin(), exec.end(), '\n'), 3);
}

// The busy flag the door holds while it appends to a flow file keeps
// binkd away from that link: the session is dropped, the mail stays, and
// goes once the flag is gone.
TEST_F(BinkdTransport, BusyFlagHoldsTheLinksMail) {
  MakeStar();
  Start();
  ASSERT_TRUE(QueuePacket(hub->outbound(), 21, kNode101, "aaaa0001.pkt",
                          WallPacket(kHub, kNode101, "wait")));
  const std::string flag = hub->outbound() + "/00010065.bsy";
  testing_support::WriteWhole(flag, "");
  Poll(*node101, kHub);
  EXPECT_TRUE(FilesIn(node101->inbound()).empty());
  EXPECT_EQ(FilesIn(hub->outbound()),
            (std::vector<std::string>{"00010065.bsy", "00010065.flo", "aaaa0001.pkt"}));
  EXPECT_NE(ReadWhole(hub->log()).find("busy"), std::string::npos);
  EXPECT_FALSE(QueuePacket(hub->outbound(), 21, kNode101, "aaaa0002.pkt", "x"))
      << "the flag is taken with O_EXCL";
  unlink((hub->outbound() + "/aaaa0002.pkt").c_str());

  unlink(flag.c_str());
  Poll(*node101, kHub);
  EXPECT_EQ(FilesIn(node101->inbound()), std::vector<std::string>{"aaaa0001.pkt"})
      << network.Logs();
  EXPECT_TRUE(FilesIn(hub->outbound()).empty());
}

// The hub's own client calls every node it has mail for (binkd -p
// without a poll): each node's server takes its packet and runs its exec.
TEST_F(BinkdTransport, HubCallsTheNodesItHasMailFor) {
  MakeStar();
  Start();
  ASSERT_TRUE(QueuePacket(hub->outbound(), 21, kNode101, "b0000101.pkt",
                          WallPacket(kHub, kNode101, "to 101")));
  ASSERT_TRUE(QueuePacket(hub->outbound(), 21, kNode102, "b0000102.pkt",
                          WallPacket(kHub, kNode102, "to 102")));
  std::string why;
  ASSERT_TRUE(network.Deliver(*hub, &why)) << why;
  EXPECT_EQ(FilesIn(node101->inbound()), std::vector<std::string>{"b0000101.pkt"})
      << network.Logs();
  EXPECT_EQ(FilesIn(dir / "node102/wall-in"), std::vector<std::string>{"b0000102.pkt"});
  EXPECT_EQ(ReadWhole(node101->door() + "/exec.txt"), node101->inbound() + "/b0000101.pkt\n");
  EXPECT_TRUE(FilesIn(hub->outbound()).empty());
}

// A session password that does not match carries nothing either way.
TEST_F(BinkdTransport, WrongSessionPasswordCarriesNothing) {
  hub = &network.Add({"hub", kHub, {{kNode101, "sess101", "", ""}}, kRecordExec});
  node101 = &network.Add({"node101", kNode101, {{kHub, "guessed", "", ""}}, kRecordExec});
  Start();
  ASSERT_TRUE(
      QueuePacket(node101->outbound(), 21, kHub, "c0000001.pkt", WallPacket(kNode101, kHub, "up")));
  ASSERT_TRUE(QueuePacket(hub->outbound(), 21, kNode101, "c0000002.pkt",
                          WallPacket(kHub, kNode101, "down")));
  Poll(*node101, kHub);
  EXPECT_TRUE(FilesIn(hub->inbound()).empty());
  EXPECT_TRUE(FilesIn(dir / "hub/insecure").empty());
  EXPECT_TRUE(FilesIn(node101->inbound()).empty());
  EXPECT_EQ(FilesIn(node101->outbound()),
            (std::vector<std::string>{"00010064.dlo", "00010064.flo", "c0000001.pkt"}))
      << "the packet stays queued, and the poll (.dlo) waits for the next call";
  EXPECT_NE(ReadWhole(hub->log()).find("incorrect password"), std::string::npos) << network.Logs();
}

// A session without a password leaves what it brings in
// inbound-nonsecure, never in the wall's inbound.
TEST_F(BinkdTransport, UnprotectedSessionGoesToInboundNonsecure) {
  hub = &network.Add({"hub", kHub, {{kNode101, "-", "", ""}}, kRecordExec});
  node101 = &network.Add({"node101", kNode101, {{kHub, "-", "", ""}}, kRecordExec});
  Start();
  ASSERT_TRUE(QueuePacket(node101->outbound(), 21, kHub, "a0000001.pkt",
                          WallPacket(kNode101, kHub, "unprotected")));
  Poll(*node101, kHub);
  EXPECT_EQ(FilesIn(dir / "hub/insecure"), std::vector<std::string>{"a0000001.pkt"})
      << network.Logs();
  EXPECT_TRUE(FilesIn(hub->inbound()).empty());
}

// With a tosser, the wall is a point of the board's node with a binkd of
// its own: the tosser's packets for the point go into the board's point
// flow file (<net><node>.pnt/0000<point>.flo) and reach the wall's own
// inbound when the wall polls its node; the wall's packets for its node
// reach the board's inbound, the tosser's.
TEST_F(BinkdTransport, WallAsAPointOfTheBoard) {
  const FidoAddress wallPoint{21, 1, 101, 1};
  // The board never calls its point ("-"): the wall polls.
  FtnBoard& board = network.Add({"board", kNode101, {{wallPoint, "wallpw", "", "-"}}, kRecordExec});
  FtnBoard& wall = network.Add({"wall", wallPoint, {{kNode101, "wallpw", "", ""}}, kRecordExec});
  Start();
  const std::string down = WallPacket(kNode101, wallPoint, "from the tosser");
  ASSERT_TRUE(QueuePacket(board.outbound(), 21, wallPoint, "d0000001.pkt", down));
  EXPECT_EQ(FlowFile(board.outbound(), 21, wallPoint),
            board.outbound() + "/00010065.pnt/00000001.flo");
  const std::string up = WallPacket(wallPoint, kNode101, "from the wall");
  ASSERT_TRUE(QueuePacket(wall.outbound(), 21, kNode101, "d0000002.pkt", up));
  Poll(wall, kNode101);
  EXPECT_EQ(FilesIn(wall.inbound()), std::vector<std::string>{"d0000001.pkt"}) << network.Logs();
  EXPECT_EQ(ReadWhole(wall.inbound() + "/d0000001.pkt"), down);
  EXPECT_EQ(FilesIn(board.inbound()), std::vector<std::string>{"d0000002.pkt"});
  EXPECT_EQ(ReadWhole(board.inbound() + "/d0000002.pkt"), up);
  EXPECT_TRUE(FilesIn(board.outbound() + "/00010065.pnt").empty());
}

// Whether a process runs: one that has ended but is not yet reaped (by
// whichever process adopted it) counts as gone.
bool Alive(pid_t pid) {
  std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A packet a tosser leaves as the link's netmail-style file (<net><node>.out,
// no flow file) also arrives as a .pkt in the receiver's inbound.
TEST_F(BinkdTransport, OutFileArrivesAsAPacket) {
  MakeStar();
  Start();
  const std::string down = WallPacket(kHub, kNode101, "as .out");
  testing_support::WriteWhole(hub->outbound() + "/00010065.out", down);
  Poll(*node101, kHub);
  auto received = FilesIn(node101->inbound());
  ASSERT_EQ(received.size(), 1u) << network.Logs();
  EXPECT_EQ(received[0].size(), 12u) << received[0];
  EXPECT_EQ(received[0].substr(8), ".pkt");
  EXPECT_EQ(ReadWhole(node101->inbound() + "/" + received[0]), down);
  EXPECT_TRUE(FilesIn(hub->outbound()).empty());
}

// A link in another zone of the domain: its flow file is in the outbound
// folder with the zone's 3 hex digits appended (<outbound>.016 for zone 22).
TEST_F(BinkdTransport, OtherZoneFlowFolder) {
  const FidoAddress otherZone{22, 5, 200, 0};
  hub = &network.Add({"hub", kHub, {{otherZone, "sess22", "", ""}}, kRecordExec});
  FtnBoard& far = network.Add({"far", otherZone, {{kHub, "sess22", "", ""}}, kRecordExec});
  Start();
  EXPECT_EQ(FlowFile(hub->outbound(), 21, otherZone), hub->outbound() + ".016/000500c8.flo");
  EXPECT_EQ(FlowFile(far.outbound(), 22, kHub), far.outbound() + ".015/00010064.flo");
  const std::string down = WallPacket(kHub, otherZone, "to zone 22");
  const std::string up = WallPacket(otherZone, kHub, "to zone 21");
  ASSERT_TRUE(QueuePacket(hub->outbound(), 21, otherZone, "f0000001.pkt", down));
  ASSERT_TRUE(QueuePacket(far.outbound(), 22, kHub, "f0000002.pkt", up));
  Poll(far, kHub);
  EXPECT_EQ(FilesIn(far.inbound()), std::vector<std::string>{"f0000001.pkt"}) << network.Logs();
  EXPECT_EQ(FilesIn(hub->inbound()), std::vector<std::string>{"f0000002.pkt"});
  EXPECT_EQ(ReadWhole(far.inbound() + "/f0000001.pkt"), down);
  EXPECT_EQ(ReadWhole(hub->inbound() + "/f0000002.pkt"), up);
}

// An exec that never ends: the poll gives up within its bound and says
// why, and the network's end kills the session and what its exec started.
TEST_F(BinkdTransport, HungExecIsBoundedAndKilled) {
  pid_t hung = 0;
  {
    FtnNetwork hanging{dir / "hanging"};
    FtnBoard& hubBoard = hanging.Add(
        {"hub", kHub, {{kNode101, "sess101", "", ""}}, "echo $$ > hung.pid && exec sleep 600"});
    FtnBoard& node = hanging.Add({"node101", kNode101, {{kHub, "sess101", "", ""}}, kRecordExec});
    std::string why;
    ASSERT_TRUE(hanging.Start(&why)) << why;
    ASSERT_TRUE(
        QueuePacket(node.outbound(), 21, kHub, "e0000001.pkt", WallPacket(kNode101, kHub, "hang")));
    long long start = testing_support::NowMs();
    EXPECT_FALSE(hanging.Poll(node, kHub, &why, 3000));
    EXPECT_LT(testing_support::NowMs() - start, 10000);
    EXPECT_NE(why.find("still runs"), std::string::npos) << why;
    hung = std::stoi("0" + ReadWhole(hubBoard.door() + "/hung.pid"));
    ASSERT_GT(hung, 0);
    EXPECT_TRUE(Alive(hung)) << "the exec runs until the network ends";
  }
  long long deadline = testing_support::NowMs() + 5000;
  while (Alive(hung) && testing_support::NowMs() < deadline) usleep(10 * 1000);
  EXPECT_FALSE(Alive(hung)) << "the exec's process is gone with the network";
}

}  // namespace
