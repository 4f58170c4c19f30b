// The four ANSI pictures drawn in a VT emulator and on a DOS-style console
// model, compared cell by cell with the screens as the door's design gives
// them (rows and columns written out here, not taken from the pictures'
// own descriptions).
#include "door/screens/ansi_screens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/fake/fake_platform.h"
#include "tests/support/ansi_picture_check.h"
#include "tests/support/expected_screen.h"
#include "tests/support/remote_caller.h"
#include "tests/support/vterm_screen.h"

namespace screens {
namespace {

using testing_support::ExpectedScreen;
using testing_support::Pen;

// Attribute values.
constexpr int kBlack = 0, kBlue = 4, kMagenta = 5, kYellow = 3, kWhite = 7;

// Rows and columns count from 1 and `to` is inclusive, so from 1 to 1 paints a single cell.
void BrightYellow(ExpectedScreen& s, int row, int from, int to, int glyph) {
  s.Put(row, from, to, glyph, Pen{kYellow, kBlack, true});
}
void BrightMagenta(ExpectedScreen& s, int row, int from, int to, int glyph) {
  s.Put(row, from, to, glyph, Pen{kMagenta, kBlack, true});
}
// Colour 0 with the bright flag set shows as dark grey rather than black, which is why the
// foreground isn't a plain kBlack pen.
void DarkGreyOnLightGrey(ExpectedScreen& s, int row, int from, int to, int glyph) {
  s.Put(row, from, to, glyph, Pen{0, kWhite, true});
}
void DarkBlue(ExpectedScreen& s, int row, int from, int to, int glyph) {
  s.Put(row, from, to, glyph, Pen{kBlue, kBlack, false});
}

// Shades 1-3 and 78-80 (light, medium, dark from the outside in), blocks
// 4-5 and 76-77, each in its painter.
using Painter = std::function<void(ExpectedScreen&, int, int, int, int)>;
// Paints ten cells of one row, five at each edge, and leaves columns 6-75 alone. Shades and blocks
// take separate painters so that callers can swap the two colours from row to row.
void Ends(ExpectedScreen& s, int row, const Painter& shades, const Painter& blocks) {
  shades(s, row, 1, 1, 0xB0);
  shades(s, row, 2, 2, 0xB1);
  shades(s, row, 3, 3, 0xB2);
  blocks(s, row, 4, 5, 0xDB);
  blocks(s, row, 76, 77, 0xDB);
  shades(s, row, 78, 78, 0xB2);
  shades(s, row, 79, 79, 0xB1);
  shades(s, row, 80, 80, 0xB0);
}

// Builds the wanted wall from row 1 to row 23. Columns 8-73 of rows 2-21, the inside of the frame,
// are not put here, so they keep whatever a fresh ExpectedScreen holds.
ExpectedScreen WallFrameScreen(bool second) {
  ExpectedScreen s;
  for (int row = 1; row <= 22; ++row) {
    if (second) {
      Ends(s, row, DarkBlue, DarkBlue);
    } else if (row % 2 == 1) {
      // Odd rows have yellow shades and magenta blocks, even rows the reverse: row 1 starts yellow
      // at column 1, row 2 starts magenta.
      Ends(s, row, BrightYellow, BrightMagenta);
    } else {
      Ends(s, row, BrightMagenta, BrightYellow);
    }
  }
  s.Blank(1, 6, 6, kWhite);
  // The frame's edges are half-block glyphs: 0xDC and 0xDF for top and bottom, 0xDD and 0xDE for
  // left and right.
  DarkGreyOnLightGrey(s, 1, 7, 74, 0xDC);
  s.Blank(1, 75, 75, kWhite);
  for (int row = 2; row <= 21; ++row) {
    s.Blank(row, 6, 6, kWhite);
    DarkGreyOnLightGrey(s, row, 7, 7, 0xDD);
    DarkGreyOnLightGrey(s, row, 74, 74, 0xDE);
    s.Blank(row, 75, 75, kWhite);
  }
  s.Blank(22, 6, 6, kWhite);
  DarkGreyOnLightGrey(s, 22, 7, 74, 0xDF);
  s.Blank(22, 75, 75, kWhite);
  // Row 23 stands outside the alternation. As an odd row it would get yellow shades, but it
  // repeats row 22's magenta ones, and a solid bar over columns 4-77 takes the place of the
  // blocks.
  Painter shades = second ? Painter(DarkBlue) : Painter(BrightMagenta);
  shades(s, 23, 1, 1, 0xB0);
  shades(s, 23, 2, 2, 0xB1);
  shades(s, 23, 3, 3, 0xB2);
  s.Blank(23, 4, 77, second ? kBlue : kMagenta);
  shades(s, 23, 78, 78, 0xB2);
  shades(s, 23, 79, 79, 0xB1);
  shades(s, 23, 80, 80, 0xB0);
  return s;
}

// Builds the wanted input screen, rows 2-6. The bars of rows 2 and 6 are blanked before the title
// is put, since the title's cells lie inside the row 2 bar.
ExpectedScreen InputScreenScreen(bool second) {
  ExpectedScreen s;
  for (int row : {2, 6}) {
    if (second) {
      s.Blank(row, 4, 77, kBlue);
    } else {
      // Narrower than the blue bar because Ends later fills columns 4-5 and 76-77 of these even
      // rows with magenta blocks.
      s.Blank(row, 6, 75, kMagenta);
    }
  }
  // The six characters land in columns 8 to 13, each drawn in the bar's own background colour.
  for (int i = 0; i < 6; ++i) {
    int glyph = static_cast<unsigned char>("What?!"[i]);
    if (second) {
      s.Put(2, 8 + i, 8 + i, glyph, Pen{kMagenta, kBlue, true});
    } else {
      s.Put(2, 8 + i, 8 + i, glyph, Pen{kYellow, kMagenta, true});
    }
  }
  s.Blank(3, 6, 6, kWhite);
  DarkGreyOnLightGrey(s, 3, 7, 74, 0xDC);
  s.Blank(3, 75, 75, kWhite);
  s.Blank(4, 6, 6, kWhite);
  DarkGreyOnLightGrey(s, 4, 7, 7, 0xDD);
  // The input field is 66 dots, columns 8 to 73, between the two half-block edges.
  s.Put(4, 8, 73, '.', Pen{kWhite, kBlack, true});
  DarkGreyOnLightGrey(s, 4, 74, 74, 0xDE);
  s.Blank(4, 75, 75, kWhite);
  // Unlike the top edge in row 3, this one runs through columns 6 and 75 too, so no blank cells
  // flank it.
  DarkGreyOnLightGrey(s, 5, 6, 75, 0xDC);
  for (int row = 2; row <= 6; ++row) {
    if (second) {
      // Dark, medium, light shade from the left; light, medium, dark on the right.
      s.Put(row, 1, 1, 0xB2, Pen{kBlack, kBlue, false});
      // Ends can't serve here: these shades are black on blue, so the densest glyph, 0xB2, must be
      // outermost for the edge to fade from black into blue.
      s.Put(row, 2, 2, 0xB1, Pen{kBlack, kBlue, false});
      s.Put(row, 3, 3, 0xB0, Pen{kBlack, kBlue, false});
      s.Blank(row, 4, 5, kBlue);
      s.Blank(row, 76, 77, kBlue);
      s.Put(row, 78, 78, 0xB0, Pen{kBlack, kBlue, false});
      s.Put(row, 79, 79, 0xB1, Pen{kBlack, kBlue, false});
      s.Put(row, 80, 80, 0xB2, Pen{kBlack, kBlue, false});
    } else if (row % 2 == 0) {
      // The parity is the opposite of the wall's: here even rows get the yellow shades.
      Ends(s, row, BrightYellow, BrightMagenta);
    } else {
      Ends(s, row, BrightMagenta, BrightYellow);
    }
  }
  return s;
}

struct Drawn {
  std::string local, caller;
};

// Each call uses a new session, so the bytes returned come from this one picture alone. The mode
// is set before drawing because it decides whether the caller gets a copy.
Drawn Draw(void (*draw)(terminal::CallerScreen&), bool localMode) {
  testing_support::RemoteCaller session;
  session.UseLocalMode(localMode);
  draw(session.screen());
  std::string caller = session.Received();
  return {session.fake.screen.written, caller};
}

struct Case {
  const char* name;
  void (*draw)(terminal::CallerScreen&);
  ExpectedScreen want;
  int lastRow;  // the picture's last row: the cursor ends below it
  // Leaves the background black for the text written on it (the wall's
  // entries), rather than the terminal's own.
  bool endsOnBlack;
};

// The parameter is an index into Cases(), not the case itself.
class AnsiPictureTest : public testing::TestWithParam<int> {};

// The table is a function-local static, built on first use, so the test-name generator can read it
// whenever it runs, and references to its entries stay valid.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"WallFrame", DrawAnsiWallFrame, WallFrameScreen(false), 23, true},
      {"WallFrameNorm", DrawAnsiWallFrameNorm, WallFrameScreen(true), 23, true},
      {"InputScreen", DrawAnsiInputScreen, InputScreenScreen(false), 6, false},
      {"InputScreenNorm", DrawAnsiInputScreenNorm, InputScreenScreen(true), 6, false},
  };
  return cases;
}

TEST_P(AnsiPictureTest, ShowsThePictureOnBothKindsOfConsole) {
  const Case& c = Cases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  Drawn remote = Draw(c.draw, false);
  // These equalities chain: the caller's bytes and the local-mode bytes both match remote.local,
  // so checking that one string below covers all three.
  EXPECT_EQ(remote.caller, remote.local);
  Drawn local = Draw(c.draw, true);
  EXPECT_EQ(local.local, remote.local);
  EXPECT_EQ(local.caller, "");

  testing_support::DosCheck dos = testing_support::CheckAnsiPicture(remote.local);
  ASSERT_EQ(dos.error, "");
  EXPECT_EQ(dos.endsOnBlack, c.endsOnBlack);
  // Just a lower bound: the wall must leave the cursor on row 24 or further down, the input screen
  // on row 7 or further down.
  EXPECT_GT(dos.cursorRow, c.lastRow);
  // A fatal failure inside the helper returns from the helper only; the wrapper makes it end this
  // test as well.
  ASSERT_NO_FATAL_FAILURE(testing_support::ExpectDosShows(dos, c.want));
#ifdef SCRIV_HAVE_VTERM
  testing_support::VtermScreen vt;
  vt.Feed(remote.local);
  ASSERT_NO_FATAL_FAILURE(testing_support::ExpectVtShows(vt, c.want));
  EXPECT_GT(vt.CursorRow(), c.lastRow);
  // The table gives no exact cursor position, so the two console models are held to each other.
  EXPECT_EQ(vt.CursorRow(), dos.cursorRow);
  EXPECT_EQ(vt.CursorCol(), dos.cursorCol);
  testing_support::ScreenCell pen = vt.Pen();
  EXPECT_TRUE(pen.fgDefault && !pen.bold);
  // Colour index 0 is expected for all four pictures, so bgDefault is what tells an explicit black
  // from the terminal's own background.
  EXPECT_EQ(pen.bgDefault, !c.endsOnBlack);
  EXPECT_EQ(pen.bg, 0);
#endif
}

// Range excludes its end, giving indexes 0 to 3; a case added to the table needs a larger end here
// or it won't run.
INSTANTIATE_TEST_SUITE_P(Pictures, AnsiPictureTest, testing::Range(0, 4),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(Cases()[static_cast<std::size_t>(info.param)].name);
                         });

// Local mode is left unset, so both copies are expected, with the clear ahead of the reset.
TEST(ClearAndReset, ClearsAndResets) {
  testing_support::RemoteCaller session;
  platform::fake::FakePlatform& fake = session.fake;
  ClearAndReset(session.screen());
  ASSERT_TRUE(session.screen().Flush().ok());
  EXPECT_EQ(fake.screen.written, "\x1b[2J\x1b[0m");
  EXPECT_EQ(fake.channels.line.sent, "\x1b[2J\x1b[0m");
}

// The sysop's own terminal is reset first, so that it clears in its own
// colours rather than in the black of the last notice.
TEST(ClearAndReset, ResetsALocalConsoleBeforeItsClear) {
  testing_support::RemoteCaller session;
  session.UseLocalMode(true);
  session.screen().SendText("\x1b[0;1;33;40mFine!");
  ClearAndReset(session.screen());
  EXPECT_EQ(session.fake.screen.written, "\x1b[0;1;33;40mFine!\x1b[0m\x1b[2J");
  EXPECT_EQ(session.Received(), "");
#ifdef SCRIV_HAVE_VTERM
  // Default colours of black on white make an explicitly black background differ from the
  // terminal's own.
  testing_support::VtermScreen vt(testing_support::kBlackOnWhite);
  vt.Feed(session.fake.screen.written);
  // The notice's 40 selects a black background. Were the clear sent before the reset, a terminal
  // that erases in the current background would leave these cells black and bgDefault false.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_TRUE(vt.Cell(row, col).bgDefault) << "row " << row << ", column " << col;
    }
  }
  testing_support::ScreenCell pen = vt.Pen();
  EXPECT_TRUE(pen.fgDefault && pen.bgDefault && !pen.bold);
#endif
}

}  // namespace
}  // namespace screens
