// A toss killed (SIGKILL) at chosen system calls of its save, then the
// mailer's next toss: the packet's postings are on the wall and in the log
// once each, the duplicate record holds their MSGIDs, and the packet is
// gone. And a posting's flush killed while it held the link's busy flag:
// the next toss still puts the posting into the outbound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/echomail/packet.h"
#include "tests/e2e/killed_runs.h"
#include "tests/e2e/remote_door.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/ftn_network.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_count.h"

namespace {

using echomail::FidoAddress;
using testing_support::FilesIn;
using testing_support::TempDir;

using killed_runs::KilledAt;
using killed_runs::kStrace;
const FidoAddress kHere{21, 1, 101, 0};
const FidoAddress kThere{21, 1, 102, 0};

struct KillPoint {
  const char* name;
  const char* syscall;  // killed on entering its `nth` call
  int nth;
  bool journalLeft;  // whether the kill leaves the save's journal
};

// The toss's calls in order: the folder lock; the journal written, synced
// (fsync 1) and its folder synced (2); the records appended to the log and
// synced (3); each companion (Echomail.dup, Echomail.que) synced (4, 6),
// renamed (rename 1, 2) and its folder synced (5, 7); the new wall synced
// (8), renamed (rename 3) and its folder synced (9); the journal removed
// (unlink 1), then the packet (unlink 2).
const KillPoint kPoints[] = {
    {"at the lock", "flock", 1, false},
    {"after the journal", "fsync", 2, true},
    {"after the log append", "fsync", 4, true},
    {"after a companion's rename", "rename", 2, true},
    {"after the wall's rename", "fsync", 9, true},
    {"before the packet's removal", "unlink", 2, false},
};

echomail::EchoMessage FromThere(const std::string& line, uint32_t serial) {
  echomail::EchoMessage m;
  m.area = "SCRIVLET";
  m.from = "Ann";
  m.written = {2026, 12, 1, 12, 0, static_cast<int>(serial)};
  m.origin = kThere;
  m.msgidSerial = serial;
  m.lines = {line};
  m.tearLine = "Other 1.0";
  m.originText = "There BBS";
  m.seenBy = {{1, 101}, {1, 102}};
  m.path = {{1, 102}};
  return m;
}

using testing_support::Count;

class KilledToss : public testing::TestWithParam<KillPoint> {
 protected:
  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    wall = killed_runs::WriteFullWall(dir);
    std::filesystem::create_directory(dir / "in");
    std::filesystem::create_directory(dir / "out");
    dir.Write("Echomail.cfg",
              "area SCRIVLET\naddress 21:1/101\nboard Here BBS\n"
              "link 21:1/102 pw\noutbound " +
                  (dir / "out") + "\ninbound " + (dir / "in") + "\n");
    chmod((dir / "Echomail.cfg").c_str(), 0600);
    echomail::PacketHeader header;
    header.origin = kThere;
    header.destination = kHere;
    header.created = {2026, 12, 1, 12, 0, 9};
    header.password = "pw";
    dir.Write("in/0000abcd.pkt", echomail::WritePacket(header, {FromThere("first from afar", 1),
                                                                FromThere("second from afar", 2)}));
  }

  testing_support::RunResult Run(std::vector<std::string> args, const std::string& keys = "") {
    return killed_runs::RunIn(dir, std::move(args), keys);
  }

  // `args` under `killer` (KilledAt's arguments).
  static std::vector<std::string> Killed(std::vector<std::string> killer,
                                         const std::vector<std::string>& args) {
    killer.insert(killer.end(), args.begin(), args.end());
    return killer;
  }

  TempDir dir;
  std::string wall;
};

TEST_P(KilledToss, TheNextTossLeavesEachPostingOnceAndThePacketGone) {
  const KillPoint& point = GetParam();
  auto killed = Run(Killed(KilledAt(point.syscall, point.nth), {SCRIVLET_BIN, "--toss"}));
  ASSERT_NE(killed.exitCode, 0) << "the toss was not killed";
  EXPECT_EQ(dir.Exists(".Scrivlet.save"), point.journalLeft);

  auto again = Run({SCRIVLET_BIN, "--toss"});
  EXPECT_EQ(again.exitCode, 0) << again.err;

  std::vector<std::string> lines = remote_door::WallLines(dir);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "author 2");
  EXPECT_EQ(lines[16], "Ann@There BBS");
  EXPECT_EQ(lines[17], "first from afar");
  EXPECT_EQ(lines[18], "Ann@There BBS");
  EXPECT_EQ(lines[19], "second from afar");
  const std::string log = dir.Read("Scrivlet.Log");
  EXPECT_EQ(log.rfind("an old record\r\nAnn@There BBS (21:1/102) on 12/01/2026 at 12:00:01", 0), 0u)
      << log;
  EXPECT_EQ(Count(log, " entered:\r\nfirst from afar\r\n"), 1u) << log;
  EXPECT_EQ(Count(log, " entered:\r\nsecond from afar\r\n"), 1u) << log;
  EXPECT_EQ(Count(log, " entered:\r\n"), 2u) << log;
  const std::string dupes = dir.Read("Echomail.dup");
  EXPECT_NE(dupes.find("\n21:1/102 00000001\n"), std::string::npos) << dupes;
  EXPECT_NE(dupes.find("\n21:1/102 00000002\n"), std::string::npos) << dupes;
  EXPECT_EQ(FilesIn(dir / "in"), std::vector<std::string>());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Echomail.cfg", "Echomail.dup", "Echomail.que",
                                                   "Scrivlet.Log", "Scrivlet.cfg", "Scrivlet.idx",
                                                   "in", "out"}));
}

INSTANTIATE_TEST_SUITE_P(TossKilled, KilledToss, testing::ValuesIn(kPoints),
                         remote_door::ParamName<KillPoint>);

// A posting's flush killed while it held the link's busy flag (at the
// flag's first write, before its process id is in it, or at the look at
// the flow file, with the id in it) leaves the flag behind; the next toss
// takes it over, and the posting reaches the outbound.
TEST_F(KilledToss, AFlushKilledHoldingTheBusyFlagHoldsNoPostingBack) {
  struct Case {
    const char* name;
    const char* syscall;  // killed at its first call on `path`
    const char* path;
  };
  const Case cases[] = {
      {"the flag still empty", "write", "out/00010066.bsy"},
      {"the flag holding its id", "openat", "out/00010066.flo"},
  };
  ASSERT_EQ(Run({SCRIVLET_BIN, "--toss"}).exitCode, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = std::string("posted, ") + c.name;
    auto killed =
        Run(Killed(KilledAt(c.syscall, 1, dir / c.path), {SCRIVLET_BIN, "/L"}), "y" + line + "\r");
    ASSERT_NE(killed.exitCode, 0) << "the door was not killed";
    ASSERT_TRUE(dir.Exists("out/00010066.bsy"));
    EXPECT_EQ(remote_door::WallLines(dir)[19], line + "\r");

    auto toss = Run({SCRIVLET_BIN, "--toss"});
    EXPECT_EQ(toss.exitCode, 0) << toss.err;
    EXPECT_FALSE(dir.Exists("out/00010066.bsy"));
    // The flow file names a packet holding the posting.
    bool sent = false;
    for (const std::string& flow : testing_support::CrLfLines(dir.Read("out/00010066.flo"))) {
      ASSERT_EQ(flow.rfind("^", 0), 0u) << flow;
      sent = sent || testing_support::ReadWhole(flow.substr(1)).find(line) != std::string::npos;
    }
    EXPECT_TRUE(sent) << dir.Read("out/00010066.flo");
    EXPECT_EQ(dir.Read("Echomail.que"), "scrivlet queue 0\n");
  }
}

}  // namespace
