/*
 * Checks how the three-line configuration is read, written and kept through a failed save, on
 * in-memory files. The reading tests put raw contents under some spelling of the file's name and
 * compare the values or the error report. The writing tests call WriteConfiguration and then look
 * at the stored bytes, the names left in the folder and the lock count. Faults come from a
 * FaultyFiles laid over the same files, so a save fails through the wrapper and its remains are
 * inspected beneath it.
 */
#include "shared/config_file/config_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace config_file {
namespace {

class ConfigFileTest : public testing::Test {
 protected:
  // The configuration read, which must be there.
  platform::Result<Configuration> Read() {
    auto read = ReadConfiguration(fake.files);
    if (!read.ok()) return read.status();
    // A missing file is no error to ReadConfiguration, so here it becomes both a test failure and
    // a failed status: the caller's check of ok() then fails too, before a value is used.
    if (!*read) {
      ADD_FAILURE() << "no configuration file found";
      return platform::Status::End(platform::EndReason::kInternalError);
    }
    return **read;
  }

  platform::fake::FakePlatform fake;
};

// A number is looked for past line ends, and the rest of its line is then skipped. With "d", an
// empty line and "10", the author colour takes the 10 and the message colour, at the end of the
// file, becomes 0. In " 12 and text" the reading stops after 12, and the next number comes from
// the line below. Ctrl-Z ends the text, so the 5 after it is never read.
TEST_F(ConfigFileTest, ReadsTheThreeLines) {
  struct Case {
    const char* name;
    std::string contents;
    std::string dir;
    int author;
    int message;
  } cases[] = {
      {"start values", "\r\n14\r\n10\r\n", "", 14, 10},
      {"folder", "C:\\BBS\r\n1\r\n2\r\n", "C:\\BBS", 1, 2},
      {"trailing backslash kept", "C:\\BBS\\\r\n1\r\n2\r\n", "C:\\BBS\\", 1, 2},
      {"blank, number, blank, text", "d\r\n 12 and text\r\n3\r\n", "d", 12, 3},
      {"empty line 2 then 10", "d\r\n\r\n10\r\n", "d", 10, 0},
      {"only line 1", "d\r\n", "d", 0, 0},
      {"empty file", "", "", 0, 0},
      {"Ctrl-Z in line 1",
       "ab\x1a"
       "cd\r\n5\r\n",
       "ab", 0, 0},
      {"numbers outside 1 to 15 kept", "\r\n-5\r\n99\r\n", "", -5, 99},
      {"line 1 cut at 255", std::string(300, 'p') + "\r\n1\r\n2\r\n", std::string(255, 'p'), 1, 2},
      // Edited by hand with a Linux or an old Macintosh editor.
      {"LF line ends", "/srv/bbs/node1\n12\n9\n", "/srv/bbs/node1", 12, 9},
      {"CR line ends", "/srv/bbs/node1\r12\r9\r", "/srv/bbs/node1", 12, 9},
      {"mixed line ends", "d\n12\r\n9\r", "d", 12, 9},
      {"LF: text after the number is skipped with its line", "d\n 12 and text\n3\n", "d", 12, 3},
      {"LF: empty line 2 then 10", "d\n\n10\n", "d", 10, 0},
      {"LF: only line 1", "d\n", "d", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.files.clear();
    fake.files.Put("Scrivlet.cfg", c.contents);
    auto config = Read();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->doorSysDir.str(), c.dir);
    EXPECT_EQ(config->authorColour, c.author);
    EXPECT_EQ(config->messageColour, c.message);
  }
  EXPECT_EQ(fake.screen.written, "");
}

TEST_F(ConfigFileTest, NameIsMatchedWithoutRegardToCase) {
  for (const char* name : {"SCRIVLET.CFG", "scrivlet.cfg", "ScRiVlEt.CfG"}) {
    SCOPED_TRACE(name);
    // Each round uses another spelling; without the clearing, the file of the round before could
    // stay beside it and be the one found.
    fake.files.files.clear();
    fake.files.Put(name, "x\r\n3\r\n4\r\n");
    auto config = Read();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->authorColour, 3);
  }
}

TEST_F(ConfigFileTest, MissingFileIsNoConfiguration) {
  fake.files.Put("Scrivlet.cfg.bak", "\r\n14\r\n10\r\n");
  auto config = ReadConfiguration(fake.files);
  ASSERT_TRUE(config.ok());
  EXPECT_FALSE(config->has_value());
  EXPECT_EQ(fake.screen.written, "");
}

TEST_F(ConfigFileTest, DoorSysIsNotLookedFor) {
  fake.files.Put("Scrivlet.cfg", "/nowhere\r\n14\r\n10\r\n");
  EXPECT_TRUE(Read().ok());
}

TEST_F(ConfigFileTest, ColourThatIsNotANumberIsError106NamingItsLine) {
  struct Case {
    const char* contents;
    const char* named;
  };
  const Case cases[] = {
      {"d\r\nx\r\n10\r\n", " (line 2, the author colour: not a number)"},
      {"d\r\n14\r\nten\r\n", " (line 3, the message colour: not a number)"},
      {"d\nred\n10\n", " (line 2, the author colour: not a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    fake.files.files.clear();
    fake.files.Put("Scrivlet.cfg", c.contents);
    auto config = Read();
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(platform::ToInt(config.status().ending().error), 106);
    EXPECT_EQ(config.status().ending().report,
              std::string("Run-time error 106: invalid numeric format: Scrivlet.cfg") + c.named);
  }
}

TEST(HostPath, BackslashesBecomeSlashes) {
  EXPECT_EQ(HostPath("\\DOOR.SYS"), "/DOOR.SYS");
  // Each backslash is replaced singly, so two in a row become two slashes, and slashes already
  // there are kept.
  EXPECT_EQ(HostPath("/srv\\bbs\\\\DOOR.SYS"), "/srv/bbs//DOOR.SYS");
}

TEST(WriteConfiguration, WritesThreeCrLfLinesAndReadsBack) {
  platform::fake::FakePlatform fake;
  ASSERT_TRUE(WriteConfiguration(fake.files, "", 14, 10).ok());
  EXPECT_EQ(*fake.files.Contents("Scrivlet.cfg"), "\r\n14\r\n10\r\n");

  ASSERT_TRUE(WriteConfiguration(fake.files, "/srv/bbs", -7, 3).ok());
  EXPECT_EQ(*fake.files.Contents("Scrivlet.cfg"), "/srv/bbs\r\n-7\r\n3\r\n");

  auto config = ReadConfiguration(fake.files);
  ASSERT_TRUE(config.ok() && config->has_value());
  EXPECT_EQ((*config)->doorSysDir.str(), "/srv/bbs");
  EXPECT_EQ((*config)->authorColour, -7);
  EXPECT_EQ((*config)->messageColour, 3);
}

TEST(WriteConfiguration, ReplacesAFileWhoseNameDiffersInCase) {
  platform::fake::FakePlatform fake;
  fake.files.Put("SCRIVLET.CFG", "old\r\n1\r\n2\r\n");
  ASSERT_TRUE(WriteConfiguration(fake.files, "new", 14, 10).ok());
  // Counted before the lookup below, since operator[] on a map would itself add a missing name.
  EXPECT_EQ(fake.files.files.size(), 1u);
  EXPECT_EQ(fake.files.files["SCRIVLET.CFG"], "new\r\n14\r\n10\r\n");
}

TEST(WriteConfiguration, WriteFailureIsReported) {
  platform::fake::FakePlatform fake;
  platform::fake::FaultyFiles faulty(fake.files);
  faulty.FailWrite(1, platform::ErrorNumber::kWriteFault);
  platform::Status status = WriteConfiguration(faulty, "", 14, 10);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(platform::ToInt(status.ending().error), 101);
}

// A kill at any moment of a save leaves the old file or the new one,
// whole: every change the save makes is one system call on the real
// platform, and the file is looked at after each.
TEST(WriteConfiguration, OldFileIsWholeUntilTheNewOneTakesItsPlace) {
  platform::fake::FakePlatform fake;
  const std::string old = "/old\r\n1\r\n2\r\n";
  const std::string written = "/srv/bbs\r\n12\r\n9\r\n";
  fake.files.Put("Scrivlet.cfg", old);
  std::vector<std::string> seen;
  fake.files.onChange = [&] {
    // A moment without the file is recorded as a text equal to neither version, so the comparisons
    // below catch it.
    seen.push_back(fake.files.Contents("Scrivlet.cfg").value_or("<missing>"));
    EXPECT_EQ(fake.files.locksHeld, 1) << "changed outside the folder's lock";
  };
  ASSERT_TRUE(WriteConfiguration(fake.files, "/srv/bbs", 12, 9).ok());
  // Without a recorded change the loop below would check nothing and back() would have no element
  // to give.
  ASSERT_FALSE(seen.empty());
  // Each state but the last must be the old file: with four changes, 0 to 2 are compared here and
  // 3 below.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], old) << "change " << i;
  EXPECT_EQ(seen.back(), written);
  EXPECT_EQ(fake.files.files.size(), 1u);
  EXPECT_EQ(fake.files.locksHeld, 0);
}

TEST(WriteConfiguration, LeftoversOfKilledSavesAreRemoved) {
  platform::fake::FakePlatform fake;
  fake.files.Put("Scrivlet.cfg", "/old\r\n1\r\n2\r\n");
  fake.files.Put(".Scrivlet.cfg.x1Y2z3", "/half");
  fake.files.Put(".SCRIVLET.CFG.a1b2c3", "");
  // The two names above end in six characters after the last dot and are removed, whatever their
  // case; this one ends in four and must stay.
  fake.files.Put(".Scrivlet.cfg.kept", "not a save's");
  ASSERT_TRUE(WriteConfiguration(fake.files, "", 14, 10).ok());
  std::map<std::string, std::string> expected = {{"Scrivlet.cfg", "\r\n14\r\n10\r\n"},
                                                 {".Scrivlet.cfg.kept", "not a save's"}};
  EXPECT_EQ(fake.files.files, expected);
}

TEST(WriteConfiguration, FailureLeavesTheOldFile) {
  struct Case {
    const char* name;
    // Gets both layers: read-only is set on the files beneath, while failed writes and opens are
    // set on the wrapper.
    std::function<void(platform::fake::MemFiles&, platform::fake::FaultyFiles&)> fault;
    int exitCode;
  } cases[] = {
      {"disk full",
       [](auto&, auto& faulty) { faulty.FailWrite(1, platform::ErrorNumber::kWriteFault); }, 101},
      {"read-only file", [](auto& files, auto&) { files.readOnly.insert("Scrivlet.cfg"); }, 5},
      {"out of descriptors",
       [](auto&, auto& faulty) {
         faulty.FailOpen("Scrivlet.cfg", platform::ErrorNumber::kTooManyOpenFiles);
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::FakePlatform fake;
    platform::fake::FaultyFiles faulty(fake.files);
    fake.files.Put("Scrivlet.cfg", "/old\r\n1\r\n2\r\n");
    c.fault(fake.files, faulty);
    platform::Status status = WriteConfiguration(faulty, "/new", 14, 10);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(platform::ToInt(status.ending().error), c.exitCode);
    std::map<std::string, std::string> expected = {{"Scrivlet.cfg", "/old\r\n1\r\n2\r\n"}};
    // Comparing the whole folder also shows that no half-written new file is left beside the old
    // one.
    EXPECT_EQ(fake.files.files, expected);
    EXPECT_EQ(fake.files.locksHeld, 0);
  }
}

}  // namespace
}  // namespace config_file
