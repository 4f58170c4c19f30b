#include "door/session/drop_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_platform.h"
#include "tests/support/failing_reads.h"

namespace session {
namespace {

// A DOOR.SYS whose lines 1, 10 and 20 are given; the others hold filler
// that resembles the values the door looks for.
std::string DoorSys(const std::string& port, const std::string& name, const std::string& graphics,
                    const std::string& end = "\r\n", int lines = 52) {
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    if (line == 1) {
      text += port;
    } else if (line == 10) {
      text += name;
    } else if (line == 20) {
      text += graphics;
    } else if (line == 9 || line == 11) {
      text += "Wrong Name";
    } else if (line == 19 || line == 21) {
      text += "RIP";
    } else {
      text += "COM3:";
    }
    text += end;
  }
  return text;
}

// Lines 1 to n of a DOOR.SYS, CR LF ends, filler elsewhere.
std::string FirstLines(int n) {
  std::string text;
  for (int line = 1; line <= n; ++line) {
    text += line == 1 ? "COM2:" : line == 10 ? "Ann Ly" : line == 20 ? "RIP" : "x";
    text += "\r\n";
  }
  return text;
}

struct Expected {
  unsigned portNumber;
  bool localMode;
  std::string userName;
  bool ansiCapable;
  bool ripCapable;
};

void ExpectInfo(const std::string& contents, const Expected& want, unsigned portBefore = 0) {
  platform::fake::MemFiles files;
  files.Put("/bbs/node1/DOOR.SYS", contents);
  auto read = ReadDropFile(files, "/bbs/node1/DOOR.SYS");
  ASSERT_TRUE(read.ok());
  const DropFileInfo& info = *read;
  // The session keeps the port it had when line 1 names none.
  EXPECT_EQ(info.portNumber.value_or(portBefore), want.portNumber);
  EXPECT_EQ(info.localMode, want.localMode);
  EXPECT_EQ(info.userName.str(), want.userName);
  EXPECT_EQ(info.ansiCapable, want.ansiCapable);
  EXPECT_EQ(info.ripCapable, want.ripCapable);
}

TEST(ReadDropFile, PortLine) {
  struct Case {
    std::string line;
    unsigned portNumber;
    bool localMode;
  } cases[] = {
      {"COM0:", 0, true},   {"COM1:", 1, false}, {"COM2:", 2, false},  {"COM3:", 3, false},
      {"COM4:", 4, false},  {"com2:", 0, false}, {"COM5:", 0, false},  {"COM2: ", 0, false},
      {" COM2:", 0, false}, {"COM2", 0, false},  {"COM2:x", 0, false}, {"", 0, false},
      {"COM9:", 0, false},  {"Com1:", 0, false}, {"COM0", 0, false},   {"COM", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line 1 \"" + c.line + "\"");
    ExpectInfo(DoorSys(c.line, "Ann Ly", "GR"), {c.portNumber, c.localMode, "Ann Ly", true, false});
  }
}

TEST(ReadDropFile, PortNumberIsKeptWhenLineOneNamesNoPort) {
  ExpectInfo(DoorSys("COM5:", "Ann", "GR"), {3, false, "Ann", true, false}, 3);
  ExpectInfo(DoorSys("COM0:", "Ann", "GR"), {0, true, "Ann", true, false}, 3);
  ExpectInfo("", {2, false, "", false, false}, 2);
}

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
  for (std::string name : {"  Ann Ly  ", "ann ly", "", "\tTab\x01", "J\x94rg", "a;b,c|d"}) {
    SCOPED_TRACE(name);
    ExpectInfo(DoorSys("COM1:", name, "GR"), {1, false, name, true, false});
  }
  ExpectInfo(DoorSys("COM1:", std::string(300, 'n'), "GR"),
             {1, false, std::string(255, 'n'), true, false});
}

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
  platform::Status missing = ReadDropFile(files, "/bbs/DOOR.SYS").status();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.ending().exitCode, platform::ExitCodeOf(platform::ErrorNumber::kFileNotFound));
  EXPECT_NE(missing.ending().report.find("DOOR.SYS"), std::string::npos);

  platform::fake::FaultyFiles faulty(files);
  files.Put("/bbs/DOOR.SYS", FirstLines(20));
  faulty.FailOpen("DOOR.SYS", platform::ErrorNumber::kAccessDenied);
  platform::Status denied = ReadDropFile(faulty, "/bbs/DOOR.SYS").status();
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.ending().exitCode, platform::ExitCodeOf(platform::ErrorNumber::kAccessDenied));

  // A read that fails after line 1 is an error, not a short file.
  testing_support::FailingReads failing(files, 7);
  platform::Status unreadable = ReadDropFile(failing, "/bbs/DOOR.SYS").status();
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.ending().exitCode, platform::ExitCodeOf(platform::ErrorNumber::kReadFault));
}

TEST(ReadDropFile, FileNameIsMatchedWithoutCase) {
  platform::fake::MemFiles files;
  files.Put("/bbs/door.sys", FirstLines(20));
  auto info = ReadDropFile(files, "/bbs/DOOR.SYS");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->userName.str(), "Ann Ly");
}

}  // namespace
}  // namespace session
