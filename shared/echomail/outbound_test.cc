/*
 * Checks the outbound queue on in-memory files with a fake clock, and once on a real file system.
 * QueueFixture gives a test its own files, clock and context; the tests then call QueuePacket, or
 * TakeBusyFlag directly, and look at what is left of the packet, the flow file and the busy flag.
 * The waiting tests move the fake clock in its onSleep hook, so the length of a wait can be
 * compared exactly. Expected packet names follow from the seed in the context, 0x6770a1b0 in the
 * fixture.
 */
#include "shared/echomail/outbound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/temp_dir.h"

namespace echomail {
namespace {

using platform::fake::FakeClock;
using platform::fake::FaultyFiles;
using platform::fake::MemFiles;

const Outbound kOut{"/spool/outb", 21};

TEST(Outbound, FlowFilesAndBusyFlagsWhereTheMailerLooks) {
  struct Case {
    FidoAddress link;
    std::string flow;
    std::string busy;
  };
  // Addresses are zone, net, node, point. Node 100 is 0x64, and 5020/1042 is 139c and 0412 in hex;
  // point 0 is the node itself and gives no .pnt folder. Zone 21 is the outbound's own, so it adds
  // no suffix, while zone 1000 becomes ".3e8".
  const Case cases[] = {
      {{21, 1, 100, 0}, "/spool/outb/00010064.flo", "/spool/outb/00010064.bsy"},
      {{21, 5020, 1042, 0}, "/spool/outb/139c0412.flo", "/spool/outb/139c0412.bsy"},
      {{21, 32767, 32767, 0}, "/spool/outb/7fff7fff.flo", "/spool/outb/7fff7fff.bsy"},
      {{21, 1, 100, 7},
       "/spool/outb/00010064.pnt/00000007.flo",
       "/spool/outb/00010064.pnt/00000007.bsy"},
      {{21, 1, 100, 0x7abc},
       "/spool/outb/00010064.pnt/00007abc.flo",
       "/spool/outb/00010064.pnt/00007abc.bsy"},
      {{2, 5020, 1042, 0}, "/spool/outb.002/139c0412.flo", "/spool/outb.002/139c0412.bsy"},
      {{1000, 1, 1, 3},
       "/spool/outb.3e8/00010001.pnt/00000003.flo",
       "/spool/outb.3e8/00010001.pnt/00000003.bsy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flow);
    EXPECT_EQ(FlowFilePath(kOut, c.link), c.flow);
    EXPECT_EQ(BusyFlagPath(kOut, c.link), c.busy);
    EXPECT_EQ(FlowFolder(kOut, c.link), c.flow.substr(0, c.flow.rfind('/')));
  }
}

struct QueueFixture {
  MemFiles files;
  FakeClock clock;
  // Pid 4242, first packet name 6770a1b0, a wait of 2000 ms and no way to ask about processes; a
  // test that needs one sets processGone itself.
  QueueContext context{files, clock, 4242, 0x6770a1b0, 2000, {}};

  // QueuePacket makes zone and point folders but not the root, so the fixture supplies it.
  QueueFixture() { files.folders.insert("/spool/outb"); }
};

TEST(Outbound, QueuePacketWritesThePacketThenItsFlowLine) {
  QueueFixture f;
  f.files.recordDisk = true;
  const FidoAddress link{21, 1, 100, 0};
  // The NUL in the middle and the explicit length 9 show that the packet is stored as bytes, not
  // as a C string.
  auto queued = QueuePacket(f.context, kOut, link, std::string("PKT\0bytes", 9));
  ASSERT_TRUE(queued.ok()) << queued.status().ending().report;
  EXPECT_EQ(*queued, QueueOutcome::kQueued);
  EXPECT_EQ(f.files.Contents("/spool/outb/6770a1b0.pkt"), std::string("PKT\0bytes", 9));
  EXPECT_EQ(f.files.Contents("/spool/outb/00010064.flo"), "^/spool/outb/6770a1b0.pkt\r\n");
  EXPECT_FALSE(f.files.Contents("/spool/outb/00010064.bsy"));  // the flag is gone after
  // The packet is synced whole before it has its name, and the flow line
  // is synced under the busy flag.
  using Kind = platform::fake::DiskEvent::Kind;
  std::vector<std::string> steps;
  for (const auto& e : f.files.diskEvents) {
    if (e.kind == Kind::kSyncFile) steps.push_back("sync " + e.name);
    if (e.kind == Kind::kRename) steps.push_back("rename " + e.name + " " + e.to);
    if (e.kind == Kind::kCreate) steps.push_back("create " + e.name);
    if (e.kind == Kind::kRemove) steps.push_back("remove " + e.name);
  }
  // The flag's create and remove enclose the flow file's events. Its pid is written without a
  // sync, so no sync of the .bsy file is expected.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "create /spool/outb/.scrivlet-6770a1b0.tmp",
                       "sync /spool/outb/.scrivlet-6770a1b0.tmp",
                       "rename /spool/outb/.scrivlet-6770a1b0.tmp /spool/outb/6770a1b0.pkt",
                       "create /spool/outb/00010064.bsy",
                       "create /spool/outb/00010064.flo",
                       "sync /spool/outb/00010064.flo",
                       "remove /spool/outb/00010064.bsy",
                   }));
}

TEST(Outbound, QueuePacketNeverReplacesAFileAndKeepsTheFlowFile) {
  QueueFixture f;
  // The name is in upper case and still counts as in use: the in-memory files match names
  // regardless of case, as the packet's final name 6770a1b2 shows.
  f.files.Put("/spool/outb/6770A1B0.PKT", "someone else's");
  f.files.Put("/spool/outb/6770a1b1.pkt", "another");
  // The leftover moves the temporary name on to 6770a1b1. The packet's own name is searched afresh
  // from the seed, and passing over the two taken names gives 6770a1b2.
  f.files.Put("/spool/outb/.scrivlet-6770a1b0.tmp", "a leftover");
  // The mailer's flow file, its last line without its end.
  f.files.Put("/spool/outb/00010064.flo", "~/old/sent.pkt\r\n^/spool/outb/x.pkt");
  auto queued = QueuePacket(f.context, kOut, {21, 1, 100, 0}, "new");
  ASSERT_TRUE(queued.ok()) << queued.status().ending().report;
  EXPECT_EQ(f.files.Contents("/spool/outb/6770A1B0.PKT"), "someone else's");
  EXPECT_EQ(f.files.Contents("/spool/outb/6770a1b1.pkt"), "another");
  EXPECT_EQ(f.files.Contents("/spool/outb/.scrivlet-6770a1b0.tmp"), "a leftover");
  EXPECT_EQ(f.files.Contents("/spool/outb/6770a1b2.pkt"), "new");
  EXPECT_EQ(f.files.Contents("/spool/outb/00010064.flo"),
            "~/old/sent.pkt\r\n^/spool/outb/x.pkt\r\n^/spool/outb/6770a1b2.pkt\r\n");
  // The next packet takes a name of its own.
  ASSERT_TRUE(QueuePacket(f.context, kOut, {21, 1, 100, 0}, "newer").ok());
  // The seed in the context does not advance: the search starts at 6770a1b0 again and finds the
  // first three names taken.
  EXPECT_EQ(f.files.Contents("/spool/outb/6770a1b3.pkt"), "newer");
}

TEST(Outbound, APointOrAnotherZoneGetsItsFolderMade) {
  QueueFixture f;
  ASSERT_TRUE(QueuePacket(f.context, kOut, {2, 5020, 1042, 3}, "p").ok());
  EXPECT_EQ(f.files.folders.count("/spool/outb.002"), 1u);
  EXPECT_EQ(f.files.folders.count("/spool/outb.002/139c0412.pnt"), 1u);
  // The packet lies in the root whatever the link's zone; it is the flow file that moves to the
  // zone's and point's folder.
  EXPECT_EQ(f.files.Contents("/spool/outb.002/139c0412.pnt/00000003.flo"),
            "^/spool/outb/6770a1b0.pkt\r\n");
  // A file where the zone's folder should be stops it, and no packet is left.
  QueueFixture g;
  g.files.Put("/spool/outb.003", "not a folder");
  // The folder is made before the packet is written, so the refusal comes while nothing has been
  // stored.
  auto refused = QueuePacket(g.context, kOut, {3, 1, 1, 0}, "p");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().ending().report,
            "Run-time error 5: file access denied: /spool/outb.003");
  EXPECT_FALSE(g.files.Contents("/spool/outb/6770a1b0.pkt"));
}

TEST(Outbound, ABusyLinkIsWaitedForThenLeftAsItWas) {
  struct Case {
    const char* name;
    int releasedAfterMs;  // -1: never
    QueueOutcome want;
  };
  const Case cases[] = {
      {"released at once", 100, QueueOutcome::kQueued},
      {"released within the wait", 1900, QueueOutcome::kQueued},
      {"held throughout", -1, QueueOutcome::kBusy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueueFixture f;
    f.files.Put("/spool/outb/00010064.bsy", "999\n");
    // Each sleep is one 100 ms turn of the wait. A release at 1900 falls on the nineteenth sleep,
    // and the next look finds the name free before the 2000 ms deadline; with -1 the flag outlasts
    // all twenty sleeps.
    f.clock.onSleep = [&](int ms) {
      f.clock.monotonicMs += ms;
      if (c.releasedAfterMs >= 0 && f.clock.monotonicMs >= c.releasedAfterMs) {
        f.files.files.erase("/spool/outb/00010064.bsy");
      }
    };
    auto queued = QueuePacket(f.context, kOut, {21, 1, 100, 0}, "p");
    ASSERT_TRUE(queued.ok()) << queued.status().ending().report;
    EXPECT_EQ(*queued, c.want);
    if (c.want == QueueOutcome::kBusy) {
      // Nothing of ours is left: no packet, no flow line, their flag kept.
      EXPECT_EQ(f.files.Contents("/spool/outb/00010064.bsy"), "999\n");
      EXPECT_FALSE(f.files.Contents("/spool/outb/00010064.flo"));
      EXPECT_FALSE(f.files.Contents("/spool/outb/6770a1b0.pkt"));
      EXPECT_GE(f.clock.monotonicMs, 2000);
      EXPECT_LE(f.clock.monotonicMs, 2100);
    } else {
      EXPECT_EQ(f.files.Contents("/spool/outb/00010064.flo"), "^/spool/outb/6770a1b0.pkt\r\n");
      EXPECT_FALSE(f.files.Contents("/spool/outb/00010064.bsy"));
    }
  }
}

// A flag left by a program killed while it held it would hold the link
// for good: one naming a process that is gone is taken at once, one still
// empty after the wait is taken then; any other is waited for and kept.
TEST(Outbound, AFlagLeftByAKilledProgramIsTakenOver) {
  struct Case {
    const char* name;
    std::string flag;
    bool haveGone;  // whether the context can tell a gone process
    QueueOutcome want;
    int waitedMs;
  };
  // The callback reports only 999 as gone. Rows with 0 ms end without a sleep; those with 2000 run
  // to the deadline, where an empty flag is taken but one that names a living process or holds
  // other text is left.
  const Case cases[] = {
      {"its process is gone", "999\n", true, QueueOutcome::kQueued, 0},
      {"a mailer's, its process gone", " 999\r\n", true, QueueOutcome::kQueued, 0},
      {"its process is alive", "1000\n", true, QueueOutcome::kBusy, 2000},
      {"empty throughout the wait", "", true, QueueOutcome::kQueued, 2000},
      {"empty, nothing to ask", "", false, QueueOutcome::kQueued, 2000},
      {"no process id in it", "hold\n", true, QueueOutcome::kBusy, 2000},
      {"no way to ask", "999\n", false, QueueOutcome::kBusy, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueueFixture f;
    f.files.Put("/spool/outb/00010064.bsy", c.flag);
    f.clock.onSleep = [&](int ms) { f.clock.monotonicMs += ms; };
    std::vector<int> asked;
    // Without the callback processGone stays empty, and a flag with a pid in it cannot be judged
    // left behind.
    if (c.haveGone) {
      f.context.processGone = [&](int pid) {
        asked.push_back(pid);
        return pid == 999;
      };
    }
    auto queued = QueuePacket(f.context, kOut, {21, 1, 100, 0}, "p");
    ASSERT_TRUE(queued.ok()) << queued.status().ending().report;
    EXPECT_EQ(*queued, c.want);
    EXPECT_GE(f.clock.monotonicMs, c.waitedMs);
    EXPECT_LE(f.clock.monotonicMs, c.waitedMs + 100);
    if (c.want == QueueOutcome::kQueued) {
      EXPECT_EQ(f.files.Contents("/spool/outb/00010064.flo"), "^/spool/outb/6770a1b0.pkt\r\n");
      EXPECT_FALSE(f.files.Contents("/spool/outb/00010064.bsy"));
    } else {
      // A flag that is not taken over keeps its exact text, and the packet, written before the
      // wait, is gone again.
      EXPECT_EQ(f.files.Contents("/spool/outb/00010064.bsy"), c.flag);
      EXPECT_FALSE(f.files.Contents("/spool/outb/6770a1b0.pkt"));
    }
    if (c.flag == "1000\n") {
      EXPECT_FALSE(asked.empty());
    }
  }
}

TEST(Outbound, TheBusyFlagHoldsThePidWhileHeld) {
  QueueFixture f;
  auto flag = TakeBusyFlag(f.files, f.clock, "/spool/outb/00010064.bsy", 4242, 0);
  ASSERT_TRUE(flag.ok());
  ASSERT_TRUE(*flag);
  EXPECT_EQ(f.files.Contents("/spool/outb/00010064.bsy"), "4242\n");
  // No process check is given, so the second caller sees a held flag, has no time to wait and gets
  // an empty result, not an error.
  auto second = TakeBusyFlag(f.files, f.clock, "/spool/outb/00010064.bsy", 1, 0);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(*second);
  // reset() destroys the flag inside the optional, and its destructor removes the file.
  flag->reset();
  EXPECT_FALSE(f.files.Contents("/spool/outb/00010064.bsy"));
}

// A failure anywhere is its run-time error, and leaves neither a packet
// nor a busy flag behind, so the queued packet can be tried again.
TEST(Outbound, AFailureLeavesNoPacketAndNoFlag) {
  // One QueuePacket makes three writes here, so failing the first, second and third in turn covers
  // the packet's temporary file, the flag's pid and the flow line.
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    QueueFixture f;
    FaultyFiles faulty(f.files);
    faulty.FailWrite(failing, platform::ErrorNumber::kWriteFault);  // packet, flag, flow line
    // This context goes through the faulty wrapper, while the check at the end looks at the files
    // beneath it.
    QueueContext context{faulty, f.clock, 1, 0x10, 0, {}};
    auto queued = QueuePacket(context, kOut, {21, 1, 100, 0}, "p");
    ASSERT_FALSE(queued.ok());
    EXPECT_EQ(platform::ToInt(queued.status().ending().error), 101);
    // Any name left is a failure, which also covers a temporary file and a flow file made during
    // this call.
    for (const auto& [name, contents] : f.files.files) ADD_FAILURE() << "left: " << name;
  }
}

// On a real file system: the folders are made, the packet is a file of
// its own, the flow line names it by its absolute path, and a busy flag of
// another is respected.
TEST(Outbound, QueuePacketOnRealFiles) {
  testing_support::TempDir dir;
  std::unique_ptr<platform::Files> files = platform::posix::NewPosixFiles();
  FakeClock clock;
  clock.onSleep = [&](int ms) { clock.monotonicMs += ms; };
  ASSERT_TRUE(files->MakeFolder(dir / "outb").ok());
  const Outbound out{dir / "outb", 21};
  QueueContext context{*files, clock, 77, 0xabcdef00, 300, {}};
  auto queued = QueuePacket(context, out, {21, 1, 100, 2}, "packet one");
  ASSERT_TRUE(queued.ok()) << queued.status().ending().report;
  EXPECT_EQ(*queued, QueueOutcome::kQueued);
  EXPECT_EQ(dir.Read("outb/abcdef00.pkt"), "packet one");
  EXPECT_EQ(dir.Read("outb/00010064.pnt/00000002.flo"), "^" + (dir / "outb/abcdef00.pkt") + "\r\n");
  EXPECT_FALSE(dir.Exists("outb/00010064.pnt/00000002.bsy"));

  // The folder is there before the call, so this also shows that making an existing folder is no
  // error.
  std::filesystem::create_directory(dir / "outb.002");
  dir.Write("outb.002/00010001.bsy", "1\n");  // the mailer is in a session with 2:1/1
  auto busy = QueuePacket(context, out, {2, 1, 1, 0}, "packet two");
  ASSERT_TRUE(busy.ok()) << busy.status().ending().report;
  EXPECT_EQ(*busy, QueueOutcome::kBusy);
  EXPECT_EQ(dir.Read("outb.002/00010001.bsy"), "1\n");
  EXPECT_FALSE(dir.Exists("outb.002/00010001.flo"));
  // The list covers the whole root and shows neither a second .pkt nor a leftover temporary file.
  // Directory order is not fixed, hence the sort.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "outb")) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"00010064.pnt", "abcdef00.pkt"}));
}

}  // namespace
}  // namespace echomail
