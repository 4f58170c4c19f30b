#include "door/wall/posting_dialogue.h"

#include <string>

#include "door/screens/ansi_screens.h"
#include "door/screens/rip_scenes.h"
#include "door/wall/censor.h"
#include "door/wall/wall_render.h"
#include "platform/ascii.h"
#include "platform/control_bytes.h"

namespace wall {
namespace {

using platform::Result;
using platform::Status;
using terminal::CallerScreen;
using terminal::TerminalMode;

constexpr int kNoticeMs = 1000;
using platform::kBackspace;
using platform::kCr;

// Bold yellow on black, after an attribute reset.
constexpr char kNoticeColour[] = "\x1b[0;1;33;40m";

constexpr char kUpdatingNotice[] = "Updating Scrivlet!";
constexpr char kNothingSaidNotice[] = "Nothing said! Aborting Update! Shame on you!";

// The plain-text caller's own texts.
constexpr char kPlainPrompt[] = "Your line for the wall (Enter posts it, ESC cancels):";
constexpr char kPlainAnonymousQuestion[] = "Post it anonymously? (y/n): ";

// Waits for y or n; true for a yes. ANSI callers are asked, and asked again
// after any other key; the RIP wall scene has its buttons for the answer,
// and a plain-text caller's opening screen asks. A caller's keys that came
// together get one question again, after the last of them: a flood of
// keys costs no more output than it brought.
Result<bool> AskToWrite(CallerScreen& screen) {
  bool ask = true;
  for (;;) {
    if (ask && screen.mode() == TerminalMode::kAnsi) {
      screen.SendJoinedText("\x1b[24;4H", "\x1b[1;33;40m",
                            "Do ya wanna put something on the wall? (y/n) :");
      screen.SendText("\x1b[24;51H");
    }
    SCRIV_ASSIGN(terminal::Key key, screen.GetKey());
    bool no = key.byte == 'N' || key.byte == 'n';
    if (no || key.byte == 'Y' || key.byte == 'y') {
      SCRIV_TRY(screen.SkipLineEndSentWithAnswer());
      return !no;
    }
    SCRIV_ASSIGN(bool more, screen.CallerKeyWaiting());
    ask = !more;
  }
}

// The farewell after a no, the same in every mode.
Status SayFarewell(CallerScreen& screen) {
  screen.SendJoinedText("\x1b[24;4H", "\x1b[K", "");
  screen.SendJoinedText("\x1b[24;3H", "", "Fine! Then Don't");
  SCRIV_TRY(screen.Pause(kNoticeMs));
  screens::ClearAndReset(screen);
  return Status::Ok();
}

// The screen on which the caller types: the built-in one of the mode or
// the sysop's file, with the ANSI prompt; a plain prompt for plain text.
Status DrawEntryScreen(CallerScreen& screen, platform::Files& files, const PostingRules& rules) {
  switch (screen.mode()) {
    case TerminalMode::kRip:
      if (!rules.useBuiltInScreens) return SendDisplayFile(files, screen, "ENTER.RIP");
      screens::DrawRipInputScene(screen);
      return Status::Ok();
    case TerminalMode::kAnsi:
      if (!rules.useBuiltInScreens) {
        SCRIV_TRY(SendDisplayFile(files, screen, "Enter.ans"));
      } else if (rules.normGraphics) {
        screens::DrawAnsiInputScreenNorm(screen);
      } else {
        screens::DrawAnsiInputScreen(screen);
      }
      screen.SendText("\x1b[4;8H");
      screen.SendText("\x1b[0;1;33;40m>");
      return Status::Ok();
    case TerminalMode::kPlain:
      screen.SendLine("");
      screen.SendLine(kPlainPrompt);
      return Status::Ok();
  }
  return Status::Ok();
}

// A notice alone on a cleared screen at `position` (a line of its own for
// plain text), then its pause.
Status ShowNotice(CallerScreen& screen, const LineString& position, const LineString& notice) {
  switch (screen.mode()) {
    case TerminalMode::kRip:
      screen.SendLine("!|*");
      [[fallthrough]];
    case TerminalMode::kAnsi:
      screen.SendText("\x1b[2J");
      screen.SendJoinedText(position, kNoticeColour, notice);
      break;
    case TerminalMode::kPlain:
      screen.SendLine(notice);
      break;
  }
  return screen.Pause(kNoticeMs);
}

// The anonymity question of the mode, the cursor left where the answer goes.
void PutAnonymousQuestion(CallerScreen& screen) {
  switch (screen.mode()) {
    case TerminalMode::kRip:
      screens::DrawRipAnonymousScene(screen);
      screen.SendText("\x1b[8;50H");
      break;
    case TerminalMode::kAnsi:
      screen.SendJoinedText("\x1b[8;4H", kNoticeColour,
                            "  Would you like this to be Anonymous? (y/n): ");
      screen.SendText("\x1b[8;50H");
      break;
    case TerminalMode::kPlain:
      screen.SendText(kPlainAnonymousQuestion);
      break;
  }
}

// Asks until the answer is y or n; the author: anonymous for a yes, else
// `userName`. A line end sent with the answer is still waiting. As at the
// first question, a caller's keys that came together get one question
// again.
Result<LineString> AskAnonymous(CallerScreen& screen, const LineString& userName) {
  const bool plain = screen.mode() == TerminalMode::kPlain;
  PutAnonymousQuestion(screen);
  // Whether keys that were no answer are owed the question again: it is
  // asked once no more of the caller's keys are waiting.
  bool owed = false;
  for (;;) {
    if (owed) {
      SCRIV_ASSIGN(bool more, screen.CallerKeyWaiting());
      if (!more) {
        // A plain terminal shows an empty line after keys that are no
        // answer.
        if (plain) screen.SendLine("");
        PutAnonymousQuestion(screen);
        owed = false;
      }
    }
    SCRIV_ASSIGN(terminal::Key key, screen.GetKey());
    const auto answer = static_cast<uint8_t>(platform::UpperCase(static_cast<char>(key.byte)));
    // A plain terminal's line ends are no answer, and owe nothing.
    if (plain && answer < 0x20) continue;
    if (answer == 'Y' || answer == 'N') {
      // A plain terminal shows the answer on a line of its own.
      if (plain) screen.SendLine(LineString(std::string(1, static_cast<char>(answer))));
      return answer == 'Y' ? LineString(kAnonymousAuthor) : userName;
    }
    owed = true;
  }
}

// The notice before the posting is saved.
Status ShowUpdating(CallerScreen& screen) {
  return ShowNotice(screen, "\x1b[12;31H", kUpdatingNotice);
}

// The reproach for an empty or too short line.
Status AbortNothingSaid(CallerScreen& screen) {
  return ShowNotice(screen, "\x1b[12;18H", kNothingSaidNotice);
}

bool Kept(uint8_t c) { return c == kBackspace || c == kCr || (c >= 0x20 && c <= 0x7d); }

}  // namespace

std::optional<LineString> CleanText(const LineString& line) {
  LineString cut = line;
  cut.Truncate(kCleanedLength);
  if (cut.size() < kShortestLine) return std::nullopt;
  LineString kept;
  int dropped = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (Kept(cut[i])) {
      kept.Append(static_cast<char>(cut[i]));
    } else if (++dropped > kDroppedBytesAllowed) {
      return LineString();
    }
  }
  while (kept.size() < cut.size()) kept.Append(' ');
  return kept;
}

Result<DialogueEnd> RunPostingDialogue(CallerScreen& screen, platform::Files& files,
                                       const PostingRules& rules) {
  SCRIV_ASSIGN(bool yes, AskToWrite(screen));
  if (!yes) {
    SCRIV_TRY(SayFarewell(screen));
    return Status::End(platform::EndReason::kDeclined);
  }
  SCRIV_TRY(DrawEntryScreen(screen, files, rules));
  SCRIV_ASSIGN(LineString line, screen.ReadLine());
  // ESC gives the empty line, which is too short as well.
  std::optional<LineString> cleaned = CleanText(line);
  if (!cleaned) {
    SCRIV_TRY(AbortNothingSaid(screen));
    return Status::End(platform::EndReason::kNothingSaid);
  }
  Posting posting{{rules.userName, *cleaned}, line};
  if (rules.censorOn) {
    SCRIV_ASSIGN(posting.entry.message, CensorLine(files, *cleaned));
  }
  if (rules.allowAnonymous) {
    SCRIV_ASSIGN(posting.entry.author, AskAnonymous(screen, rules.userName));
  }
  // The caller has said all: whatever ends the run from here, the posting
  // is saved first.
  Status afterSave = Status::Ok();
  if (rules.allowAnonymous) afterSave = screen.SkipLineEndSentWithAnswer();
  if (afterSave.ok()) afterSave = ShowUpdating(screen);
  return DialogueEnd{posting, afterSave};
}

}  // namespace wall
