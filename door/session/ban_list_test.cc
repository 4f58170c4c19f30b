/*
 * Runs CheckBanList on lists held in memory: which lines match a name, which bytes end a line, how
 * the file is found, and what comes back when it is missing or fails to read. Most tests go
 * through Banned(), which reduces the result to a bool; the read failure test calls CheckBanList
 * itself because it needs the error.
 */
#include "door/session/ban_list.h"

#include <gtest/gtest.h>

#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/failing_reads.h"

namespace session {
namespace {

using platform::fake::MemFiles;
using testing_support::FailingReads;

// An error is recorded as a test failure and returned as false, so the value is read only when
// there is one.
bool Banned(MemFiles& files, const text::LineString& name) {
  auto banned = CheckBanList(files, name);
  EXPECT_TRUE(banned.ok());
  return banned.ok() && *banned;
}

// An empty name is banned only by a line that is itself empty. "Joe\r\n" has none, as its line end
// closes Joe's line and opens no other; in "Joe\n\r\n" the LF ends Joe and the CR LF then ends an
// empty line.
TEST(CheckBanList, WholeLinesMatchExactly) {
  struct Case {
    const char* name;
    std::string list;
    std::string user;
    bool banned;
  } cases[] = {
      {"listed", "Joe Bloggs\r\nKarl Kroot\r\n", "Karl Kroot", true},
      {"first line", "Karl Kroot\r\nJoe\r\n", "Karl Kroot", true},
      {"last line without line end", "Joe\r\nKarl Kroot", "Karl Kroot", true},
      {"not listed", "Joe\r\n", "Karl Kroot", false},
      {"capitals do not match mixed case", "KARL KROOT\r\n", "Karl Kroot", false},
      {"trailing blank in the list", "Karl Kroot \r\n", "Karl Kroot", false},
      {"trailing blank in the name", "Karl Kroot\r\n", "Karl Kroot ", false},
      {"leading blank counts", " Karl\r\n", " Karl", true},
      {"a part of a line does not match", "Karl Kroot\r\n", "Karl", false},
      {"empty line matches an empty name", "Joe\r\n\r\nAnn\r\n", "", true},
      {"empty line does not match a name", "\r\n\r\n", "Joe", false},
      {"empty name without an empty line", "Joe\r\n", "", false},
      {"empty file", "", "Joe", false},
      {"empty file and empty name", "", "", false},
      {"names after Ctrl-Z are not read",
       "Ann\r\n\x1a"
       "Joe\r\n",
       "Joe", false},
      {"name before Ctrl-Z is read",
       "Joe\x1a"
       "\r\n",
       "Joe", true},
      {"LF before CR LF makes an empty line", "Joe\n\r\nAnn\r\n", "", true},
      {"LF after CR is dropped", "Ann\r\nJoe\r\n", "Joe", true},
      {"long listed name cut at 255", std::string(300, 'x') + "\r\n", std::string(255, 'x'), true},
      {"high bytes compared as bytes", "J\x94rg\r\n", "J\x94rg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFiles files;
    files.Put("Badusers.dat", c.list);
    EXPECT_EQ(Banned(files, c.user), c.banned);
  }
}

// Lists written on DOS, by old Macintosh editors or by Linux ones. A
// CR LF is one line end: no empty line, so an empty name is not banned.
TEST(CheckBanList, EveryLineEndEndsAName) {
  struct Case {
    const char* name;
    std::string list;
  } cases[] = {
      {"CR LF", "Ann\r\nKarl Kroot\r\nZed\r\n"},
      {"CR", "Ann\rKarl Kroot\rZed\r"},
      {"LF", "Ann\nKarl Kroot\nZed\n"},
      {"LF, none after the last name", "Ann\nKarl Kroot\nZed"},
      {"mixed", "Ann\nKarl Kroot\r\nZed\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemFiles files;
    files.Put("Badusers.dat", c.list);
    // First, middle and last name are each asked for, so a line end that is missed or joins two
    // names shows up wherever it stands.
    EXPECT_TRUE(Banned(files, "Ann"));
    EXPECT_TRUE(Banned(files, "Karl Kroot"));
    EXPECT_TRUE(Banned(files, "Zed"));
    EXPECT_FALSE(Banned(files, "Karl"));
    EXPECT_FALSE(Banned(files, ""));
  }
}

TEST(CheckBanList, FileNameIsMatchedWithoutCase) {
  // CheckBanList asks for a single spelling, so the other three are found only because the file
  // lookup ignores case.
  for (const char* name : {"Badusers.dat", "BADUSERS.DAT", "badusers.dat", "BadUsers.Dat"}) {
    SCOPED_TRACE(name);
    MemFiles files;
    files.Put(name, "Joe\r\n");
    EXPECT_TRUE(Banned(files, "Joe"));
  }
}

TEST(CheckBanList, NoFileBansNobody) {
  MemFiles files;
  // The same name with another extension must not be taken for the list.
  files.Put("Badusers.txt", "Joe\r\n");
  EXPECT_FALSE(Banned(files, "Joe"));
  EXPECT_FALSE(Banned(files, ""));
}

TEST(CheckBanList, ReadFailureIsARunTimeError) {
  MemFiles files;
  // Joe is listed, so neither answer would do here: the failure has to come back as an error, not
  // as "not banned".
  files.Put("BADUSERS.DAT", "Ann\r\nBob\r\nJoe\r\n");
  FailingReads failing(files, 5);
  platform::Status status = CheckBanList(failing, "Joe").status();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(session::DoorExitCode(status.ending()),
            platform::ToInt(platform::ErrorNumber::kReadFault));
  // The report shows the name as stored, in capitals, because the list is opened under the name
  // the lookup returned.
  EXPECT_NE(status.ending().report.find("BADUSERS.DAT"), std::string::npos);
}

}  // namespace
}  // namespace session
