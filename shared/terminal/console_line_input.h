// The local console's own line input: reads raw keys from the local
// keyboard and echoes what is typed on the local console, with the editing
// keys of the PC console's line input. Nothing goes to a caller.
//
// Keys while a line is typed:
//   - a character (20 hex and above, except 7F) is added and echoed, while
//     the line holds fewer than `state.maxLength` characters; beyond that it
//     is ignored, or refused with a bell (BEL) where `state.bellWhenFull`;
//   - Backspace (08), Ctrl-S (13), DEL (7F, which piped keys may hold for
//     Backspace) and the left arrow remove the last character;
//   - Esc (1B) or Ctrl-A (01) remove the whole line;
//   - Ctrl-D (04) and the right arrow bring back the next character of the
//     previous line (the one after the typed ones), Ctrl-F (06) all of them;
//   - Enter (CR, 0D) ends the line: CR LF moves the cursor to column 1 of
//     the next row;
//   - every other control character, and every other cursor or function key
//     (0 followed by its scan code: both bytes are taken), is ignored.
// A removed character is erased on screen by backspace, blank, backspace.
//
// Every wait for a key writes out the console first. Ctrl-C, a terminating
// signal or the end of input end the run with the keyboard's status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/status.h"
#include "shared/terminal/local_console.h"
#include "shared/text/line_string.h"

namespace terminal {

inline constexpr std::size_t kMaxConsoleLine = 126;

// What one line input keeps for the next.
struct ConsoleLineState {
  // The last line ended with Enter, empty or not: what Ctrl-D and Ctrl-F
  // bring back characters from.
  text::LineString previous;
  // The attribute sequence the echo is written in; empty: whatever colour
  // the console has.
  text::LineString echoColour;
  // The attribute sequence that puts the console's colour back when the
  // line ends, so that the caller's own output after it keeps its colour
  // (the echo does not count as the caller's output); empty: none.
  text::LineString textColour;
  // The most characters a line takes (at most kMaxConsoleLine), and
  // whether a character typed beyond them rings the console's bell.
  std::size_t maxLength = kMaxConsoleLine;
  bool bellWhenFull = false;
};

// Reads one line at the cursor. Returns the line without its line end and
// keeps it in `state.previous`.
platform::Result<text::LineString> ReadConsoleLine(LocalConsole& console, ConsoleLineState& state);

}  // namespace terminal
