// What differs between RIP, ANSI and plain text: one row per terminal mode,
// chosen once when the run's mode is known. The steps of a run (the opening
// screen, the wall, the posting dialogue, the closing screen) ask the row
// and never look at the mode themselves; a new mode, or a screen that
// differs in one mode, is a change to its row in mode_table.cc.
#pragma once

#include "door/terminal/caller_screen.h"
#include "door/terminal/terminal_mode.h"
#include "door/wall/wall_render.h"
#include "platform/status.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

using text::LineString;

// Which screens the caller gets: the built-in ones (the ANSI pictures in
// their first or their second, "NORM", colours), or the sysop's display
// files (/G) in their place.
enum class ScreenChoice { kBuiltIn, kBuiltInNorm, kDisplayFiles };

struct ModeRow {
  using Draw = void (*)(terminal::CallerScreen&);
  using DrawChosen = void (*)(terminal::CallerScreen&, ScreenChoice);

  terminal::TerminalMode mode;

  // The sysop's display files of the mode. The opening screen's is sent
  // under /G, and always where the mode has no built-in opening screen;
  // the entry screen's under /G (none: the built-in entry screen always).
  const char* openingFile;
  const char* entryFile;

  // The built-in opening screen, or none; then what follows the opening
  // screen, whichever it was, or nothing.
  DrawChosen drawOpening;
  Draw afterOpening;
  // The ten entries, oldest at the top.
  platform::Status (*drawWall)(terminal::CallerScreen&, const WallStore&, const WallColours&);
  // Whether the caller wants to write, asked (and asked again) by the
  // door; none where the opening screen asks.
  Draw askToWrite;
  // The built-in entry screen (or prompt); then what follows the entry
  // screen, whichever it was, or nothing.
  DrawChosen drawEntry;
  Draw afterEntry;
  // The caller's line, echoed and edited; see door/terminal/line_input.h.
  platform::Result<LineString> (*readLine)(terminal::CallerScreen&);

  // The anonymity question, the cursor left where the answer goes; `again`
  // after keys that were no answer.
  void (*askAnonymous)(terminal::CallerScreen&, bool again);
  // Whether control keys at the anonymity question are no key at all (a
  // plain terminal's line ends), rather than keys that owe the question
  // again.
  bool anonymityIgnoresControlKeys;
  // The answer y or n as the caller's screen then shows it, or nothing.
  void (*showAnonymityAnswer)(terminal::CallerScreen&, char answer);

  // A notice alone on the screen: its lead, then the notice at `position`
  // (an ANSI cursor position) or as the mode shows it.
  void (*showNotice)(terminal::CallerScreen&, const LineString& position, const LineString& notice);
  // Why the flood limit keeps the caller from posting, under the wall (or
  // after it), in place of the question.
  void (*showFloodNotice)(terminal::CallerScreen&, const LineString& reason);
  // The closing screen after a posting, or nothing.
  Draw closeScreen;
  // Where the caller screen's own notices go.
  terminal::NoticePlace noticePlace;
};

// The row of `mode`.
const ModeRow& ModeRowOf(terminal::TerminalMode mode);

// One of a row's screens (its opening or its entry screen): the sysop's
// `file` under /G, or always where the mode draws none; else the built-in
// `draw`; then `after`, when the row has it.
platform::Status SendScreen(terminal::CallerScreen& screen, platform::Files& files,
                            ScreenChoice choice, const char* file, ModeRow::DrawChosen draw,
                            ModeRow::Draw after);

}  // namespace wall
