// One line typed by the caller, with echo and backspace editing: as a text
// terminal echoes (ANSI sessions), drawn key by key as RIPscrip text in the
// input field of the RIP input scene, or as plain text.
//
// Each returns the keys typed, ending with the CR of the Enter key when
// Enter ended the line, or the empty line when the caller pressed ESC.
// Backspace (BS), DEL and the Left arrow each take back the last key and
// erase it on the screen; on an empty line they do nothing. Other cursor
// and function keys are ignored (see CallerScreen::GetKey for how a
// caller's key sequences become keys). The run's mode row (door/wall/
// mode_table.h) names the reader of its mode.
#pragma once

#include <cstddef>
#include <string>

#include "door/terminal/caller_screen.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace terminal {

using text::LineString;

// Echoes every key as typed; an erase sends "ESC[1D ESC[1D"; nothing more
// after ESC. After Enter the caller and the local console get a
// further CR LF. The line holds at most `maxKeys` keys (and never more than
// 254) before the CR of Enter: once full, a printable key is refused with
// a bell (BEL) and no echo, so the echo never runs past a field of
// `maxKeys` cells; other keys but backspace, ESC and Enter are ignored.
platform::Result<LineString> ReadLineAnsi(CallerScreen& screen, std::size_t maxKeys);

// The RIP input field that a scene draws for the line: the slots' places
// in pixels. Slot 1's x, each slot's width, the slots' y, and each slot's
// cell height (from its y down, taller than any glyph of the font); the
// caller's keys fill the slots from firstKeySlot to lastSlot.
struct RipField {
  unsigned x0;
  unsigned slotWidth;
  unsigned y;
  unsigned cellHeight;
  unsigned firstKeySlot;
  unsigned lastSlot;
};

// Remote session: draws each key as a RIPscrip text command in its slot of
// `field`, from its first key slot to its last (escaped as any RIPscrip
// text), and ends by itself when the last is filled (no CR); an erase
// covers the slot's cell with a black bar; nothing more after ESC. Local
// session: the console's own line input of at most `localMaxKeys` keys (a
// further printable key rings the bell), returned without its line end.
platform::Result<LineString> ReadLineRip(CallerScreen& screen, const RipField& field,
                                         std::size_t localMaxKeys);

// For plain-text callers: printable keys are echoed, an erase is BS,
// blank, BS; Enter and ESC send CR LF; no escape
// sequence is ever sent. Other control bytes are ignored. At most 255
// bytes, the CR included.
platform::Result<LineString> ReadLinePlain(CallerScreen& screen);

// The RIPscrip command that draws text at slot `slot` of `field`: "!|@",
// x and y as two base-36 digits each.
std::string RipSlotCommand(const RipField& field, unsigned slot);

// The RIPscrip commands that erase slot `slot` of `field`: a solid black
// bar (fill style solid, colour 0; RIP_BAR) over the slot's cell.
std::string RipEraseCommand(const RipField& field, unsigned slot);

}  // namespace terminal
