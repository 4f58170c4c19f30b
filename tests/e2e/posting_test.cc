// The posting dialogue of the built door: local runs with the sysop's keys
// on standard input, and a plain-text caller over standard input and output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

#include "tests/support/drop_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_count.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

const char kAnonymous[] =
    "[\xfe"
    "Anonymous\xfe]";
// The closing screen: cleared, the attributes reset. On the local console
// the reset comes first, so that the sysop's terminal clears in its own
// colours; the line end after it is the end of a local run.
const char kClosing[] = "\x1b[2J\x1b[0m";
const char kLocalClosing[] = "\x1b[0m\x1b[2J";
const char kLocalEnd[] = "\r\n";
// The answer "n": the question erased, the farewell, the closing screen.
const std::string kDeclined = "\x1b[24;4H\x1b[K\x1b[24;3HFine! Then Don't";
const std::string kFarewell = kDeclined + kClosing;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

using testing_support::Count;

// The last `size` bytes of `text`, or all of it when it is shorter.
std::string Tail(const std::string& text, std::size_t size) {
  return text.substr(text.size() - std::min(size, text.size()));
}

// The local output as the screen stood when the run ended, without the
// line end that a local run ends with for the sysop's prompt.
std::string BeforeTheEnd(const std::string& out) {
  if (out.size() >= 2 && out.substr(out.size() - 2) == kLocalEnd)
    return out.substr(0, out.size() - 2);
  return out;
}

// A folder with the configuration of a local run.
void WriteLocalConfig(const TempDir& dir) { dir.Write("Scrivlet.cfg", "\r\n14\r\n10\r\n"); }

// A local run in `dir` with `keys` typed; standard input ends after them.
RunResult LocalIn(const TempDir& dir, std::vector<std::string> options, std::string keys) {
  options.push_back("/L");
  RunOptions run;
  run.folder = dir.path();
  run.input = std::move(keys);
  return RunProgram(SCRIVLET_BIN, options, run);
}

class PostingRun : public testing::Test {
 protected:
  void SetUp() override { WriteLocalConfig(dir); }

  RunResult Local(std::vector<std::string> options, std::string keys) {
    return LocalIn(dir, std::move(options), std::move(keys));
  }

  std::vector<std::string> Wall() const { return Lines(dir.Read("Scrivlet.idx")); }
  // The newest entry: its author and its message line as stored.
  std::pair<std::string, std::string> Newest() const {
    auto wall = Wall();
    if (wall.size() != 20) return {"<no wall>", ""};
    return {wall[18], wall[19]};
  }

  TempDir dir;
};

TEST_F(PostingRun, PostingLandsInTheWallAndTheLog) {
  std::string wall;
  for (int line = 1; line <= 18; ++line) wall += "\r\n";
  dir.Write("Scrivlet.idx", wall + "Old\r\nold line\r\n");
  auto run = Local({}, "yHello wall!\r");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(Wall().size(), 20u);
  EXPECT_EQ(Wall()[16], "Old");
  EXPECT_EQ(Wall()[17], "old line");
  EXPECT_EQ(Newest().first, "SYSOP");
  EXPECT_EQ(Newest().second, "Hello wall!\r");
  std::string log = dir.Read("Scrivlet.Log");
  EXPECT_TRUE(std::regex_match(
      log, std::regex("SYSOP on \\d\\d/\\d\\d/\\d{4} at \\d\\d:\\d\\d:\\d\\d entered:\r\n"
                      "Hello wall!\r\r\n")))
      << log;
  EXPECT_EQ(Count(run.out, "Updating Scrivlet!"), 1u);
  EXPECT_EQ(Tail(run.out, 10), std::string(kLocalClosing) + kLocalEnd)
      << "the closing screen comes last";
}

TEST_F(PostingRun, DeclineEndsWithTheFarewell) {
  auto run = Local({}, "xn");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Count(run.out, "Do ya wanna put something on the wall? (y/n) :"), 2u);
  const std::string farewell = kDeclined + kLocalClosing + kLocalEnd;
  EXPECT_EQ(Tail(run.out, farewell.size()), farewell);
  EXPECT_FALSE(dir.Exists("Scrivlet.idx"));
  EXPECT_FALSE(dir.Exists("Scrivlet.Log"));
}

TEST_F(PostingRun, NothingSaidEndings) {
  for (std::string keys : {"yab\x1b", "y\x1b", "ya\r"}) {
    SCOPED_TRACE(keys);
    auto run = Local({}, keys);
    EXPECT_EQ(run.exitCode, 0);
    const std::string notice =
        "\x1b[2J\x1b[12;18H\x1b[0;1;33;40mNothing said! Aborting Update! Shame on you!"
        "\x1b[0m\r\n";
    EXPECT_EQ(Tail(run.out, notice.size()), notice)
        << "no closing screen after the notice, only the attributes reset and the line end";
    EXPECT_FALSE(dir.Exists("Scrivlet.idx"));
    EXPECT_FALSE(dir.Exists("Scrivlet.Log"));
  }
}

TEST_F(PostingRun, AnonymousAfterAnInvalidAnswer) {
  auto run = Local({"/A"}, "yabc\rqY");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Count(run.out, "  Would you like this to be Anonymous? (y/n): \x1b[8;50H"), 2u);
  EXPECT_EQ(Newest().first, kAnonymous);
  EXPECT_EQ(Newest().second, "abc\r");
  EXPECT_EQ(dir.Read("Scrivlet.Log").rfind("SYSOP on ", 0), 0u);
}

TEST_F(PostingRun, CensorWithAWordList) {
  dir.Write("badwords.txt", "DAMN\r\nass\r\n");
  auto run = Local({"/C"}, "yDamn, damn class\r");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Newest().second, "<BEEP>, <BEEP> class\r");
  EXPECT_NE(dir.Read("Scrivlet.Log").find("\r\nDamn, damn class\r\r\n"), std::string::npos);
}

TEST_F(PostingRun, SysopsEntryScreen) {
  dir.Write("scrivlet.ans", "WALL-SCREEN\r\n");
  dir.Write("ENTER.ANS", "ENTRY-SCREEN\r\n");
  auto run = Local({"/G"}, "yok!\r");
  EXPECT_EQ(run.exitCode, 0);
  std::size_t entry = run.out.find("ENTRY-SCREEN");
  ASSERT_NE(entry, std::string::npos);
  EXPECT_EQ(run.out.find("\x1b[4;8H\x1b[0;1;33;40m>ok!\r\r\n", entry),
            entry + std::string("ENTRY-SCREEN\r\n").size());
  EXPECT_EQ(Newest().second, "ok!\r");
}

// A display file the options need is missing: a run-time error 2 once it
// is due, and nothing stored. (A missing word list for /C ends the run at
// its start: setup_fault_test.cc.)
TEST_F(PostingRun, MissingFileIsRunTimeError2) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> options;
    std::string keys;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
    std::vector<std::string> notStored;
  } cases[] = {
      {"no entry screen for /G",
       {{"scrivlet.ans", "WALL-SCREEN\r\n"}},
       {"/G"},
       "yok!\r",
       {"Run-time error 2: "},
       {},
       {"Scrivlet.idx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    WriteLocalConfig(fresh);
    for (const auto& [name, contents] : c.files) fresh.Write(name, contents);
    auto run = LocalIn(fresh, c.options, c.keys);
    EXPECT_EQ(run.exitCode, 2);
    for (const std::string& text : c.shown)
      EXPECT_NE(run.out.find(text), std::string::npos) << text;
    for (const std::string& text : c.notShown)
      EXPECT_EQ(run.out.find(text), std::string::npos) << text;
    for (const std::string& file : c.notStored) EXPECT_FALSE(fresh.Exists(file)) << file;
  }
}

#ifdef SCRIV_HAVE_VTERM
TEST_F(PostingRun, ScreensTheDialogueLeaves) {
  using testing_support::VtermScreen;
  {
    SCOPED_TRACE("the question");
    auto run = Local({}, "");  // input ends while the question waits
    VtermScreen screen;
    screen.Feed(BeforeTheEnd(run.out));
    EXPECT_EQ(screen.Text(24, 4, 46), "Do ya wanna put something on the wall? (y/n) :");
    EXPECT_EQ(screen.Cell(24, 4).fg, 3);
    EXPECT_TRUE(screen.Cell(24, 4).bold);
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorCol(), 51);
  }
  {
    SCOPED_TRACE("the line being typed");
    auto run = Local({}, "yHi");
    VtermScreen screen;
    screen.Feed(BeforeTheEnd(run.out));
    EXPECT_EQ(screen.Text(4, 8, 3), ">Hi");
    EXPECT_EQ(screen.Cell(4, 8).fg, 3);
    EXPECT_TRUE(screen.Cell(4, 8).bold);
    EXPECT_EQ(screen.Cell(4, 8).bg, 0);
    EXPECT_EQ(screen.CursorRow(), 4);
    EXPECT_EQ(screen.CursorCol(), 11);
  }
  {
    SCOPED_TRACE("the farewell, before the screen is cleared");
    auto run = Local({}, "n");
    std::size_t clear = run.out.rfind(kLocalClosing);
    ASSERT_NE(clear, std::string::npos);
    VtermScreen screen;
    screen.Feed(run.out.substr(0, clear));
    EXPECT_EQ(screen.Text(24, 3, 16), "Fine! Then Don't");
    EXPECT_EQ(screen.Text(24, 19, 40), std::string(40, ' ')) << "the question is erased";
  }
  {
    SCOPED_TRACE("the anonymity question");
    auto run = Local({"/A"}, "yabc\r");  // input ends while it waits
    VtermScreen screen;
    screen.Feed(BeforeTheEnd(run.out));
    EXPECT_EQ(screen.Text(8, 4, 46), "  Would you like this to be Anonymous? (y/n): ");
    EXPECT_TRUE(screen.Cell(8, 6).bold);
    EXPECT_EQ(screen.Cell(8, 6).fg, 3);
    EXPECT_EQ(screen.CursorRow(), 8);
    EXPECT_EQ(screen.CursorCol(), 50);
  }
  {
    SCOPED_TRACE("the update notice");
    auto run = Local({}, "yHi!\r");
    std::size_t closing = run.out.rfind(kLocalClosing);
    ASSERT_NE(closing, std::string::npos);
    VtermScreen screen;
    screen.Feed(run.out.substr(0, closing));
    EXPECT_EQ(screen.Text(12, 31, 18), "Updating Scrivlet!");
    EXPECT_EQ(screen.Text(12, 1, 30), std::string(30, ' '));
    EXPECT_TRUE(screen.Cell(12, 31).bold);
    EXPECT_EQ(screen.Cell(12, 31).fg, 3);
  }
  {
    SCOPED_TRACE("the reproach");
    auto run = Local({}, "y\x1b");
    VtermScreen screen;
    screen.Feed(BeforeTheEnd(run.out));
    EXPECT_EQ(screen.Text(12, 18, 44), "Nothing said! Aborting Update! Shame on you!");
    EXPECT_EQ(screen.Text(4, 8, 1), " ") << "the screen was cleared";
    EXPECT_TRUE(screen.Cell(12, 18).bold);
  }
}
#endif

// However a local run ends, what it wrote last ends its line: the sysop's
// shell prompt starts a line of its own, also under a notice that stays on
// the screen, and so does a run-time error's report.
TEST_F(PostingRun, EveryLocalEndingLeavesTheConsoleAtALineStart) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string keys;
    int exitCode;
    std::string last;  // what the output ends with
    bool postedBefore = false;
  } cases[] = {
      {"posted", {}, "yHi!\r", 0, std::string(kLocalClosing) + kLocalEnd},
      {"declined", {}, "n", 0, std::string(kLocalClosing) + kLocalEnd},
      {"ESC", {}, "y\x1b", 0, "Shame on you!\x1b[0m\r\n"},
      {"too short", {}, "ya\r", 0, "Shame on you!\x1b[0m\r\n"},
      {"the keyboard gone at the question", {}, "", 0, "(y/n) :\x1b[24;51H\x1b[0m\r\n"},
      {"Ctrl-C while typing", {}, "yab\x03", 255, ">ab\x1b[0m\r\n"},
      {"turned away", {"/W60"}, "", 0, std::string(kLocalClosing) + kLocalEnd, true},
      {"run-time error",
       {"/G"},
       "y",
       2,
       "(y/n) :\x1b[24;51H\x1b[0m\r\nRun-time error 2: file not found: Enter.ans\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    WriteLocalConfig(fresh);
    fresh.Write("scrivlet.ans", "WALL-SCREEN\r\n");
    if (c.postedBefore) {
      ASSERT_EQ(LocalIn(fresh, {}, "yMine\r").exitCode, 0);
    }
    auto run = LocalIn(fresh, c.options, c.keys);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(Tail(run.out, c.last.size()), c.last);
  }
}

#ifdef SCRIV_HAVE_VTERM
// On a terminal whose own colours are black on white (xterm's), every
// screen of a local run stands on black: the wall's entries in their
// colours (those that reset the attributes as well as those that keep
// them), the questions, the entry screen, the notices. No cell shows the
// terminal's own background, and no text is in its own colour on black.
// The run's end leaves the terminal in its own colours.
TEST_F(PostingRun, ScreensStandOnBlackOnAWhiteTerminal) {
  using testing_support::VtermScreen;
  struct Case {
    const char* name;
    std::string colours;  // the configuration's author and message colours
    std::vector<std::string> options;
    std::string keys;
    const char* cutAt;  // the screen before this, or before the run's end
    bool postedBefore = false;
  } cases[] = {
      {"the wall and its question", "14\r\n10", {}, "", nullptr},
      {"the wall in colours 7 and 15", "7\r\n15", {}, "", nullptr},
      {"the wall in colours that reset, /N", "1\r\n6", {"/N"}, "", nullptr},
      {"the line being typed", "14\r\n10", {}, "yHi", nullptr},
      {"the line being typed, /N", "14\r\n10", {"/N"}, "yHi", nullptr},
      {"the anonymity question", "14\r\n10", {"/A"}, "yabc\r", nullptr},
      {"the update notice", "14\r\n10", {}, "yHi!\r", kLocalClosing},
      {"the reproach", "14\r\n10", {}, "y\x1b", nullptr},
      {"the farewell", "14\r\n10", {}, "n", kLocalClosing},
      {"the flood notice", "14\r\n10", {"/W60"}, "", kLocalClosing, true},
  };
  std::string wall;
  for (int k = 1; k <= 9; ++k) wall += "Author " + std::to_string(k) + "\r\nMessage\r\n";
  wall += "Author 10\r\nMessage\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    fresh.Write("Scrivlet.cfg", "\r\n" + c.colours + "\r\n");
    fresh.Write("Scrivlet.idx", wall);
    if (c.postedBefore) {
      ASSERT_EQ(LocalIn(fresh, {}, "yMine\r").exitCode, 0);
    }
    auto run = LocalIn(fresh, c.options, c.keys);
    std::string shown = BeforeTheEnd(run.out);
    if (c.cutAt) {
      std::size_t cut = run.out.rfind(c.cutAt);
      ASSERT_NE(cut, std::string::npos);
      shown = run.out.substr(0, cut);
    }
    VtermScreen screen(testing_support::kBlackOnWhite);
    screen.Feed(shown);
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        testing_support::ScreenCell cell = screen.Cell(row, col);
        ASSERT_FALSE(cell.bgDefault) << "row " << row << ", column " << col;
        if (cell.glyph != ' ') {
          ASSERT_FALSE(cell.fgDefault) << "row " << row << ", column " << col;
        }
      }
    }

    VtermScreen after(testing_support::kBlackOnWhite);
    after.Feed(run.out);
    testing_support::ScreenCell pen = after.Pen();
    EXPECT_TRUE(pen.fgDefault && pen.bgDefault && !pen.bold) << "the terminal's own colours";
    if (c.cutAt) {
      for (int row = 1; row <= 25; ++row) {
        ASSERT_TRUE(after.Cell(row, 1).bgDefault && after.Cell(row, 80).bgDefault)
            << "cleared in the terminal's own colours, row " << row;
      }
    }
  }
}
#endif

#ifdef SCRIV_HAVE_VTERM
// 80 keys on the built-in entry screen: the echo fills the field's 60
// cells from column 9 and never passes them, no key reaches row 5, and
// Backspaces after the limit take back exactly what is shown. The wall and
// the log hold the 60 keys shown.
TEST_F(PostingRun, TheEchoStaysInTheField) {
  using testing_support::VtermScreen;
  const std::string sixty = std::string(30, 'a') + std::string(30, 'b');
  const std::string eighty = sixty + std::string(20, 'c');
  const std::string prompt = "\x1b[4;8H\x1b[0;1;33;40m>";
  {
    SCOPED_TRACE("80 keys, 10 Backspaces, 2 keys");
    auto run = Local({}, "y" + eighty + std::string(10, '\b') + "dd");
    std::size_t echo = run.out.rfind(prompt);
    ASSERT_NE(echo, std::string::npos);
    echo += prompt.size();
    VtermScreen before;
    before.Feed(run.out.substr(0, echo));
    VtermScreen screen;
    screen.Feed(run.out.substr(0, echo));
    for (char byte : BeforeTheEnd(run.out).substr(echo)) {
      screen.Feed(std::string_view(&byte, 1));
      ASSERT_EQ(screen.CursorRow(), 4);
      ASSERT_GE(screen.CursorCol(), 9);
      ASSERT_LE(screen.CursorCol(), 73) << "past the field's last dot";
    }
    EXPECT_EQ(Count(run.out.substr(echo), "\x07"), 20u);
    EXPECT_EQ(screen.Text(4, 8, 66),
              ">" + sixty.substr(0, 50) + "dd" + std::string(8, ' ') + std::string(5, '.'));
    EXPECT_EQ(screen.CursorCol(), 61);
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(screen.Cell(5, col).glyph, before.Cell(5, col).glyph) << "row 5, column " << col;
    }
  }
  {
    SCOPED_TRACE("80 keys posted");
    auto run = Local({}, "y" + eighty + "\r");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Newest().second, sixty) << "all 60 keys, the line end cut";
    EXPECT_NE(dir.Read("Scrivlet.Log").find(" entered:\r\n" + sixty + "\r\r\n"), std::string::npos);
  }
}
#endif

// A caller on standard input and output ("/P-"), as Linux BBS software
// connects a door; plain text unless the test rewrites DOOR.SYS.
class StdioCaller : public testing::Test {
 protected:
  void SetUp() override { WriteDoorSys("NG"); }

  void WriteDoorSys(const std::string& graphics) {
    std::filesystem::create_directory(dir / "node1");
    dir.Write("Scrivlet.cfg", dir.path() + "/node1\r\n14\r\n10\r\n");
    dir.Write("node1/DOOR.SYS", testing_support::DoorSysWith(
                                    {{1, "COM1:"}, {10, "Jane Caller"}, {20, graphics}}, "", 20));
    dir.Write("Scrivlet.asc", "The wall, in plain text.\r\n");
  }

  // The caller's bytes; the line stays open after them unless `hangUp`
  // (an end of input is a hang-up, which ends the door at its next wait).
  RunResult Call(std::vector<std::string> options, std::string bytes, bool hangUp = false) {
    options.push_back("/P-");
    RunOptions run;
    run.folder = dir.path();
    run.input = std::move(bytes);
    run.keepInputOpen = !hangUp;
    return RunProgram(SCRIVLET_BIN, options, run);
  }

  TempDir dir;
};

TEST_F(StdioCaller, PostsWithPlainTextOnly) {
  auto run = Call({"/A"},
                  "yHi from afar\x7f\x7f"
                  "AR\r\nn");
  EXPECT_EQ(run.exitCode, 0);
  std::size_t prompt = run.out.find("Your line for the wall");
  ASSERT_NE(prompt, std::string::npos) << run.out;
  std::string dialogue = run.out.substr(prompt);
  EXPECT_EQ(dialogue.find('\x1b'), std::string::npos) << "no escape sequence";
  EXPECT_NE(dialogue.find("Hi from afar\b \b\b \bAR\r\n"), std::string::npos);
  EXPECT_NE(dialogue.find("Updating Scrivlet!\r\n"), std::string::npos);
  auto wall = Lines(dir.Read("Scrivlet.idx"));
  ASSERT_EQ(wall.size(), 20u);
  EXPECT_EQ(wall[18], "Jane Caller");
  EXPECT_EQ(wall[19], "Hi from afAR\r");
  EXPECT_EQ(dir.Read("Scrivlet.Log").rfind("Jane Caller on ", 0), 0u);
  EXPECT_EQ(run.err, "");
}

// What a BBS writes for a caller it hands on standard input and output
// (Synchronet's COM port 0, ENiGMA's local comm type, ENiGMA's DOOR32.SYS
// without a descriptor): under /P- the caller there is served and posts.
TEST_F(StdioCaller, ComZeroOrNoHandleUnderP_PostsThroughAPipe) {
  struct Case {
    const char* name;
    std::string file;  // in node1/
    std::string contents;
  } cases[] = {
      {"DOOR.SYS COM0:", "DOOR.SYS",
       testing_support::DoorSysWith({{1, "COM0:"}, {10, "Jane Caller"}, {20, "NG"}}, "", 20)},
      {"DOOR32.SYS comm type 0", "DOOR32.SYS",
       "0\n-1\n38400\nTest BBS\n7\nJane Real\nJane Caller\n100\n30\n0\n1\n"},
      {"DOOR32.SYS telnet, handle -1", "DOOR32.SYS",
       "2\n-1\n38400\nTest BBS\n7\nJane Real\nJane Caller\n100\n30\n0\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "Scrivlet.idx");
    std::filesystem::remove(dir / "node1/DOOR.SYS");
    dir.Write("node1/" + c.file, c.contents);
    auto run = Call({"/F" + dir.path() + "/node1/" + c.file}, "yfrom the pipe\r");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("The wall, in plain text.\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("from the pipe\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Updating Scrivlet!\r\n"), std::string::npos) << run.out;
    auto wall = Lines(dir.Read("Scrivlet.idx"));
    ASSERT_EQ(wall.size(), 20u);
    EXPECT_EQ(wall[18], "Jane Caller");
    EXPECT_EQ(wall[19], "from the pipe\r");
  }
}

TEST_F(StdioCaller, RipCallerPostsThroughTheInputSlots) {
  WriteDoorSys("RIP");
  auto run = Call({"/D"}, "xYo\bk!\r");
  EXPECT_EQ(run.exitCode, 0);
  const std::string typed =
      "!|W00\r\n!|@2K3Wo\r\n!|S0100|B2K3W2R4D\r\n!|@2K3Wk\r\n"
      "!|@2S3W\\!\r\n!|@303W\r\r\n!|*\r\n\x1b[2J\x1b[12;31H\x1b[0;1;33;40mUpdating Scrivlet!"
      "\x1b[2J\x1b[0m";
  EXPECT_EQ(Tail(run.out, typed.size()), typed);
  auto wall = Lines(dir.Read("Scrivlet.idx"));
  ASSERT_EQ(wall.size(), 20u);
  EXPECT_EQ(wall[18], "Jane Caller");
  EXPECT_EQ(wall[19], "k!\r");
}

TEST_F(StdioCaller, DeclineKeepsItsAnsiTexts) {
  auto run = Call({}, "n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Tail(run.out, kFarewell.size()), kFarewell);
  EXPECT_FALSE(dir.Exists("Scrivlet.idx"));
}

TEST_F(StdioCaller, HangUpWhileTypingStoresNothing) {
  auto run = Call({}, "yhalf a li", true);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(dir.Exists("Scrivlet.idx"));
  EXPECT_FALSE(dir.Exists("Scrivlet.Log"));
}

}  // namespace
