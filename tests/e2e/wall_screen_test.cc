// The opening screen and the wall as a local run of the built door draws
// them: the sysop's display file under option G, the run-time error when
// that file is missing, and the ten entries at their rows in a terminal
// emulator's rendering of the local output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/drop_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr int kTimeoutMs = 15000;

// Author k and message k of the sample wall, k from 1.
std::string Author(int k) {
  if (k == 4)
    return "[\xfe"
           "Anonymous\xfe]";
  return "Author " + std::to_string(k);
}
std::string Message(int k) {
  if (k == 7) return "a|b\\c!";
  return "Message number " + std::to_string(k);
}

class WallScreen : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("Scrivlet.cfg", "\r\n14\r\n10\r\n");
    std::string wall;
    for (int k = 1; k <= 10; ++k) wall += Author(k) + "\r\n" + Message(k) + "\r\n";
    dir.Write("Scrivlet.idx", wall);
  }
  RunResult Door(std::vector<std::string> args, RunOptions options = {}) {
    options.folder = dir.path();
    options.timeoutMs = kTimeoutMs;
    return RunProgram(SCRIVLET_BIN, args, options);
  }
  TempDir dir;
};

TEST_F(WallScreen, OptionGSendsTheSysopsAnsiFileAsTheOpeningScreen) {
  // Found whatever the case of its name.
  const std::string screen = "\x1b[2J\x1b[1;1H\x1b[0;35mSYSOP WALL\r\nsecond line";
  dir.Write("scrivlet.ans", screen);
  RunResult run = Door({"/L", "/G"});
  ASSERT_NE(run.exitCode, -1) << "killed after the timeout";
  const std::string opening = screen + "\r\n\x1b[2;9H\x1b[1;33mAuthor 1\r\n";
  EXPECT_EQ(run.out.substr(0, opening.size()), opening);
}

TEST_F(WallScreen, OptionGWithoutTheFileIsRunTimeError2) {
  RunResult run = Door({"/L", "/G"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Run-time error 2: file not found: SCRIVLET.ANS\r\n");
}

// A remote caller on standard input and output ("/P-"), whose DOOR.SYS
// graphics line is `graphics`.
class RemoteWall : public WallScreen {
 protected:
  void SetUp() override {
    WallScreen::SetUp();
    dir.Write("Scrivlet.cfg", dir.path() + "\r\n14\r\n10\r\n");
  }
  RunResult Caller(const std::string& graphics, std::vector<std::string> args,
                   RunOptions options = {}) {
    dir.Write("DOOR.SYS", testing_support::DoorSysWith(
                              {{1, "COM1:"}, {10, "Zero Cool"}, {20, graphics}}, "0", 20));
    args.push_back("/P-");
    return Door(args, options);
  }
};

// The CR LF lines at the start of `out`, at most `count`.
std::vector<std::string> FirstLines(const std::string& out, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end;
       lines.size() < count && (end = out.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

TEST_F(RemoteWall, PlainTextCallerGetsTheSysopFileAndTwentyLines) {
  dir.Write("SCRIVLET.ASC", "THE WALL\r\n\x1a junk");
  RunResult run = Caller("NG", {});
  ASSERT_NE(run.exitCode, -1) << "killed after the timeout";
  std::vector<std::string> expected = {"THE WALL"};
  for (int k = 1; k <= 10; ++k) {
    expected.push_back(Author(k));
    expected.push_back(Message(k));
  }
  EXPECT_EQ(FirstLines(run.out, expected.size()), expected);
}

TEST_F(RemoteWall, PlainTextCallerWithoutTheSysopFileIsRunTimeError2) {
  RunResult run = Caller("NG", {});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Run-time error 2: file not found: Scrivlet.asc\r\n");
}

TEST_F(RemoteWall, RipCallerGetsTheSceneTheFontAndTheEscapedEntries) {
  // The caller stays on the line through the paced wall (a closed input is
  // a hang-up, which ends the run at the first pause), then answers no.
  RunOptions online;
  online.input = "N";
  online.keepInputOpen = true;
  RunResult run = Caller("RIP", {"/D"}, online);
  std::vector<std::string> lines = FirstLines(run.out, 36);
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[0].rfind("!|1K|*|1\x1b"
                           "0000$SBAROFF$",
                           0),
            0u);
  EXPECT_EQ(lines[12], "!|#|#|#");
  EXPECT_EQ(lines[13], "!|Y02000400");
  EXPECT_EQ(lines[14], "!|v0000GY9P") << "the entries are cut at the field's right edge";
  EXPECT_EQ(lines[15], "!|c0E!|@3W27Author 1");
  EXPECT_EQ(lines[16], "!|c0A!|@3W2GMessage number 1");
  EXPECT_EQ(lines[28], "!|c0A!|@3W5Ga\\|b\\\\c\\!");
  EXPECT_EQ(lines[34], "!|c0A!|@3W6YMessage number 10");
  EXPECT_EQ(lines[35], "!|v0000HR9P");
}

#ifdef SCRIV_HAVE_VTERM
// The local output up to the end of the wall's last line (the posting
// dialogue and the closing screen follow it).
std::string UpToTheEndOfTheWall(const std::string& out) {
  std::size_t last = out.find("\x1b[21;9H");
  if (last == std::string::npos) return out;
  std::size_t end = out.find("\r\n", last);
  return end == std::string::npos ? out : out.substr(0, end + 2);
}

// A sysop-edited wall with lines longer than the frame and backspaces
// before an entry's start: the frame and the other entries stay as they
// are in a rendering of the output.
TEST_F(WallScreen, EntriesStayInsideTheFrameInTheRendering) {
  auto frameRows = [](testing_support::VtermScreen& vt) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 23; ++row) rows.push_back(vt.Text(row, 1, 8) + vt.Text(row, 74, 7));
    return rows;
  };
  dir.Write("Scrivlet.idx", "");
  RunResult plain = Door({"/L"});
  testing_support::VtermScreen frame;
  frame.Feed(UpToTheEndOfTheWall(plain.out));

  const std::string longAuthor = std::string(64, 'A') + "Z" + std::string(180, 'W');
  dir.Write("Scrivlet.idx", longAuthor + "\r\n\b\b\b\bhello\r\nNext\r\nab\b\b\b\b\b\bX\r\n");
  RunResult run = Door({"/L"});
  ASSERT_NE(run.exitCode, -1) << "killed after the timeout";
  testing_support::VtermScreen vt;
  vt.Feed(UpToTheEndOfTheWall(run.out));
  EXPECT_EQ(frameRows(vt), frameRows(frame));
  EXPECT_EQ(vt.Text(2, 9, 65), std::string(64, 'A') + "Z");
  EXPECT_EQ(vt.Text(3, 9, 6), "hello ");
  EXPECT_EQ(vt.Text(4, 9, 5), "Next ");
  EXPECT_EQ(vt.Text(5, 9, 3), "Xb ");
  EXPECT_EQ(vt.Text(6, 9, 3), "   ");
  EXPECT_EQ(dir.Read("Scrivlet.idx").substr(0, longAuthor.size()), longAuthor) << "not changed";
}

// The built-in frame, and a sysop screen of dots that the wall is written
// over; either way the entries stand at column 9 of rows 2k and 2k+1.
TEST_F(WallScreen, EntriesStandAtTheirRowsInTheRendering) {
  std::string dots = "\x1b[2J\x1b[1;1H";
  for (int row = 1; row <= 24; ++row) dots += std::string(79, '.') + "\r\n";
  dir.Write("SCRIVLET.ANS", dots);

  for (bool sysopScreen : {false, true}) {
    SCOPED_TRACE(sysopScreen ? "sysop screen" : "built-in frame");
    RunResult run =
        Door(sysopScreen ? std::vector<std::string>{"/L", "/G"} : std::vector<std::string>{"/L"});
    ASSERT_NE(run.exitCode, -1) << "killed after the timeout";
    testing_support::VtermScreen vt;
    vt.Feed(UpToTheEndOfTheWall(run.out));
    for (int k = 1; k <= 10; ++k) {
      SCOPED_TRACE(k);
      std::string author = Author(k);
      std::string message = Message(k);
      EXPECT_EQ(vt.Text(2 * k, 9, static_cast<int>(author.size())), author);
      EXPECT_EQ(vt.Text(2 * k + 1, 9, static_cast<int>(message.size())), message);
      // Colour 14 is bold yellow, colour 10 bold green.
      EXPECT_EQ(vt.Cell(2 * k, 9).fg, 3);
      EXPECT_TRUE(vt.Cell(2 * k, 9).bold);
      EXPECT_EQ(vt.Cell(2 * k + 1, 9).fg, 2);
      EXPECT_TRUE(vt.Cell(2 * k + 1, 9).bold);
      if (sysopScreen) {
        // Only the texts are written: the screen's own cells around them stay.
        EXPECT_EQ(vt.Text(2 * k, 1, 8), "........");
        EXPECT_EQ(vt.Text(2 * k, 9 + static_cast<int>(author.size()), 3), "...");
      }
    }
  }
}

// A caller whose terminal speaks UTF-8 (option U) sees, cell for cell, what
// a code page 437 terminal shows of the same run.
TEST_F(RemoteWall, Utf8CallerSeesTheCodePage437Screen) {
  RunOptions online;
  online.input = "N";
  online.keepInputOpen = true;
  RunResult cp437 = Caller("GR", {"/D"}, online);
  RunResult utf8 = Caller("GR", {"/D", "/U"}, online);
  ASSERT_NE(cp437.exitCode, -1) << "killed after the timeout";
  ASSERT_NE(utf8.exitCode, -1) << "killed after the timeout";
  EXPECT_NE(utf8.out, cp437.out) << "the frame's bytes are sent as UTF-8";
  testing_support::VtermScreen dos;
  dos.Feed(UpToTheEndOfTheWall(cp437.out));
  testing_support::VtermScreen modern;
  modern.FeedUtf8(UpToTheEndOfTheWall(utf8.out));
  int frameCells = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << col);
      testing_support::ScreenCell want = dos.Cell(row, col);
      if (want.glyph >= 0x80) ++frameCells;
      testing_support::ScreenCell got = modern.Cell(row, col);
      ASSERT_EQ(got.glyph, want.glyph);
      ASSERT_EQ(got.fg, want.fg);
      ASSERT_EQ(got.bg, want.bg);
      ASSERT_EQ(got.bold, want.bold);
    }
  }
  EXPECT_EQ(modern.CursorRow(), dos.CursorRow());
  EXPECT_EQ(modern.CursorCol(), dos.CursorCol());
  EXPECT_GT(frameCells, 100) << "the frame's code page 437 glyphs are compared";
}
#endif

}  // namespace
