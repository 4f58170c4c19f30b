// Asks the caller whether to write on the wall, reads, cleans and censors
// the line, asks about anonymity, and hands back the posting for the wall
// store. Every step talks in the run's mode, as the mode's row says.
//
// Plain-text callers post too: after their "y" they get a plain prompt, a
// plainly echoed line, a plain anonymity question and a plain update line,
// without any escape sequence.
#pragma once

#include <optional>

#include "door/terminal/caller_screen.h"
#include "door/wall/mode_table.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/clean_text.h"
#include "shared/wall_store/flood_limit.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

using text::LineString;

// What the run's options and the caller say about posting.
struct PostingRules {
  LineString userName;
  bool allowAnonymous = false;
  bool censorOn = false;
  ScreenChoice screens = ScreenChoice::kBuiltIn;
  // How the typed line's letters are to be read: as the terminal sent
  // them, or as code page 437 when the caller's line speaks UTF-8.
  Letters letters = Letters::kFromTerminal;
};

// How the dialogue ended with a posting. `posting`: the caller's posting,
// once they have ended the line and answered every question. `afterSave`:
// how the run goes on once the posting is
// saved: ok for the closing screen, else the end that came while
// "Updating Scrivlet!" was shown (a hang-up or a signal). A caller who
// hangs up then has said all there was to say, so the posting is saved
// all the same.
struct DialogueEnd {
  Posting posting;
  platform::Status afterSave;
};

// The end of the run for a caller the flood limit keeps from posting (a
// verdict other than kMayPost): why, then the farewell as after a no
// (EndReason::kDeclined).
platform::Status TurnAwayFlooder(terminal::CallerScreen& screen, const ModeRow& row,
                                 FloodVerdict verdict);

// Runs the dialogue. A no (EndReason::kDeclined, after the farewell), an
// empty or too short line (kNothingSaid, after the reproach), a hang-up, a
// signal or a missing file before the posting is complete end the run
// through the status, with nothing to save.
platform::Result<DialogueEnd> RunPostingDialogue(terminal::CallerScreen& screen, const ModeRow& row,
                                                 platform::Files& files, const PostingRules& rules);

}  // namespace wall
