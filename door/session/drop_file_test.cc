/*
 * Puts drop files with chosen lines into an in-memory file system, has ReadDropFile read them and
 * compares the fields, or the failing status, that come back. The DOOR.SYS texts are built by
 * DoorSys, FirstLines and WithTimeLeft, and ExpectInfo does the reading and comparing where no
 * time or port text is at stake. The DOOR32.SYS texts come from Door32 or are spelled out line by
 * line. Failures are judged by the exit code DoorExitCode makes of them, by their report, or by
 * both. Table rows get a fresh file system each, so no row sees another's file.
 */
#include "door/session/drop_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "door/session/exit_code.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/drop_files.h"
#include "tests/support/failing_reads.h"

namespace session {
namespace {

// A DOOR.SYS whose lines 1, 10 and 20 are given; the others hold filler
// that resembles the values the door looks for.
std::string DoorSys(const std::string& port, const std::string& name, const std::string& graphics,
                    const std::string& end = "\r\n", int lines = 52) {
  return testing_support::DoorSysWith({{1, port},
                                       {9, "Wrong Name"},
                                       {10, name},
                                       {11, "Wrong Name"},
                                       {19, "RIP"},
                                       {20, graphics},
                                       {21, "RIP"}},
                                      "COM3:", lines, end);
}

// Lines 1 to n of a DOOR.SYS, CR LF ends, filler elsewhere.
std::string FirstLines(int n) {
  return testing_support::DoorSysWith({{1, "COM2:"}, {10, "Ann Ly"}, {20, "RIP"}}, "x", n);
}

// A portNumber of 0 can mean COM0 or, through ExpectInfo's default, no port at all; localMode
// tells the two apart, being true for COM0 only.
struct Expected {
  unsigned portNumber;
  bool localMode;
  std::string userName;
  bool ansiCapable;
  bool ripCapable;
};

// An ASSERT that fails here leaves this helper but not the calling test, so the caller's loop goes
// on with its next row.
void ExpectInfo(const std::string& contents, const Expected& want, unsigned portBefore = 0) {
  platform::fake::MemFiles files;
  files.Put("/bbs/node1/DOOR.SYS", contents);
  auto read = ReadDropFile(files, "/bbs/node1/DOOR.SYS");
  ASSERT_TRUE(read.ok());
  // The reference points into `read`, which has to stay alive until the last comparison.
  const DropFileInfo& info = *read;
  // The session keeps the port it had when line 1 names none.
  EXPECT_EQ(info.portNumber.value_or(portBefore), want.portNumber);
  EXPECT_EQ(info.localMode, want.localMode);
  EXPECT_EQ(info.userName.str(), want.userName);
  EXPECT_EQ(info.ansiCapable, want.ansiCapable);
  EXPECT_EQ(info.ripCapable, want.ripCapable);
}

// COM0 to COM4, with or without the colon (WWIV writes none), in any case,
// trailing blanks allowed; anything else names no port.
TEST(ReadDropFile, PortLine) {
  // Lies outside the 0 to 4 of a named port, so that a line naming no port is not mistaken for
  // COM0.
  constexpr unsigned kNone = 9;
  struct Case {
    std::string line;
    unsigned portNumber;  // kNone: no port named
  } cases[] = {
      {"COM0:", 0},      {"COM1:", 1},      {"COM2:", 2},      {"COM3:", 3},     {"COM4:", 4},
      {"COM1", 1},       {"COM0", 0},       {"com2:", 2},      {"Com1:", 1},     {"com0", 0},
      {"COM2: ", 2},     {"COM3\t", 3},     {"COM4:  ", 4},    {"COM5:", kNone}, {"COM9:", kNone},
      {" COM2:", kNone}, {"COM2:x", kNone}, {"COM2::", kNone}, {"", kNone},      {"COM", kNone},
      {"COM:", kNone},   {"COM12:", kNone}, {"LPT1:", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line 1 \"" + c.line + "\"");
    platform::fake::MemFiles files;
    files.Put("/bbs/DOOR.SYS", DoorSys(c.line, "Ann Ly", "GR"));
    auto read = ReadDropFile(files, "/bbs/DOOR.SYS");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->portNumber.value_or(kNone), c.portNumber);
    EXPECT_EQ(read->localMode, c.portNumber == 0);
    EXPECT_EQ(read->portLine.str(), c.line) << "kept for the sysop's message";
  }
}

// The line has to match whole and in upper case. "RIP" sets both flags, since a RIP terminal
// counts as ANSI too, and "GR" sets ANSI alone; one trailing blank, as in "GR ", is enough to give
// neither.
TEST(ReadDropFile, GraphicsLine) {
  struct Case {
    std::string line;
    bool ansi;
    bool rip;
  } cases[] = {
      {"RIP", true, true},        {"GR", true, false},    {"NG", false, false},
      {"7E", false, false},       {"gr", false, false},   {"rip", false, false},
      {"GR ", false, false},      {" RIP", false, false}, {"", false, false},
      {"RIPSCRIP", false, false}, {"G", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line 20 \"" + c.line + "\"");
    ExpectInfo(DoorSys("COM1:", "Ann", c.line), {1, false, "Ann", c.ansi, c.rip});
  }
}

TEST(ReadDropFile, NameIsTheWholeLineUnchanged) {
  // Blanks, a tab, a control byte and a byte above 127 all have to survive. The escape \x94 ends
  // before the "r", which is no hexadecimal digit, so "J\x94rg" is four characters.
  for (std::string name : {"  Ann Ly  ", "ann ly", "", "\tTab\x01", "J\x94rg", "a;b,c|d"}) {
    SCOPED_TRACE(name);
    ExpectInfo(DoorSys("COM1:", name, "GR"), {1, false, name, true, false});
  }
  ExpectInfo(DoorSys("COM1:", std::string(300, 'n'), "GR"),
             {1, false, std::string(255, 'n'), true, false});
}

// The rows stand on both sides of each line that matters: 9 and 10 lines for the name, 19 and 20
// for the graphics word. With 0 lines the port 0 is ExpectInfo's fallback, hence no local mode.
TEST(ReadDropFile, MissingLinesReadAsEmpty) {
  struct Case {
    int lines;
    Expected want;
  } cases[] = {
      {0, {0, false, "", false, false}},        {1, {2, false, "", false, false}},
      {9, {2, false, "", false, false}},        {10, {2, false, "Ann Ly", false, false}},
      {19, {2, false, "Ann Ly", false, false}}, {20, {2, false, "Ann Ly", true, true}},
      {26, {2, false, "Ann Ly", true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines");
    ExpectInfo(FirstLines(c.lines), c.want);
  }
  // The last line without its line end still counts.
  std::string tenth = FirstLines(10);
  // Takes off the two characters of the final CR LF, so the file ends right after the name.
  ExpectInfo(tenth.substr(0, tenth.size() - 2), {2, false, "Ann Ly", false, false});
}

TEST(ReadDropFile, LineEnds) {
  struct Case {
    const char* name;
    std::string end;
  } cases[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectInfo(DoorSys("COM4:", "Ann Ly", "RIP", c.end), {4, false, "Ann Ly", true, true});
  }
  // An LF after a CR belongs to that line end, not a line of its own.
  ExpectInfo(DoorSys("COM4:", "Ann Ly", "RIP", "\r\n") + "\n\n", {4, false, "Ann Ly", true, true});
}

TEST(ReadDropFile, CtrlZEndsTheFile) {
  std::string text = FirstLines(26);
  std::string cut = text.substr(0, text.find("Ann Ly")) + "\x1a" + text.substr(text.find("Ann Ly"));
  ExpectInfo(cut, {2, false, "", false, false});
}

TEST(ReadDropFile, OpenAndReadFailuresAreRunTimeErrors) {
  platform::fake::MemFiles files;
  // Has to run before the file is put into `files` below, as it relies on the file not being
  // there.
  platform::Status missing = ReadDropFile(files, "/bbs/DOOR.SYS").status();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(session::DoorExitCode(missing.ending()),
            platform::ToInt(platform::ErrorNumber::kFileNotFound));
  EXPECT_NE(missing.ending().report.find("DOOR.SYS"), std::string::npos);

  platform::fake::FaultyFiles faulty(files);
  files.Put("/bbs/DOOR.SYS", FirstLines(20));
  faulty.FailOpen("DOOR.SYS", platform::ErrorNumber::kAccessDenied);
  platform::Status denied = ReadDropFile(faulty, "/bbs/DOOR.SYS").status();
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(session::DoorExitCode(denied.ending()),
            platform::ToInt(platform::ErrorNumber::kAccessDenied));

  // A read that fails after line 1 is an error, not a short file.
  testing_support::FailingReads failing(files, 7);
  platform::Status unreadable = ReadDropFile(failing, "/bbs/DOOR.SYS").status();
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(session::DoorExitCode(unreadable.ending()),
            platform::ToInt(platform::ErrorNumber::kReadFault));
}

// The stored name and the requested one differ in case only, as a BBS that writes DOS names may
// leave them on a host that tells the two apart.
TEST(ReadDropFile, FileNameIsMatchedWithoutCase) {
  platform::fake::MemFiles files;
  files.Put("/bbs/door.sys", FirstLines(20));
  auto info = ReadDropFile(files, "/bbs/DOOR.SYS");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->userName.str(), "Ann Ly");
}

}  // namespace
}  // namespace session

namespace session {
namespace {

// A DOOR.SYS with the given seconds (line 18) and minutes (line 19) left.
std::string WithTimeLeft(const std::string& seconds, const std::string& minutes) {
  // The filler is itself a valid number, so a reader that took the time from a neighbouring line
  // would report a limit in the rows that expect none.
  return testing_support::DoorSysWith(
      {{1, "COM1:"}, {10, "Ann Ly"}, {18, seconds}, {19, minutes}, {20, "GR"}}, "1");
}

// Usable seconds win over empty or unreadable minutes, as in "95" with "x", and minutes stand in
// for empty seconds: 30 gives 1800. Minutes of exactly 0 cancel the seconds, so "7200" with "0" is
// no limit, and so are negative or ten-digit minutes.
TEST(ReadDropFile, TimeLeftFromDoorSys) {
  constexpr long kNoLimit = -1;
  struct Case {
    std::string seconds;
    std::string minutes;
    long secondsLeft;
  } cases[] = {
      {"1800", "30", 1800},    {"", "30", 1800},
      {"95", "", 95},          {"95", "x", 95},
      {" 600 ", "", 600},      {"0", "0", kNoLimit},
      {"", "", kNoLimit},      {"abc", "-5", kNoLimit},
      {"7200", "0", kNoLimit}, {"", "1234567890", kNoLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seconds \"" + c.seconds + "\", minutes \"" + c.minutes + "\"");
    platform::fake::MemFiles files;
    files.Put("/bbs/DOOR.SYS", WithTimeLeft(c.seconds, c.minutes));
    auto read = ReadDropFile(files, "/bbs/DOOR.SYS");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->secondsLeft.value_or(kNoLimit), c.secondsLeft);
  }
}

// DOOR32.SYS's eleven lines, each given or the usual value.
std::string Door32(std::vector<std::string> lines, const std::string& end = "\n") {
  // A telnet caller on descriptor 5 with 45 minutes left, which is 2700 seconds, and ANSI
  // emulation. Index i holds line i + 1.
  const std::vector<std::string> usual = {"2",   "5",   "38400", "Test BBS v1", "42", "Ann Real",
                                          "Ann", "100", "45",    "1",           "3"};
  std::string text;
  for (std::size_t i = 0; i < usual.size(); ++i) {
    text += (i < lines.size() && lines[i] != "*") ? lines[i] : usual[i];
    text += end;
  }
  return text;
}

TEST(ReadDropFile, Door32Sys) {
  struct Case {
    const char* name;
    std::string contents;
    bool local;
    int descriptor;  // -1: none
    bool telnet;
    std::string userName;
    bool ansi;
    bool rip;
    long secondsLeft;  // -1: no limit
  } cases[] = {
      {"telnet socket", Door32({}), false, 5, true, "Ann", true, false, 2700},
      {"serial line", Door32({"1", "7"}), false, 7, false, "Ann", true, false, 2700},
      {"local: the handle is not read", Door32({"0", "none"}), true, -1, false, "Ann", true, false,
       2700},
      {"no handle: the real name", Door32({"*", "*", "*", "*", "*", "*", ""}), false, 5, true,
       "Ann Real", true, false, 2700},
      {"a blank handle: the real name", Door32({"*", "*", "*", "*", "*", "*", "  "}), false, 5,
       true, "Ann Real", true, false, 2700},
      {"ASCII", Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", "0"}), false, 5, true, "Ann",
       false, false, 2700},
      {"Avatar is ANSI", Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", "2"}), false, 5, true,
       "Ann", true, false, 2700},
      {"RIP", Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", "3"}), false, 5, true, "Ann",
       true, true, 2700},
      {"Max graphics", Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", "4"}), false, 5, true,
       "Ann", true, true, 2700},
      {"no minutes, no emulation", Door32({"*", "*", "*", "*", "*", "*", "*", "*", "", ""}), false,
       5, true, "Ann", false, false, -1},
      // Empty or missing minutes and emulation lines read as 0, as packages
      // that know neither write them.
      {"no minutes only", Door32({"*", "*", "*", "*", "*", "*", "*", "*", ""}), false, 5, true,
       "Ann", true, false, -1},
      {"no emulation only", Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", ""}), false, 5,
       true, "Ann", false, false, 2700},
      {"blanks for minutes and emulation",
       Door32({"*", "*", "*", "*", "*", "*", "*", "*", " ", "\t"}), false, 5, true, "Ann", false,
       false, -1},
      {"no time left: 0 minutes", Door32({"*", "*", "*", "*", "*", "*", "*", "*", "0"}), false, 5,
       true, "Ann", true, false, -1},
      {"ten lines: line 11 missing", "2\n5\n38400\nTest BBS v1\n42\nAnn Real\nAnn\n100\n45\n3\n",
       false, 5, true, "Ann", true, true, 2700},
      {"nine lines: emulation missing", "2\n5\n38400\nTest BBS v1\n42\nAnn Real\nAnn\n100\n45",
       false, 5, true, "Ann", false, false, 2700},
      {"two lines", "2\n5\n", false, 5, true, "", false, false, -1},
      {"two lines, the last without its end", "1\r\n7", false, 7, false, "", false, false, -1},
      {"comm type 0 alone", "0", true, -1, false, "", false, false, -1},
      {"CR LF ends", Door32({}, "\r\n"), false, 5, true, "Ann", true, false, 2700},
      {"blanks around numbers", Door32({" 2 ", "5\t"}), false, 5, true, "Ann", true, false, 2700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::MemFiles files;
    files.Put("/bbs/node3/door32.sys", c.contents);
    auto read = ReadDropFile(files, "/bbs/node3/DOOR32.SYS");
    ASSERT_TRUE(read.ok()) << read.status().ending().report;
    EXPECT_EQ(read->localMode, c.local);
    // Compared as optionals, so a missing port fails the row instead of passing as some default.
    EXPECT_EQ(read->portNumber, std::optional<unsigned>(c.local ? 0u : 1u));
    EXPECT_EQ(read->descriptor.value_or(-1), c.descriptor);
    EXPECT_EQ(read->telnet, c.telnet);
    EXPECT_EQ(read->userName.str(), c.userName);
    EXPECT_EQ(read->ansiCapable, c.ansi);
    EXPECT_EQ(read->ripCapable, c.rip);
    EXPECT_EQ(read->secondsLeft.value_or(-1), c.secondsLeft);
  }
}

TEST(ReadDropFile, MalformedDoor32SysIsRunTimeError106NamingTheLine) {
  struct Case {
    std::string contents;
    std::string line;  // what the report names
  } cases[] = {
      {"", "line 1"},
      {"\n5\n", "line 1"},
      {" \n5\n", "line 1"},
      {"telnet\n5\n", "line 1"},
      {"3\n5\n", "line 1"},
      {"-1\n5\n", "line 1"},
      {"2\n", "line 2"},
      {"2\n\n3\n", "line 2"},
      {"1\n \n", "line 2"},
      {"2\nsocket\n", "line 2"},
      {"1\n12345678901\n", "line 2"},
      {Door32({"*", "*", "*", "*", "*", "*", "*", "*", "lots"}), "line 9"},
      {Door32({"*", "*", "*", "*", "*", "*", "*", "*", "-5"}), "line 9"},
      {Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", "5"}), "line 10"},
      {Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", "ANSI"}), "line 10"},
      {std::string("2\n\x1a") + "5\n", "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    platform::fake::MemFiles files;
    files.Put("/bbs/DOOR32.SYS", c.contents);
    platform::Status status = ReadDropFile(files, "/bbs/DOOR32.SYS").status();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(session::DoorExitCode(status.ending()), 106);
    // With a start position of 0, rfind looks at the beginning only, so this tests for a prefix.
    EXPECT_EQ(status.ending().report.rfind("Run-time error 106: ", 0), 0u);
    EXPECT_NE(status.ending().report.find("/bbs/DOOR32.SYS (" + c.line + ","), std::string::npos)
        << status.ending().report;
  }
}

// A handle of -1 (a BBS that hands the caller on standard input and output
// writes it) is taken when /P names the caller's line: no descriptor, and
// no telnet the BBS spoke. Without /P it is the malformed line it was, and
// with /P any other handle that is no descriptor is still one.
TEST(ReadDropFile, Door32SysHandleMinusOneWhenTheLineIsNamed) {
  struct Case {
    const char* name;
    std::string handle;
    bool lineNamed;
    bool ok;
    int descriptor;
  } cases[] = {
      {"-1 under /P", "-1", true, true, -1},
      {"-1 with blanks under /P", " -1 ", true, true, -1},
      {"-1 without /P", "-1", false, false, -1},
      {"-2 under /P", "-2", true, false, -1},
      {"empty under /P", "", true, false, -1},
      {"a descriptor under /P", "7", true, true, 7},
  };
  // Both types treat the handle alike; they differ only in the telnet flag checked at the end.
  for (std::string type : {"1", "2"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(type + ", " + c.name);
      platform::fake::MemFiles files;
      files.Put("/bbs/DOOR32.SYS", Door32({type, c.handle}));
      auto read = ReadDropFile(files, "/bbs/DOOR32.SYS", c.lineNamed);
      ASSERT_EQ(read.ok(), c.ok);
      if (!c.ok) {
        EXPECT_NE(read.status().ending().report.find("(line 2, comm handle: \"" + c.handle),
                  std::string::npos)
            << read.status().ending().report;
        // A failed result holds no fields to compare.
        continue;
      }
      EXPECT_FALSE(read->localMode);
      EXPECT_EQ(read->portNumber, std::optional<unsigned>(1u));
      EXPECT_EQ(read->descriptor.value_or(-1), c.descriptor);
      // Comm type 2 is not enough: under a handle of -1 the flag stays false.
      EXPECT_EQ(read->telnet, type == "2" && c.descriptor >= 0);
      EXPECT_EQ(read->userName.str(), "Ann");
    }
  }
}

// The report goes to the sysop's terminal: the line's control bytes are
// blanks there, as on the wall.
TEST(ReadDropFile, Door32SysReportShowsControlBytesAsBlanks) {
  struct Case {
    std::string contents;
    std::string tail;  // how the report ends
  } cases[] = {
      {"2\n\x1b]0;owned\x07\n", "(line 2, comm handle: \" ]0;owned \")"},
      {std::string("\x1b[2J\0\x7f\n5\n", 9), "(line 1, comm type 0, 1 or 2: \" [2J  \")"},
      {Door32({"*", "*", "*", "*", "*", "*", "*", "*", "*", "1\x1b[c"}),
       "(line 10, emulation 0 to 4: \"1 [c\")"},
  };
  // Each control byte becomes one blank. The second row gives its length of 9 because it holds a
  // NUL, at which a plain C string would end; its NUL and DEL are the two blanks before the
  // closing quote.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    platform::fake::MemFiles files;
    files.Put("/bbs/DOOR32.SYS", c.contents);
    std::string report = ReadDropFile(files, "/bbs/DOOR32.SYS").status().ending().report;
    // Without this check a report shorter than the tail would make the unsigned subtraction below
    // wrap around, and substr would throw.
    ASSERT_GE(report.size(), c.tail.size());
    EXPECT_EQ(report.substr(report.size() - c.tail.size()), c.tail);
  }
}

// Only the last part of the path counts, and it must match whole: a folder called door32.sys does
// not, nor does a longer name that ends the same way.
TEST(IsDoor32Name, ByTheFileNameInAnyCase) {
  EXPECT_TRUE(IsDoor32Name("/bbs/node1/door32.sys"));
  EXPECT_TRUE(IsDoor32Name("DOOR32.SYS"));
  EXPECT_TRUE(IsDoor32Name("temp/3/Door32.Sys"));
  EXPECT_FALSE(IsDoor32Name("/bbs/door32.sys/DOOR.SYS"));
  EXPECT_FALSE(IsDoor32Name("/bbs/mydoor32.sys"));
  EXPECT_FALSE(IsDoor32Name("/bbs/DOOR.SYS"));
}

}  // namespace
}  // namespace session
