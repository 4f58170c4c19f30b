/*
 * Checks listing and setting aside, first on in-memory files, where times, links and folders are
 * put in directly, then on a real temporary folder. The real run covers what the fake can only
 * imitate: symbolic links, modification times set through the system and actual renames.
 */
#include "shared/echomail/inbound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_platform.h"
#include "tests/support/temp_dir.h"

namespace echomail {
namespace {

// Nearly every entry here is a reason to be listed or left out: the suffix in three spellings, a
// bare ".pkt", a name already set aside, a packet one folder deeper, a link and a folder.
TEST(Inbound, ListsRegularPacketsOldestFirst) {
  platform::fake::MemFiles files;
  files.Put("/in/b.pkt", "bb");
  files.Put("/in/a.PKT", "a");
  files.Put("/in/c.Pkt", "ccc");
  files.Put("/in/new.pkt", "n");
  files.Put("/in/.pkt", "no name");
  files.Put("/in/x.pkt.bad", "set aside");
  files.Put("/in/y.pk", "not a packet");
  files.Put("/in/deeper/z.pkt", "in a folder");
  files.Put("/elsewhere/w.pkt", "");
  files.links.insert("/in/link.pkt");
  files.folders.insert("/in/folder.pkt");
  // Two packets share the time 100, so their order must come from the name: "a.PKT" before
  // "b.pkt".
  files.modifiedNs["/in/b.pkt"] = 100;
  files.modifiedNs["/in/a.PKT"] = 100;
  files.modifiedNs["/in/c.Pkt"] = 50;
  files.modifiedNs["/in/new.pkt"] = 900;
  auto listed = ListInboundPackets(files, "/in");
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(*listed, (std::vector<InboundPacket>{{"c.Pkt", "/in/c.Pkt", 3, 50},
                                                 {"a.PKT", "/in/a.PKT", 1, 100},
                                                 {"b.pkt", "/in/b.pkt", 2, 100},
                                                 {"new.pkt", "/in/new.pkt", 1, 900}}));
  auto missing = ListInboundPackets(files, "/nowhere");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().ending().report, "Run-time error 3: path not found: /nowhere");
}

// Also checks that the files already holding the .bad names keep their contents, since a rename
// that replaced its target would lose an older packet.
TEST(Inbound, SetAsideTakesTheFirstFreeBadName) {
  struct Case {
    const char* name;
    std::vector<std::string> taken;
    std::string want;
  };
  // "P.PKT.BAD" blocks "p.pkt.bad" too, because the lookup finds a name in any case.
  const Case cases[] = {
      {"free", {}, "p.pkt.bad"},
      {"bad taken", {"p.pkt.bad"}, "p.pkt.bad.1"},
      {"bad taken in another case", {"P.PKT.BAD"}, "p.pkt.bad.1"},
      {"several taken", {"p.pkt.bad", "p.pkt.bad.1", "p.pkt.bad.2"}, "p.pkt.bad.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::MemFiles files;
    files.Put("/in/p.pkt", "packet");
    for (const std::string& t : c.taken) files.Put("/in/" + t, "older " + t);
    auto aside = SetAside(files, "/in", "p.pkt");
    ASSERT_TRUE(aside.ok()) << aside.status().ending().report;
    EXPECT_EQ(*aside, c.want);
    EXPECT_EQ(files.Contents("/in/" + c.want), "packet");
    EXPECT_FALSE(files.files.count("/in/p.pkt"));
    for (const std::string& t : c.taken) EXPECT_EQ(files.files["/in/" + t], "older " + t);
  }
}

// With .bad and .bad.1 to .bad.999 all taken, the last name is still tried, and the refusal of
// that rename is the error reported.
TEST(Inbound, SetAsideGivesUpWithoutLosingAnything) {
  platform::fake::MemFiles files;
  files.Put("/in/p.pkt", "packet");
  files.Put("/in/p.pkt.bad", "0");
  for (int k = 1; k <= 999; ++k) files.Put("/in/p.pkt.bad." + std::to_string(k), "k");
  auto aside = SetAside(files, "/in", "p.pkt");
  ASSERT_FALSE(aside.ok());
  EXPECT_EQ(aside.status().ending().report,
            "Run-time error 5: file access denied: /in/p.pkt.bad.999");
  EXPECT_EQ(files.Contents("/in/p.pkt"), "packet");
  // The packet, its .bad and the 999 numbered names make 1001 files, so none was lost.
  EXPECT_EQ(files.files.size(), 1001u);
  // A link in the packet's place is not moved.
  files.links.insert("/in/l.pkt");
  EXPECT_FALSE(SetAside(files, "/in", "l.pkt").ok());
}

// The link points to a regular file, so a listing that followed links would return three entries
// instead of two.
TEST(Inbound, OnRealFilesLinksAndFoldersStayWhereTheyAre) {
  testing_support::TempDir dir;
  std::unique_ptr<platform::Files> files = platform::posix::NewPosixFiles();
  dir.Write("old.PKT", "1");
  dir.Write("new.pkt", "22");
  dir.Write("elsewhere", "not ours");
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "link.pkt").c_str()), 0);
  std::filesystem::create_directory(dir / "folder.pkt");
  // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
  // time. Fixed times are needed because files written one right after the other might not differ
  // enough to be ordered.
  timespec older[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
  timespec newer[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "old.PKT").c_str(), older, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "new.pkt").c_str(), newer, 0), 0);
  auto listed = ListInboundPackets(*files, dir.path());
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].name, "old.PKT");
  EXPECT_EQ((*listed)[1].path, dir / "new.pkt");
  EXPECT_EQ((*listed)[1].size, 2u);

  // Takes the first name, so the rename has to go on to ".bad.1" and leave "earlier" as it was.
  dir.Write("new.pkt.bad", "earlier");
  auto aside = SetAside(*files, dir.path(), "new.pkt");
  ASSERT_TRUE(aside.ok()) << aside.status().ending().report;
  EXPECT_EQ(*aside, "new.pkt.bad.1");
  EXPECT_EQ(dir.Read("new.pkt.bad"), "earlier");
  EXPECT_EQ(dir.Read("new.pkt.bad.1"), "22");
  EXPECT_FALSE(SetAside(*files, dir.path(), "link.pkt").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pkt"));
}

}  // namespace
}  // namespace echomail
