/*
 * Checks the settings parser on text and the reader on in-memory files. The malformed files are
 * compared by their full error line, so a change of wording in the parser, or in the shared line
 * reader beneath it, shows up here. The reading tests cover what the parser never sees: a missing
 * file, its exact name, its permissions and a failed open.
 */
#include "shared/echomail/network_settings.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace echomail {
namespace {

// Packs the lenient side of the format into one file: CR LF ends, keywords in mixed case, a
// lower-case area, comments after values, a blank line, a link without a password and a trailing
// slash on the outbound. The reading tests use it too, as a file that does hold a password.
constexpr char kGood[] =
    "# the wall's echomail\r\n"
    "area      scrivlet\r\n"
    "address   21:1/101.1   # a point of the board\r\n"
    "board     Nightowl#1 BBS # after a blank, a comment\r\n"
    "link      21:1/100 secret\r\n"
    "LINK      21:2/7\r\n"
    "\r\n"
    "outbound  /var/spool/ftn/outb/\r\n"
    "Inbound   /var/spool/ftn/scrivlet\r\n"
    "censor    NO\r\n";

// Builds the expected settings by hand and compares them whole, so a setting left unread would
// show as a difference. The area comes back in upper case and the outbound without its slash.
TEST(NetworkSettings, AFullFileGivesEverySetting) {
  SettingsRead read = ParseNetworkSettings(kGood, "Echomail.cfg");
  ASSERT_FALSE(read.error) << *read.error;
  ASSERT_TRUE(read.settings);
  NetworkSettings want;
  want.area = "SCRIVLET";
  want.address = {21, 1, 101, 1};
  want.board = "Nightowl#1 BBS";  // a "#" inside a word is no comment
  want.links = {{{21, 1, 100, 0}, "secret"}, {{21, 2, 7, 0}, ""}};
  want.outbound = "/var/spool/ftn/outb";
  want.inbound = "/var/spool/ftn/scrivlet";
  want.censor = false;
  EXPECT_EQ(*read.settings, want);
}

// The last case has valid lines but lacks most of the required ones, which is an error only when
// there is an area line.
TEST(NetworkSettings, NoAreaLineIsNoEchomail) {
  const char* cases[] = {
      "", "# area SCRIVLET\n", "\n\n   \n",
      "address 21:1/101\nboard B\n",  // the rest alone does nothing
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    SettingsRead read = ParseNetworkSettings(text, "Echomail.cfg");
    EXPECT_FALSE(read.error) << *read.error;
    EXPECT_FALSE(read.settings);
  }
}

// Each malformed file gives one line naming the file and, where there is
// one, the line that is wrong; never settings.
TEST(NetworkSettings, MalformedFilesAreOneLineErrors) {
  const std::string base =
      "area X\naddress 21:1/101\nboard B\nlink 21:1/100\noutbound /o\ninbound /i\n";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // Single bad lines suffice for most cases, because a line is checked even without an area; the
  // cases of missing lines need the area to be errors at all. The NUL case passes its length of
  // 10, since a string built from the literal alone would end at the NUL. The 200 blank lines show
  // that empty lines count toward the limit, and the long comment that its bytes do.
  const Case cases[] = {
      {"unknown keyword", "aera SCRIVLET\n",
       "E.cfg line 1: \"aera\" is not a keyword (area, address, board, link, outbound, inbound, "
       "censor)"},
      {"bad address", "area X\naddress 21:1/101@fidonet\n",
       "E.cfg line 2: \"21:1/101@fidonet\" is not an address (zone:net/node[.point])"},
      {"area with a space", "area MY WALL\n",
       "E.cfg line 1: an area tag is 1 to 60 of A-Z 0-9 . _ -"},
      {"area too long", "area " + std::string(61, 'A') + "\n",
       "E.cfg line 1: an area tag is 1 to 60 of A-Z 0-9 . _ -"},
      {"area of odd bytes", "area WALL/1\n",
       "E.cfg line 1: an area tag is 1 to 60 of A-Z 0-9 . _ -"},
      {"keyword without value", "area\n", "E.cfg line 1: area without a value"},
      {"value only a comment", "board   # none\n", "E.cfg line 1: board without a value"},
      {"board too long", "board " + std::string(31, 'b') + "\n",
       "E.cfg line 1: a board name longer than 30 bytes"},
      {"duplicate", base + "area Y\n", "E.cfg line 7: a second area line (the first is line 1)"},
      {"duplicate link", base + "link 21:1/100 pw\n",
       "E.cfg line 7: the link 21:1/100 again (the first is line 4)"},
      {"link is the address", "link 21:1/101\n" + base,
       "E.cfg line 1: the link is this wall's own address"},
      {"long password", "link 21:1/100 ninebytes\n",
       "E.cfg line 1: a packet password longer than 8 bytes"},
      {"link with three words", "link 21:1/100 pw more\n",
       "E.cfg line 1: a link is an address and at most a password"},
      {"relative outbound", "outbound outb\n",
       "E.cfg line 1: outbound is not a folder's absolute path (up to 1024 bytes)"},
      {"root as inbound", "inbound ///\n",
       "E.cfg line 1: inbound is not a folder's absolute path (up to 1024 bytes)"},
      {"same folder",
       "area X\naddress 21:1/101\nboard B\nlink 21:1/100\noutbound /o/\ninbound /o\n",
       "E.cfg line 6: the inbound is the outbound's folder"},
      {"censor maybe", "censor maybe\n", "E.cfg line 1: censor is yes or no"},
      {"control byte", "board Night\x1b[2Jowl\n", "E.cfg line 1: a control byte"},
      {"NUL", std::string("board a\0b\n", 10), "E.cfg line 1: a control byte"},
      {"lone CR inside", "area X\rY\n", "E.cfg line 1: a control byte"},
      {"no address", "area X\nboard B\nlink 21:1/100\noutbound /o\ninbound /i\n",
       "E.cfg: no address line (needed with the area, line 1)"},
      {"no board", "area X\naddress 21:1/101\nlink 21:1/100\noutbound /o\ninbound /i\n",
       "E.cfg: no board line (needed with the area, line 1)"},
      {"no outbound", "area X\naddress 21:1/101\nboard B\nlink 21:1/100\ninbound /i\n",
       "E.cfg: no outbound line (needed with the area, line 1)"},
      {"no inbound", "area X\naddress 21:1/101\nboard B\nlink 21:1/100\noutbound /o\n",
       "E.cfg: no inbound line (needed with the area, line 1)"},
      {"no link", "area X\naddress 21:1/101\nboard B\noutbound /o\ninbound /i\n",
       "E.cfg: no link line (needed with the area, line 1)"},
      {"too many lines", std::string(200, '\n') + "area X\n",
       "E.cfg line 201: more than 200 lines"},
      {"too long", "# " + std::string(64 * 1024, 'x') + "\n", "E.cfg: longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRead read = ParseNetworkSettings(c.text, "E.cfg");
    // value_or turns a file wrongly accepted into a readable mismatch instead of a read of an
    // empty optional.
    EXPECT_EQ(read.error.value_or("no error"), c.error);
    EXPECT_FALSE(read.settings);
  }
}

// Pairs with the table of errors, which has the area, board and password one byte too long: here
// they are exactly 60, 30 and 8 bytes. The board is made of bytes above 127, which must pass as
// printable.
TEST(NetworkSettings, TheLimitsThemselvesAreAllowed) {
  std::string text = "area " + std::string(60, 'a') + "\naddress 21:1/101\nboard " +
                     std::string(30, '\xdb') + "\noutbound /o\ninbound /i\n";
  // Nodes 200 to 231 give 32 different addresses, none of them the wall's own 101, so neither the
  // repeat check nor the own-address check can step in.
  for (int k = 0; k < 32; ++k) text += "link 21:1/" + std::to_string(200 + k) + " 12345678\n";
  SettingsRead read = ParseNetworkSettings(text, "E.cfg");
  ASSERT_FALSE(read.error) << *read.error;
  EXPECT_EQ(read.settings->links.size(), 32u);
  EXPECT_EQ(read.settings->area, std::string(60, 'A'));
  EXPECT_TRUE(read.settings->censor);  // the default
  EXPECT_EQ(ParseNetworkSettings(text + "link 21:1/999\n", "E.cfg").error,
            "E.cfg line 38: more than 32 links");
}

// Goes through its stages on one set of files, each Put changing what the next read finds, so the
// order matters: the missing file must be tried before any is put there.
TEST(NetworkSettings, ReadingTheFile) {
  platform::fake::MemFiles files;
  {
    auto read = ReadNetworkSettings(files);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->settings);  // no file: no echomail
    EXPECT_FALSE(read->error);
  }
  // Only its exact name is taken: no folder listing at each door start.
  files.Put("ECHOMAIL.CFG", kGood);
  {
    auto read = ReadNetworkSettings(files);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->settings);
  }
  files.Put("Echomail.cfg", kGood);
  struct Case {
    const char* name;
    std::optional<uint32_t> mode;
    std::string text;
    bool warned;
  };
  // A warning takes both a password and a read bit for group or others. The 0644 case has the bits
  // but no password, and the last has passwords but no known permissions; neither warns.
  const Case cases[] = {
      {"owner only", 0600, kGood, false},
      {"group may read", 0640, kGood, true},
      {"others may read", 0604, kGood, true},
      {"no passwords to show", 0644,
       "area X\naddress 1:2/3\nboard B\nlink 1:2/4\noutbound /o\ninbound /i\n", false},
      {"permissions unknown", std::nullopt, kGood, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.Put("Echomail.cfg", c.text);
    // Clears the mode set by the case before; otherwise the case of unknown permissions could
    // still see 0604 or 0644.
    files.permissions.erase("Echomail.cfg");
    if (c.mode) files.permissions["Echomail.cfg"] = *c.mode;
    auto read = ReadNetworkSettings(files);
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read->settings);
    EXPECT_EQ(read->passwordsReadable, c.warned);
  }
  files.Put("Echomail.cfg", "area X\nbogus 1\n");
  auto bad = ReadNetworkSettings(files);
  // The read itself succeeded, so a malformed file is an ok Result carrying an error, unlike the
  // failed open in the next test.
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(bad->error,
            "Echomail.cfg line 2: \"bogus\" is not a keyword (area, address, board, "
            "link, outbound, inbound, censor)");
  // A file longer than the limit is refused, not read in part.
  files.Put("Echomail.cfg", std::string(200 * 1024, '#'));
  auto longer = ReadNetworkSettings(files);
  ASSERT_TRUE(longer.ok());
  EXPECT_EQ(longer->error, "Echomail.cfg: longer than 65536 bytes");
}

// A file that exists but can't be opened must not pass for a missing one, or the network would be
// off without a word.
TEST(NetworkSettings, AReadFailureIsItsRunTimeError) {
  platform::fake::MemFiles files;
  files.Put("Echomail.cfg", kGood);
  // Wraps the in-memory files and makes the chosen open fail, so the settings beneath are good and
  // only the access goes wrong.
  platform::fake::FaultyFiles faulty(files);
  faulty.FailOpen("Echomail", platform::ErrorNumber::kAccessDenied);
  auto read = ReadNetworkSettings(faulty);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.status().ending().report, "Run-time error 5: file access denied: Echomail.cfg");
}

}  // namespace
}  // namespace echomail
