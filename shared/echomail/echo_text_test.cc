/*
 * Feeds whole message texts to SplitEchoText and compares the parts it returns. One text has every
 * kind of control line, a table gives lines that are malformed in one way each, and the last test
 * looks at where an AREA line counts and at bytes that must pass through unchanged.
 */
#include "shared/echomail/echo_text.h"

#include <gtest/gtest.h>

namespace echomail {
namespace {

TEST(EchoText, SplitsAnEchomailText) {
  const EchoText t = SplitEchoText(
      "AREA:SCRIV_WALL\r"
      "\x01MSGID: 21:3/110.7@fsxnet 0badf00d\r"
      "\x01TZUTC: -0500\r"
      "\x01INTL 21:1/100 21:3/110\r"
      "Kilroy was here\r"
      "---\r"  // not the tear line: the Origin does not follow it
      "second line\r\n"
      "--- Scrivlet\r"
      " * Origin: A board (of mine) (21:3/110.7)\r"
      "SEEN-BY: 1/100 101 3/110\r"
      "SEEN-BY: 3/111\r"
      "\x01PATH: 3/110 1/100\r");
  EXPECT_EQ(t.area, "SCRIV_WALL");
  EXPECT_EQ(t.msgid, "21:3/110.7@fsxnet 0badf00d");
  EXPECT_EQ(t.msgidAddress, (FidoAddress{21, 3, 110, 7}));
  EXPECT_EQ(t.msgidSerial, 0x0badf00du);
  ASSERT_EQ(t.kludges.size(), 4u);
  EXPECT_EQ(t.kludges[1].name, "TZUTC");
  EXPECT_EQ(t.kludges[1].value, "-0500");
  EXPECT_EQ(t.kludges[2].name, "INTL");
  EXPECT_EQ(t.kludges[2].value, "21:1/100 21:3/110");
  EXPECT_EQ(t.kludges[3].name, "PATH");
  // The first "---" is body text, as "second line" follows it. The LF after that line's CR must
  // not show up as a line or at the start of one.
  EXPECT_EQ(t.body, (std::vector<std::string>{"Kilroy was here", "---", "second line"}));
  EXPECT_EQ(t.tearLine, "Scrivlet");
  EXPECT_EQ(t.originLine, " * Origin: A board (of mine) (21:3/110.7)");
  // The text has two pairs of parentheses; the address comes from the last, not from "(of mine)".
  EXPECT_EQ(t.originAddress, (FidoAddress{21, 3, 110, 7}));
  // The bare 101 takes net 1 from 1/100, and the second SEEN-BY line adds to the same list.
  EXPECT_EQ(t.seenBy, (std::vector<NetNode>{{1, 100}, {1, 101}, {3, 110}, {3, 111}}));
  EXPECT_EQ(t.path, (std::vector<NetNode>{{3, 110}, {1, 100}}));
  EXPECT_TRUE(t.problems.empty());
}

TEST(EchoText, ReportsWhatItDoesNotUnderstand) {
  struct Case {
    const char* name;
    const char* text;
    const char* problem;
  };
  // The MSGID rows have no Origin line, which is not a problem by itself, so each row gives
  // exactly one. In the PATH row, 99999 does not fit a 16-bit node.
  const Case cases[] = {
      {"MSGID serial not hex", "\x01MSGID: 1:2/3 0000zzzz\r", "MSGID not of the form"},
      {"MSGID serial short", "\x01MSGID: 1:2/3 abc\r", "MSGID not of the form"},
      {"MSGID without serial", "\x01MSGID: 1:2/3\r", "MSGID without a serial"},
      {"MSGID bad address", "\x01MSGID: 1:2/x 00000001\r", "MSGID not of the form"},
      {"Origin without address", "hi\r * Origin: nowhere\r", "Origin line without"},
      {"Origin with junk address", "hi\r * Origin: x (1:2/3x)\r", "Origin line without"},
      {"SEEN-BY junk", " * Origin: x (1:2/3)\rSEEN-BY: 1/2 \x1b[2J\r", "SEEN-BY line"},
      {"SEEN-BY node before any net", " * Origin: x (1:2/3)\rSEEN-BY: 5\r", "SEEN-BY line"},
      {"PATH junk", " * Origin: x (1:2/3)\r\x01PATH: 1/99999\r", "PATH line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EchoText t = SplitEchoText(c.text);
    ASSERT_EQ(t.problems.size(), 1u);
    // rfind from position 0 can match only at the start, so this compares the beginning of the
    // problem.
    EXPECT_EQ(t.problems[0].rfind(c.problem, 0), 0u) << t.problems[0];
  }
}

TEST(EchoText, AreaOnlyFirstAndControlBytesKept) {
  // A second AREA: line is the body's; control bytes stay in the body.
  const EchoText t = SplitEchoText("AREA:ONE\rAREA:TWO\r\x1b[5m\x07hi\r");
  EXPECT_EQ(t.area, "ONE");
  EXPECT_EQ(t.body, (std::vector<std::string>{"AREA:TWO", "\x1b[5m\x07hi"}));
  EXPECT_FALSE(t.originLine);
  // A tear line is looked for only next to an Origin line, so without one there is none.
  EXPECT_FALSE(t.tearLine);

  // No AREA line: a netmail-like text.
  EXPECT_FALSE(SplitEchoText("hello\rAREA:LATE\r").area);
}

}  // namespace
}  // namespace echomail
