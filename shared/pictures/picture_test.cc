/*
 * Tests of the picture encoder: each test describes a small picture, encodes it and checks the
 * result in one or both of two ways. Where the exact bytes or their number matter, they are
 * compared with sequences worked out by hand. ExpectDrawn covers the look: it encodes the picture
 * again, reads back the screens of a DOS console and, where built in, a VT emulator, and holds
 * every cell to the description through Shows. The last two tests apply this to a table of
 * smallest drawings and to pseudo-random pictures.
 */
#include "shared/pictures/picture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/ansi_picture_check.h"
#include "tests/support/vterm_screen.h"

namespace pictures {
namespace {

using testing_support::CheckAnsiPicture;
using testing_support::DosCheck;

// The members are fg, bg and bold. kYellow and kMagenta differ in the foreground alone, so
// switching costs one number, while going from either to kDimMagenta drops bold and so needs a
// reset.
constexpr Colour kYellow{3, 0, true};
constexpr Colour kMagenta{5, 0, true};
constexpr Colour kDimMagenta{5, 0, false};
constexpr Colour kGreyOnWhite{0, 7, true};
constexpr Colour kBlackOnBlue{0, 4, false};

// What a cell of the picture must show: its glyph on its background and,
// unless it is a space, in its foreground and boldness.
::testing::AssertionResult Shows(const Picture& picture, int row, int col, int glyph, int fg,
                                 int bg, int bold, bool fgSet, bool bgSet) {
  const Picture::Cell& want = picture.At(row, col);
  int wantGlyph = want.glyph == 0 ? ' ' : want.glyph;
  // A cell not described must show a space on black, and that black must have been set explicitly:
  // bgSet is required even here, since a terminal's default background may be another colour.
  int wantBg = want.glyph == 0 ? 0 : want.colour.bg;
  bool space = wantGlyph == ' ';
  bool same = glyph == wantGlyph && bg == wantBg && bgSet;
  // Nothing of a space's foreground shows, so the encoder is free to leave any foreground or
  // boldness on it.
  if (!space) same = same && fg == want.colour.fg && bold == (want.colour.bold ? 1 : 0) && fgSet;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "cell " << row << "," << col << ": glyph " << glyph << " fg " << fg << " bg " << bg
         << " bold " << bold << ", want glyph " << wantGlyph << " bg " << wantBg;
}

// Encodes `picture` and checks the bytes, the DOS console's screen, the VT
// emulator's screen and the end state.
void ExpectDrawn(const Picture& picture, const EncodeOptions& options) {
  std::string bytes = EncodePicture(picture, options);
  bool left = (options.moves & static_cast<uint8_t>(Moves::kCursorLeft)) != 0;
  DosCheck dos = CheckAnsiPicture(bytes, left);
  // The ASSERT checks end this helper, not the test that called it, so a test goes on to its next
  // picture after a failure here.
  ASSERT_EQ(dos.error, "");
  if ((options.moves & static_cast<uint8_t>(Moves::kCursorRight)) == 0) {
    // This searches for the bare byte, so a picture encoded without kCursorRight must not have the
    // letter C among its glyphs.
    EXPECT_EQ(bytes.find('C'), std::string::npos);
  }
  EXPECT_GE(dos.cursorRow, options.endRow);
  for (int row = 1; row <= Picture::kRows; ++row) {
    for (int col = 1; col <= Picture::kCols; ++col) {
      const testing_support::DosCell& c = dos.At(row, col);
      // A negative DOS colour counts as one that was never set, matching the default flags the VT
      // cells carry.
      ASSERT_TRUE(Shows(picture, row, col, c.glyph, c.fg, c.bg, c.bold, c.fg >= 0, c.bg >= 0))
          << "DOS console";
    }
  }
#ifdef SCRIV_HAVE_VTERM
  testing_support::VtermScreen vt;
  vt.Feed(bytes);
  for (int row = 1; row <= Picture::kRows; ++row) {
    for (int col = 1; col <= Picture::kCols; ++col) {
      testing_support::ScreenCell c = vt.Cell(row, col);
      ASSERT_TRUE(
          Shows(picture, row, col, c.glyph, c.fg, c.bg, c.bold ? 1 : 0, !c.fgDefault, !c.bgDefault))
          << "VT terminal";
    }
  }
  // The two consoles differ after a glyph in column 80: one has wrapped, the other waits for the
  // next glyph. Equal positions show that the picture does not end in that state.
  EXPECT_EQ(vt.CursorRow(), dos.cursorRow);
  EXPECT_EQ(vt.CursorCol(), dos.cursorCol);
  // This holds after kPictureEnd only. With endOnBlack the last sequence sets the background
  // again, so such options cannot be passed to this helper.
  EXPECT_TRUE(vt.Pen().fgDefault && vt.Pen().bgDefault && !vt.Pen().bold);
#endif
}

TEST(EncodePicture, EmptyPicturePlacesTheCursorAndEnds) {
  Picture empty;
  EXPECT_EQ(EncodePicture(empty, {.endRow = 25}), "\x1b[?7h\x1b[40m\x1b[2J\x1b[25;1H\x1b[0m");
  ExpectDrawn(empty, {.endRow = 3});
}

TEST(EncodePicture, PlacesTheCursorBeforeTheFirstGlyphAndSetsWhatIsNotKnown) {
  Picture p;
  // The expected setting has no 40, because kPictureStart has already made the background black.
  // Row 1 lies above endRow 2, hence the closing placement on row 2.
  p.Text(1, 1, "A", kYellow);
  // Bold is not known before the picture: it is set even for the first glyph.
  EXPECT_EQ(EncodePicture(p, {.endRow = 2}),
            "\x1b[?7h\x1b[40m\x1b[2J\x1b[1;1H\x1b[1;33mA\x1b[2;1H\x1b[0m");
}

TEST(EncodePicture, WrapsIntoTheNextRowAndEndsBelowAGlyphInColumn80) {
  // The cheapest way from column 80 to the next row is the wrap; the end
  // after a glyph in column 80 needs a glyph or a placement first.
  Picture p;
  // Both colours are bold on black, so across the wrap only 35 has to be sent. The run in row 24
  // stops in column 80, one row short of endRow, which forces a placement at the end.
  p.Fill(3, 79, 80, 0xDB, kYellow).Fill(4, 1, 2, 0xDB, kMagenta).Fill(24, 78, 80, 0xB0, kYellow);
  std::string bytes = EncodePicture(p, {.endRow = 25});
  EXPECT_NE(bytes.find("\xDB\xDB\x1b[35m\xDB\xDB"), std::string::npos) << bytes;
  ExpectDrawn(p, {.endRow = 25});
}

TEST(EncodePicture, JumpsRightAndNeverAcrossColumn80) {
  Picture p;
  p.Text(5, 2, "x", kYellow).Text(5, 40, "y", kYellow).Text(5, 80, "z", kYellow);
  p.Text(6, 75, "w", kYellow);
  std::string bytes = EncodePicture(p, {.endRow = 7});
  // After x in column 2 the cursor is in column 3, and 40 - 3 = 37; after y it is in column 41,
  // and 80 - 41 = 39.
  EXPECT_NE(bytes.find("x\x1b[37Cy\x1b[39Cz"), std::string::npos) << bytes;
  ExpectDrawn(p, {.endRow = 7});
  ExpectDrawn(p, {.moves = 0, .endRow = 7});
}

TEST(EncodePicture, ChoosesTheShortestAttributeSetting) {
  // Bold off needs a reset, and a reset needs the background again.
  Picture p;
  p.Text(2, 1, "ab", kYellow).Text(2, 3, "cd", kDimMagenta).Text(2, 5, "ef", kYellow);
  std::string bytes = EncodePicture(p, {.endRow = 3});
  // Going back to yellow needs no 40, as the reset before "cd" set the background again and
  // nothing has changed it since.
  EXPECT_NE(bytes.find("ab\x1b[0;35;40mcd\x1b[1;33mef"), std::string::npos) << bytes;
  ExpectDrawn(p, {.endRow = 3});
}

TEST(EncodePicture, SpacesAreHeldToTheirBackgroundOnly) {
  Picture p;
  p.Fill(2, 1, 1, ' ', OnBackground(7)).Fill(2, 2, 3, 0xDD, kGreyOnWhite);
  std::string bytes = EncodePicture(p, {.endRow = 3});
  // The space takes the half blocks' attributes, set once.
  EXPECT_NE(bytes.find("\x1b[1;30;47m \xDD\xDD"), std::string::npos) << bytes;
  ExpectDrawn(p, {.endRow = 3});
}

TEST(EncodePicture, LayersDrawOverCellsOfLaterLayers) {
  // Bricks: a solid run in one colour, the other colour's bricks on top.
  Picture p;
  // Twenty pairs of each colour fill the row. Drawn in screen order, each change to yellow costs 7
  // bytes and each change back 10, because bold must go. With magenta laid first as a solid run,
  // the yellow pairs need only a 4-byte jump between them.
  for (int col = 1; col <= 80; col += 4) {
    p.Fill(7, col, col + 1, 0xDB, kDimMagenta).Fill(7, col + 2, col + 3, 0xDB, kYellow);
  }
  std::string plain = EncodePicture(p, {.endRow = 8});
  std::string layered = EncodePicture(p, {.endRow = 8, .layers = {{kDimMagenta}}});
  EXPECT_LT(layered.size(), plain.size());
  ExpectDrawn(p, {.endRow = 8});
  ExpectDrawn(p, {.endRow = 8, .layers = {{kDimMagenta}}});
  ExpectDrawn(p, {.endRow = 8, .layers = {{kYellow}, {kDimMagenta}}});
}

TEST(EncodePicture, NeverWritesTheLastCellOfTheScreen) {
  // A glyph there would scroll a DOS console: the cursor is placed.
  Picture p;
  // The run stops in column 79, which leaves the cursor on row 25 without touching column 80, so
  // endRow is met with no further placement.
  p.Fill(25, 70, 79, 0xB1, kBlackOnBlue).Fill(24, 80, 80, 0xB2, kBlackOnBlue);
  ExpectDrawn(p, {.endRow = 25});
}

TEST(EncodePicture, FindsTheFewestBytesOfSmallPictures) {
  // Each drawing is the cheapest by hand (its bytes between kPictureStart
  // and kPictureEnd); the encoder must find one as short. On blue, a
  // cleared cell cannot be written over cheaply, so the cursor moves are
  // what is left.
  constexpr Colour kOnBlue{3, 4, true};
  // Same background and boldness as kOnBlue, so changing between the two takes the 5 bytes of a
  // lone foreground setting.
  constexpr Colour kOtherOnBlue{5, 4, true};
  constexpr uint8_t kBlock = 0xDB;
  struct Case {
    const char* name;
    Picture picture;
    EncodeOptions options;
    std::string_view drawing;
  };
  // Jumps count from the column after the last glyph: with A in column 1 the cursor is in column
  // 2, so B in column 11 is 9 away and B in column 12 is 10, one digit more. In the layered case
  // the first colour covers all five columns, then the other goes over columns 2 and 4 with a jump
  // of one between them.
  const Case cases[] = {
      {"a jump of nine columns has one digit",
       Picture().Text(1, 1, "A", kOnBlue).Text(1, 11, "B", kOnBlue),
       {.endRow = 1},
       "\x1b[1;1H\x1b[1;33;44mA\x1b[9CB"},
      {"a jump of ten columns has two",
       Picture().Text(1, 1, "A", kOnBlue).Text(1, 12, "B", kOnBlue),
       {.endRow = 1},
       "\x1b[1;1H\x1b[1;33;44mA\x1b[10CB"},
      {"the longest jump there is a use for",
       Picture().Text(1, 1, "A", kOnBlue).Text(1, 79, "B", kOnBlue),
       {.endRow = 1},
       "\x1b[1;1H\x1b[1;33;44mA\x1b[77CB"},
      {"jumps start again after a glyph",
       Picture().Text(1, 1, "A", kOnBlue).Text(1, 3, "B", kOnBlue).Text(1, 14, "C", kOnBlue),
       {.endRow = 1},
       "\x1b[1;1H\x1b[1;33;44mA\x1b[1CB\x1b[10CC"},
      {"without cursor moves the cursor is placed",
       Picture().Text(1, 1, "A", kOnBlue).Text(1, 11, "B", kOnBlue),
       {.moves = 0, .endRow = 1},
       "\x1b[1;1H\x1b[1;33;44mA\x1b[1;11HB"},
      {"cleared cells are written over in black",
       Picture().Text(1, 1, "A", kYellow).Text(1, 4, "B", kYellow),
       {.endRow = 1},
       "\x1b[1;1H\x1b[1;33mA  B"},
      {"a space takes the attributes around it",
       Picture()
           .Text(1, 1, "A", kOnBlue)
           .Fill(1, 2, 2, ' ', OnBackground(4))
           .Text(1, 3, "B", kOnBlue),
       {.endRow = 1},
       "\x1b[1;1H\x1b[1;33;44mA B"},
      {"a glyph in column 80 wraps into the next row",
       Picture().Text(1, 80, "A", kOnBlue).Text(2, 1, "B", kOnBlue),
       {.endRow = 2},
       "\x1b[1;80H\x1b[1;33;44mAB"},
      {"after a glyph in column 80 the cursor is placed",
       Picture().Text(1, 80, "A", kOnBlue).Text(2, 5, "B", kOnBlue),
       {.endRow = 2},
       "\x1b[1;80H\x1b[1;33;44mA\x1b[2;5HB"},
      {"the cursor is placed on the end row",
       Picture().Text(1, 1, "A", kOnBlue),
       {.endRow = 3},
       "\x1b[1;1H\x1b[1;33;44mA\x1b[3;1H"},
      {"a first layer draws over the cells of the next",
       Picture()
           .Fill(1, 1, 1, kBlock, kOnBlue)
           .Fill(1, 2, 2, kBlock, kOtherOnBlue)
           .Fill(1, 3, 3, kBlock, kOnBlue)
           .Fill(1, 4, 4, kBlock, kOtherOnBlue)
           .Fill(1, 5, 5, kBlock, kOnBlue),
       {.endRow = 1, .layers = {{kOnBlue}}},
       "\x1b[1;1H\x1b[1;33;44m\xDB\xDB\xDB\xDB\xDB\x1b[1;2H\x1b[35m\xDB\x1b[1C\xDB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = EncodePicture(c.picture, c.options);
    // Only the length is compared, so another drawing of the same size passes, and ExpectDrawn
    // then shows that it draws the right picture. A shorter one fails too, which means the drawing
    // in the table is no longer the smallest. The sum counts kPictureEnd, so no case may set
    // endOnBlack.
    EXPECT_EQ(bytes.size(), kPictureStart.size() + c.drawing.size() + kPictureEnd.size())
        << testing::PrintToString(bytes) << "\nas short as\n"
        << testing::PrintToString(std::string(c.drawing));
    ExpectDrawn(c.picture, c.options);
  }
}

TEST(EncodePicture, RandomPicturesLookTheSameOnBothConsoles) {
  const Colour palette[] = {kYellow,      kMagenta,        kDimMagenta,     kGreyOnWhite,
                            kBlackOnBlue, OnBackground(5), OnBackground(0), {2, 1, false}};
  const uint8_t glyphs[] = {' ', 0xDB, 0xB0, 'A', '.', 0x19};
  // The fixed seed repeats the same pictures on every run, so a failing round can be reproduced by
  // its number.
  std::mt19937 random(1234);
  // Gives 0 to n - 1. The calls below pass the lengths of `palette` (8) and `glyphs` (6) as plain
  // numbers, which must follow when an entry is added or removed.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 12; ++round) {
    Picture p;
    int runs = 5 + pick(60);
    for (int r = 0; r < runs; ++r) {
      // Runs may overlap. That does no harm, because Shows compares with what the finished picture
      // holds, not with the runs.
      int row = 1 + pick(25), from = 1 + pick(80), to = std::min(80, from + pick(30));
      // When `from` is 80 this leaves the range 80 to 79, so Fill has to accept a range with no
      // cells.
      if (row == 25) to = std::min(to, 79);  // the last cell is never drawn
      p.Fill(row, from, to, glyphs[pick(6)], palette[pick(8)]);
    }
    // pick(2) yields 0 or 1, which as a mask means no cursor moves or kCursorRight alone;
    // kCursorLeft is not tried.
    EncodeOptions options{.moves = static_cast<uint8_t>(pick(2)), .endRow = 1 + pick(25)};
    // About half the rounds use layers. The picks are independent, so a colour may be named twice,
    // in one layer or in both, and may not occur in the picture at all.
    if (pick(2) == 1) options.layers = {{palette[pick(8)], palette[pick(8)]}, {palette[pick(8)]}};
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectDrawn(p, options);
  }
}

}  // namespace
}  // namespace pictures
