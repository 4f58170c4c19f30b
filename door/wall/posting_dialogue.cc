#include "door/wall/posting_dialogue.h"

#include <string>

#include "door/screens/ansi_screens.h"
#include "door/wall/censor.h"
#include "door/wall/wall_render.h"
#include "platform/ascii.h"

namespace wall {
namespace {

using platform::Result;
using platform::Status;
using terminal::CallerScreen;

constexpr int kNoticeMs = 1000;

constexpr char kUpdatingNotice[] = "Updating Scrivlet!";
constexpr char kNothingSaidNotice[] = "Nothing said! Aborting Update! Shame on you!";
constexpr char kHoldsEntriesNotice[] =
    "You've got enough on the wall already. Let the others talk!";
constexpr char kPostedRecentlyNotice[] = "You were just here! Come back later for another go.";
// Long enough to read the flood notice before the farewell.
constexpr int kFloodNoticeMs = 2000;

// Waits for y or n; true for a yes. Where the mode's row asks, the caller
// is asked, and asked again after any other key (the RIP wall scene has
// its buttons for the answer, and a plain-text caller's opening screen
// asks). A caller's keys that came together get one question again, after
// the last of them: a flood of keys costs no more output than it brought.
Result<bool> AskToWrite(CallerScreen& screen, const ModeRow& row) {
  bool ask = true;
  for (;;) {
    if (ask && row.askToWrite) row.askToWrite(screen);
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

// A notice alone on the screen at `position`, then its pause.
Status ShowNotice(CallerScreen& screen, const ModeRow& row, const LineString& position,
                  const LineString& notice) {
  row.showNotice(screen, position, notice);
  return screen.Pause(kNoticeMs);
}

// Asks until the answer is y or n; the author: anonymous for a yes, else
// `userName`. A line end sent with the answer is still waiting. As at the
// first question, a caller's keys that came together get one question
// again.
Result<LineString> AskAnonymous(CallerScreen& screen, const ModeRow& row,
                                const LineString& userName) {
  row.askAnonymous(screen, false);
  // Whether keys that were no answer are owed the question again: it is
  // asked once no more of the caller's keys are waiting.
  bool owed = false;
  for (;;) {
    if (owed) {
      SCRIV_ASSIGN(bool more, screen.CallerKeyWaiting());
      if (!more) {
        row.askAnonymous(screen, true);
        owed = false;
      }
    }
    SCRIV_ASSIGN(terminal::Key key, screen.GetKey());
    const auto answer = static_cast<uint8_t>(platform::UpperCase(static_cast<char>(key.byte)));
    if (row.anonymityIgnoresControlKeys && answer < 0x20) continue;
    if (answer == 'Y' || answer == 'N') {
      if (row.showAnonymityAnswer) row.showAnonymityAnswer(screen, static_cast<char>(answer));
      return answer == 'Y' ? LineString(kAnonymousAuthor) : userName;
    }
    owed = true;
  }
}

// The notice before the posting is saved.
Status ShowUpdating(CallerScreen& screen, const ModeRow& row) {
  return ShowNotice(screen, row, "\x1b[12;31H", kUpdatingNotice);
}

// The reproach for an empty or too short line.
Status AbortNothingSaid(CallerScreen& screen, const ModeRow& row) {
  return ShowNotice(screen, row, "\x1b[12;18H", kNothingSaidNotice);
}

}  // namespace

Status TurnAwayFlooder(CallerScreen& screen, const ModeRow& row, FloodVerdict verdict) {
  row.showFloodNotice(
      screen, verdict == FloodVerdict::kHoldsEntries ? kHoldsEntriesNotice : kPostedRecentlyNotice);
  SCRIV_TRY(screen.Pause(kFloodNoticeMs));
  SCRIV_TRY(SayFarewell(screen));
  return Status::End(platform::EndReason::kDeclined);
}

Result<DialogueEnd> RunPostingDialogue(CallerScreen& screen, const ModeRow& row,
                                       platform::Files& files, const PostingRules& rules) {
  SCRIV_ASSIGN(bool yes, AskToWrite(screen, row));
  if (!yes) {
    SCRIV_TRY(SayFarewell(screen));
    return Status::End(platform::EndReason::kDeclined);
  }
  // The screen on which the caller types.
  SCRIV_TRY(SendScreen(screen, files, rules.screens, row.entryFile, row.drawEntry, row.afterEntry));
  SCRIV_ASSIGN(LineString line, row.readLine(screen));
  // ESC gives the empty line, which is too short as well.
  std::optional<LineString> cleaned = CleanText(line, rules.letters);
  if (!cleaned) {
    SCRIV_TRY(AbortNothingSaid(screen, row));
    return Status::End(platform::EndReason::kNothingSaid);
  }
  Posting posting{{rules.userName, *cleaned}, line, rules.userName};
  if (rules.censorOn) {
    SCRIV_ASSIGN(posting.entry.message, CensorLine(files, *cleaned));
  }
  if (rules.allowAnonymous) {
    SCRIV_ASSIGN(posting.entry.author, AskAnonymous(screen, row, rules.userName));
  }
  // The caller has said all: whatever ends the run from here, the posting
  // is saved first.
  Status afterSave = Status::Ok();
  if (rules.allowAnonymous) afterSave = screen.SkipLineEndSentWithAnswer();
  if (afterSave.ok()) afterSave = ShowUpdating(screen, row);
  return DialogueEnd{posting, afterSave};
}

}  // namespace wall
