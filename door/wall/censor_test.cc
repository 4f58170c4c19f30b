/*
 * Checks CensorLine from the stored word list to the finished text, on a fake file system. Most
 * tests pass a list and a posting to one helper, which builds a fresh fake platform on each call,
 * so no case sees another's list. The last two call CensorLine themselves, because they need the
 * failed result and the exit code it maps to.
 */
#include "door/wall/censor.h"

#include <gtest/gtest.h>

#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"

namespace wall {
namespace {

std::string Censor(const std::string& list, const std::string& posting) {
  platform::fake::FakePlatform fake;
  // Spelled in other case than kBadWordsFileName, so these tests also need the file to be found
  // whatever the case of its name.
  fake.files.Put("badwords.TXT", list);
  auto result = CensorLine(fake.files, posting);
  EXPECT_TRUE(result.ok());
  // EXPECT_TRUE does not stop the test, so a failed result must not be dereferenced here.
  return result.ok() ? result->str() : "<ended>";
}

// In the case across a BEEP's edge, X first turns "xy" into "<BEEP>y"; then "P>Y" matches from the
// inserted P, since the y is the posting's own, and leaves "<BEE<BEEP>".
TEST(CensorLine, Table) {
  struct Case {
    const char* name;
    std::string list;
    std::string posting;
    std::string result;
  } cases[] = {
      {"one word, two passes", "DAMN\r\n", "Damn it, damn!\r", "<BEEP> it, <BEEP>!\r"},
      {"lower-case word never matches", "damn\r\n", "damn Damn DAMN\r", "damn Damn DAMN\r"},
      {"words match inside words", "ASS\r\n", "class act\r", "cl<BEEP> act\r"},
      {"only the first 10 bytes count", "VERYLONGWORD\r\n", "a verylongwo!\r", "a <BEEP>!\r"},
      {"an 11th byte is not needed", "VERYLONGWORD\r\n", "verylongwoRD", "<BEEP>RD"},
      {"a trailing space is part of the word", "HELL \r\n", "hello Hell yes", "hello <BEEP>yes"},
      {"trailing space: no match at the end", "HELL \r\n", "hello hell", "hello hell"},
      {"earlier words win", "AB\r\nBC\r\n", "abc", "<BEEP>c"},
      {"empty line in the middle counts, words after it too", "X\r\n\r\nZ\r\n", "xyz",
       "<BEEP>y<BEEP>"},
      {"empty file", "", "anything\r", "anything\r"},
      {"no listed word occurs", "CAT\r\nDOG\r\n", "a bird\r", "a bird\r"},
      {"Ctrl-Z ends the list", "CAT\x1a\r\nDOG\r\n", "cat dog", "<BEEP> dog"},
      {"CR alone ends a line, LF after CR is skipped", "CAT\rDOG\r\nEEL", "cat dog eel",
       "<BEEP> <BEEP> <BEEP>"},
      {"LF alone ends a line", "CAT\nDOG\n", "cat dog", "<BEEP> <BEEP>"},
      {"mixed line ends", "CAT\nDOG\r\nEEL\rFOX", "cat dog eel fox", "<BEEP> <BEEP> <BEEP> <BEEP>"},
      {"LF-ended empty line counts, words after it too", "X\n\nZ\n", "xyz", "<BEEP>y<BEEP>"},
      {"a word longer than the text", "LONGER\r\n", "long", "long"},
      {"case kept outside the matches", "B\r\n", "aBc AbC", "a<BEEP>c A<BEEP>C"},
      {"a match across the edge of an inserted BEEP", "X\r\nP>Y\r\n", "xy", "<BEE<BEEP>"},
      {"punctuation and digits count", "4-2\r\n", "44-22", "4<BEEP>2"},
      {"code page 437's letters in either case", "CAF\x90\r\nNI\xa5O\r\n",
       "caf\x82 CAF\x90 ni\xa4o", "<BEEP> <BEEP> <BEEP>"},
      {"a letter without an upper-case form matches itself", "CR\x8aME\r\n", "cr\x8ame", "<BEEP>"},
      {"a lower-case letter in the list never matches", "CAF\x82\r\n", "caf\x82", "caf\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Censor(c.list, c.posting), c.result);
  }
}

// Words found inside "<BEEP>" itself must not match what the censor
// inserted, or the passes would never end.
TEST(CensorLine, WordsInsideTheBeepTextEndAtOnce) {
  // With "><" and "A", two passes turn "aa" into "<BEEP><BEEP>"; the "><" where they meet is all
  // inserted bytes, so the third pass changes nothing and the loop ends.
  struct Case {
    std::string list;
    std::string posting;
    std::string result;
  } cases[] = {
      {"BEEP\r\n", "beep beep\r", "<BEEP> <BEEP>\r"},
      {"EE\r\n", "see\r", "s<BEEP>\r"},
      {"P\r\n", "pop\r", "<BEEP>o<BEEP>\r"},
      {">\r\n", "a>b>\r", "a<BEEP>b<BEEP>\r"},
      {"<\r\n", "<<", "<BEEP><BEEP>"},
      {"<BEEP>\r\n", "<beep>", "<BEEP>"},
      {"E\r\nB\r\n<\r\nP\r\n>\r\n", "text", "t<BEEP>xt"},
      {"><\r\nA\r\n", "aa", "<BEEP><BEEP>"},
      {"BEEP\r\n", "nothing to find", "nothing to find"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " / " + c.posting);
    EXPECT_EQ(Censor(c.list, c.posting), c.result);
  }
}

TEST(CensorLine, GrowingTextIsCutAt255Bytes) {
  // Each replacement adds 5 bytes: 37 of them give 68 + 185 = 253, and from the 38th on the tail
  // is cut. The 42nd leaves 252 bytes of BEEPs and three letters, so the 43rd has room for "<BE"
  // only.
  std::string posting(68, 'a');
  std::string result = Censor("A\r\n", posting);
  ASSERT_EQ(result.size(), 255u);
  // 42 whole replacements, then the 43rd cut after three bytes.
  std::string expected;
  for (int i = 0; i < 42; ++i) expected += "<BEEP>";
  expected += "<BE";
  EXPECT_EQ(result, expected);
}

TEST(CensorLine, LinesAfterThe50thAreIgnored) {
  for (std::string end : {"\r\n", "\r", "\n"}) {
    // Printed with escapes, so that a failure shows which line end was in use.
    SCOPED_TRACE(testing::PrintToString(end));
    std::string list;
    // Empty lines take up places in the table: 49 of them make FIFTY the 50th line and LATER the
    // 51st.
    for (int i = 0; i < 49; ++i) list += end;
    EXPECT_EQ(Censor(list + "FIFTY" + end + "LATER" + end, "fifty later"), "<BEEP> later");
  }
}

TEST(CensorLine, MissingListIsRunTimeError2) {
  platform::fake::FakePlatform fake;
  auto result = CensorLine(fake.files, "damn\r");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(session::DoorExitCode(result.status().ending()), 2);
  EXPECT_NE(result.status().ending().report.find("BadWords.txt"), std::string::npos);
}

TEST(CensorLine, ReadFailureIsReported) {
  platform::fake::FakePlatform fake;
  platform::fake::FaultyFiles faulty(fake.files);
  // The list exists, so the exit code 5 comes from the refused open and not from a missing file,
  // which gives 2.
  fake.files.Put("BadWords.txt", "DAMN\r\n");
  faulty.FailOpen("BadWords", platform::ErrorNumber::kAccessDenied);
  auto result = CensorLine(faulty, "damn\r");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(session::DoorExitCode(result.status().ending()), 5);
}

}  // namespace
}  // namespace wall
