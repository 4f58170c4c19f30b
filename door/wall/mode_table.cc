#include "door/wall/mode_table.h"

#include <array>
#include <string>

#include "door/screens/ansi_screens.h"
#include "door/screens/rip_scenes.h"
#include "door/terminal/line_input.h"

namespace wall {
namespace {

using terminal::CallerScreen;
using terminal::TerminalMode;

// Bold yellow on black, after an attribute reset.
constexpr char kNoticeColour[] = "\x1b[0;1;33;40m";

// The ANSI line, and the sysop's line in a local RIP session, take no more
// keys than the wall keeps of a message: what the caller sees typed is what
// goes on the wall. The built-in entry screen's field has room for them:
// the keys fill row 4 from column 9 to column 68, before the dots end.
constexpr std::size_t kLineKeys = kMessageLimit;

// The plain-text caller's own texts.
constexpr char kPlainPrompt[] = "Your line for the wall (Enter posts it, ESC cancels):";
constexpr char kPlainAnonymousQuestion[] = "Post it anonymously? (y/n): ";

// RIP: the wall scene, or the sysop's picture, then the wall's text style.
void DrawRipOpening(CallerScreen& screen, ScreenChoice) { screens::DrawRipWallScene(screen); }

void DrawRipEntry(CallerScreen& screen, ScreenChoice) { screens::DrawRipInputScene(screen); }

platform::Result<LineString> ReadRipLine(CallerScreen& screen) {
  return terminal::ReadLineRip(screen, screens::kRipInputField, kLineKeys);
}

void AskRipAnonymous(CallerScreen& screen, bool) {
  screens::DrawRipAnonymousScene(screen);
  screen.SendText("\x1b[8;50H");
}

// The ANSI notice clears the screen first; the RIP one resets the graphics
// screen before that.
void ShowAnsiNotice(CallerScreen& screen, const LineString& position, const LineString& notice) {
  screen.SendText("\x1b[2J");
  screen.SendJoinedText(position, kNoticeColour, notice);
}

void ShowRipNotice(CallerScreen& screen, const LineString& position, const LineString& notice) {
  screen.SendLine("!|*");
  ShowAnsiNotice(screen, position, notice);
}

// ANSI: the frame in the chosen colours, the question on row 24.
void DrawAnsiOpening(CallerScreen& screen, ScreenChoice choice) {
  if (choice == ScreenChoice::kBuiltInNorm) {
    screens::DrawAnsiWallFrameNorm(screen);
  } else {
    screens::DrawAnsiWallFrame(screen);
  }
}

platform::Result<LineString> ReadAnsiLine(CallerScreen& screen) {
  return terminal::ReadLineAnsi(screen, kLineKeys);
}

void AskAnsiToWrite(CallerScreen& screen) {
  screen.SendJoinedText("\x1b[24;4H", "\x1b[1;33;40m",
                        "Do ya wanna put something on the wall? (y/n) :");
  screen.SendText("\x1b[24;51H");
}

void DrawAnsiEntry(CallerScreen& screen, ScreenChoice choice) {
  if (choice == ScreenChoice::kBuiltInNorm) {
    screens::DrawAnsiInputScreenNorm(screen);
  } else {
    screens::DrawAnsiInputScreen(screen);
  }
}

// The prompt, on the sysop's entry screen as on the built-in one.
void PutAnsiPrompt(CallerScreen& screen) {
  screen.SendText("\x1b[4;8H");
  screen.SendText("\x1b[0;1;33;40m>");
}

void AskAnsiAnonymous(CallerScreen& screen, bool) {
  screen.SendJoinedText("\x1b[8;4H", kNoticeColour,
                        "  Would you like this to be Anonymous? (y/n): ");
  screen.SendText("\x1b[8;50H");
}

// Plain text: lines of their own, no escape sequence.
void DrawPlainEntry(CallerScreen& screen, ScreenChoice) {
  screen.SendLine("");
  screen.SendLine(kPlainPrompt);
}

// After keys that were no answer, an empty line first.
void AskPlainAnonymous(CallerScreen& screen, bool again) {
  if (again) screen.SendLine("");
  screen.SendText(kPlainAnonymousQuestion);
}

void ShowPlainAnswer(CallerScreen& screen, char answer) {
  screen.SendLine(LineString(std::string(1, answer)));
}

void ShowPlainNotice(CallerScreen& screen, const LineString&, const LineString& notice) {
  screen.SendLine(notice);
}

// RIP and ANSI: in the question's place on row 24.
void ShowAnsiFloodNotice(CallerScreen& screen, const LineString& reason) {
  screen.SendJoinedText("\x1b[24;4H", kNoticeColour, reason);
}

void ShowPlainFloodNotice(CallerScreen& screen, const LineString& reason) {
  screen.SendLine("");
  screen.SendLine(reason);
}

// In the order of TerminalMode.
constexpr std::array<ModeRow, 3> kModeTable = {{
    {
        .mode = TerminalMode::kRip,
        .openingFile = "Scrivlet.RIP",
        .entryFile = "ENTER.RIP",
        .drawOpening = DrawRipOpening,
        .afterOpening = PrepareRipText,
        .drawWall = DrawRipWall,
        // The wall scene's buttons ask.
        .askToWrite = nullptr,
        .drawEntry = DrawRipEntry,
        .afterEntry = nullptr,
        .readLine = ReadRipLine,
        .askAnonymous = AskRipAnonymous,
        .anonymityIgnoresControlKeys = false,
        .showAnonymityAnswer = nullptr,
        .showNotice = ShowRipNotice,
        .showFloodNotice = ShowAnsiFloodNotice,
        .closeScreen = screens::ClearAndReset,
        .noticePlace = terminal::NoticePlace::kBottomRow,
    },
    {
        .mode = TerminalMode::kAnsi,
        .openingFile = "SCRIVLET.ANS",
        .entryFile = "Enter.ans",
        .drawOpening = DrawAnsiOpening,
        .afterOpening = nullptr,
        .drawWall = DrawAnsiWall,
        .askToWrite = AskAnsiToWrite,
        .drawEntry = DrawAnsiEntry,
        .afterEntry = PutAnsiPrompt,
        .readLine = ReadAnsiLine,
        .askAnonymous = AskAnsiAnonymous,
        .anonymityIgnoresControlKeys = false,
        .showAnonymityAnswer = nullptr,
        .showNotice = ShowAnsiNotice,
        .showFloodNotice = ShowAnsiFloodNotice,
        .closeScreen = screens::ClearAndReset,
        .noticePlace = terminal::NoticePlace::kBottomRow,
    },
    {
        .mode = TerminalMode::kPlain,
        // The sysop's file is the only opening screen, and asks.
        .openingFile = "Scrivlet.asc",
        .entryFile = nullptr,
        .drawOpening = nullptr,
        .afterOpening = nullptr,
        .drawWall = DrawPlainWall,
        .askToWrite = nullptr,
        .drawEntry = DrawPlainEntry,
        .afterEntry = nullptr,
        .readLine = terminal::ReadLinePlain,
        .askAnonymous = AskPlainAnonymous,
        .anonymityIgnoresControlKeys = true,
        .showAnonymityAnswer = ShowPlainAnswer,
        .showNotice = ShowPlainNotice,
        .showFloodNotice = ShowPlainFloodNotice,
        .closeScreen = nullptr,
        .noticePlace = terminal::NoticePlace::kOwnLines,
    },
}};

static_assert(kModeTable[static_cast<std::size_t>(TerminalMode::kRip)].mode == TerminalMode::kRip);
static_assert(kModeTable[static_cast<std::size_t>(TerminalMode::kAnsi)].mode ==
              TerminalMode::kAnsi);
static_assert(kModeTable[static_cast<std::size_t>(TerminalMode::kPlain)].mode ==
              TerminalMode::kPlain);

}  // namespace

const ModeRow& ModeRowOf(TerminalMode mode) { return kModeTable[static_cast<std::size_t>(mode)]; }

platform::Status SendScreen(CallerScreen& screen, platform::Files& files, ScreenChoice choice,
                            const char* file, ModeRow::DrawChosen draw, ModeRow::Draw after) {
  if (file && (choice == ScreenChoice::kDisplayFiles || !draw)) {
    SCRIV_TRY(SendDisplayFile(files, screen, file));
  } else {
    draw(screen, choice);
  }
  if (after) after(screen);
  return platform::Status::Ok();
}

}  // namespace wall
