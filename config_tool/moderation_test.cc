/*
 * Runs the list command, the remove command and the menu screen against a fake platform, and
 * compares the screen, the error stream and the files with what they should hold afterwards. SetUp
 * stores a wall with entries in slots 9 and 10 and a log that says who posted them. The fake lives
 * as long as one test, so steps within a test see each other's files and output unless these are
 * cleared or put back in between.
 */
#include "config_tool/moderation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"

namespace config_tool {
namespace {

using platform::fake::FakePlatform;

// A slot is two lines, author and message, so the 16 bare line ends are slots 1 to 8, and the two
// entries fall in slots 9 and 10.
std::string TwoEntries() {
  std::string wall;
  for (int i = 0; i < 16; ++i) wall += "\r\n";
  return wall +
         "Ann\r\nfirst!\r\n[\xfe"
         "Anonymous\xfe]\r\nsecond\r\n";
}

class ModerationTest : public testing::Test {
 protected:
  void SetUp() override {
    fake.files.Put("Scrivlet.idx", TwoEntries());
    // The second entry was posted by Bob but is shown as Anonymous on the wall, so a listing that
    // mixed up the log's name and the wall's author would fail.
    fake.files.Put("Scrivlet.Log",
                   "Ann on 03/07/2026 at 09:05:02 entered:\r\nfirst!\r\r\n"
                   "Bob\x1b on 03/07/2026 at 09:06:02 entered:\r\nsecond\r\r\n");
  }

  FakePlatform fake;
};

TEST_F(ModerationTest, TheListHasOneStableLinePerSlot) {
  EXPECT_EQ(RunListCommand(fake.platform), 0);
  std::string expected;
  for (int k = 1; k <= 8; ++k) expected += std::to_string(k) + "\tempty\n";
  expected += "9\t03/07/2026 09:05:02\tAnn\tAnn\tfirst!\n";
  // The poster's control byte as a blank; the author's bytes as stored.
  expected +=
      "10\t03/07/2026 09:06:02\tBob \t[\xfe"
      "Anonymous\xfe]\tsecond\n";
  EXPECT_EQ(fake.screen.written, expected);
}

TEST_F(ModerationTest, TheRemoveCommandSaysWhatItDid) {
  struct Case {
    const char* number;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {"x", 106, "",
       "scrivcfg --remove takes the number of an entry, 1 to 10, as scrivcfg --list numbers "
       "them.\n"},
      {"3", 1, "", "Entry 3 is empty: nothing was removed.\n"},
      {"9", 0, "Removed 9\t03/07/2026 09:05:02\tAnn\tAnn\tfirst!\n", ""},
  };
  // The files are not put back between cases: the two refusals come first and must leave entry 9
  // for the last one to remove.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    fake.screen.written.clear();
    fake.errors.written.clear();
    EXPECT_EQ(RunRemoveCommand(fake.platform, c.number), c.exitCode);
    EXPECT_EQ(fake.screen.written, c.out);
    EXPECT_EQ(fake.errors.written, c.err);
  }
  // Three line ends in a row now lead up to the remaining author, where "first!" and one line end
  // stood before.
  EXPECT_NE(fake.files.files["Scrivlet.idx"].find("\r\n\r\n\r\n[\xfe"), std::string::npos);
  EXPECT_EQ(fake.files.files["Scrivlet.idx"].find("first!"), std::string::npos);
}

// The menu's screen: a number, y removes it; n or an empty slot removes
// nothing; Enter goes back.
TEST_F(ModerationTest, TheScreenRemovesOnlyAfterAYes) {
  struct Case {
    const char* keys;
    bool removed;
    const char* said;
  } cases[] = {
      {"10\rn\r", false, "Nothing was removed."},
      {"4\r\r", false, "There is no entry 4: type a number from the list."},
      {"10\ry\r", true, "Entry 10 was removed (recorded in Removals.Log)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Puts the wall and log back after a case that removed something; Removals.Log is not among
    // SetUp's files and is erased separately.
    SetUp();
    fake.files.files.erase("Removals.Log");
    fake.screen.written.clear();
    fake.keyboard.Type(c.keys);
    terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
    terminal::ConsoleLineState line;
    ASSERT_TRUE(ModerateWall(console, line, fake.files).ok());
    EXPECT_NE(fake.screen.written.find(c.said), std::string::npos) << fake.screen.written;
    EXPECT_EQ(fake.files.files["Scrivlet.idx"] != TwoEntries(), c.removed);
    EXPECT_EQ(fake.files.Contents("Removals.Log").has_value(), c.removed);
  }
}

// A removal takes the entry off the board's web page too, by either way in;
// a page that cannot be written is said, and the removal stands.
TEST_F(ModerationTest, ARemovalRewritesTheWebPage) {
  fake.files.folders.insert("/www");
  fake.files.Put("Webwall.cfg", "page /www/wall.html\n");
  ASSERT_EQ(RunRemoveCommand(fake.platform, "9"), 0);
  std::string page = fake.files.Contents("/www/wall.html").value_or("");
  EXPECT_EQ(page.find("first!"), std::string::npos);
  EXPECT_NE(page.find("second"), std::string::npos);
  EXPECT_EQ(fake.errors.written, "");

  // The command took entry 9 and the other is still number 10, so this removal empties the wall
  // and the page must say so.
  fake.keyboard.Type("10\ry\r\r");
  terminal::LocalConsole console(fake.screen, fake.keyboard, fake.clock);
  terminal::ConsoleLineState line;
  ASSERT_TRUE(ModerateWall(console, line, fake.files).ok());
  page = fake.files.Contents("/www/wall.html").value_or("");
  EXPECT_NE(page.find("Nothing is written on the wall yet."), std::string::npos) << page;

  // The wall has two entries again, while Webwall.cfg stays from above, so the removal tries the
  // page and meets the read-only file.
  SetUp();
  fake.files.readOnly.insert("/www/wall.html");
  fake.errors.written.clear();
  EXPECT_EQ(RunRemoveCommand(fake.platform, "9"), 0);
  EXPECT_EQ(fake.errors.written,
            "scrivcfg: Run-time error 5: file access denied: /www/wall.html (the web page is left "
            "as it was)\n");
  EXPECT_EQ(fake.files.files["Scrivlet.idx"].find("first!"), std::string::npos);
}

}  // namespace
}  // namespace config_tool
