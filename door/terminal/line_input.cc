#include "door/terminal/line_input.h"

#include <algorithm>

#include "door/terminal/rip_text.h"
#include "platform/control_bytes.h"
#include "shared/terminal/console_line_input.h"
#include "shared/text/utf8.h"

namespace terminal {
namespace {

using platform::kBackspace;
using platform::kBell;
using platform::kCr;
using platform::kDelete;
using platform::kEsc;

// Room for keys before the CR of the Enter key.
constexpr std::size_t kKeyRoom = LineString::kCapacity - 1;

void AppendBase36(std::string& out, unsigned value) {
  constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  out += kDigits[(value / 36) % 36];
  out += kDigits[value % 36];
}

LineString OneByte(uint8_t byte) { return LineString(std::string(1, static_cast<char>(byte))); }

// BS, the Backspace of the PC keyboard; DEL, the Backspace of many
// terminals; and the Left arrow: each takes back the last key.
bool ErasesKey(const Key& key) {
  return key.byte == kBackspace || key.byte == kDelete || key.scanCode == platform::kLeft;
}

// An erase key takes back the last key of `line`, all the bytes of a
// UTF-8 character (one cell on the caller's screen): false when there was
// none, and then nothing is erased on the screen either.
bool TakeBack(LineString& line) {
  if (line.empty()) return false;
  line.Truncate(line.size() - text::LastKeyLength(line.view()));
  return true;
}

// The RIP field holds one byte a slot, whatever its bytes.
bool TakeBackSlot(LineString& line) {
  if (line.empty()) return false;
  line.PopBack();
  return true;
}

// Whether `byte` would make `line` hold more than `room` keys (a byte
// that completes a UTF-8 character adds none), or leave no room for the
// CR of Enter.
bool OverRoom(const LineString& line, uint8_t byte, std::size_t room) {
  if (line.size() >= kKeyRoom) return true;
  LineString longer = line;
  longer.Append(static_cast<char>(byte));
  return text::KeyCount(longer.view()) > room;
}

void AppendPoint(std::string& out, unsigned x, unsigned y) {
  AppendBase36(out, x);
  AppendBase36(out, y);
}

}  // namespace

std::string RipSlotCommand(const RipField& field, unsigned slot) {
  std::string command = "!|@";
  AppendPoint(command, field.x0 + field.slotWidth * (slot - 1), field.y);
  return command;
}

std::string RipEraseCommand(const RipField& field, unsigned slot) {
  unsigned x = field.x0 + field.slotWidth * (slot - 1);
  std::string command = "!|S0100|B";
  AppendPoint(command, x, field.y);
  AppendPoint(command, x + field.slotWidth - 1, field.y + field.cellHeight - 1);
  return command;
}

platform::Result<LineString> ReadLineAnsi(CallerScreen& screen, std::size_t maxKeys) {
  const std::size_t room = std::min(maxKeys, kKeyRoom);
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(Key key, screen.GetKey());
    if (key.byte == kEsc) return LineString();
    if (ErasesKey(key)) {
      if (TakeBack(line)) screen.SendText("\x1b[1D \x1b[1D");
      continue;
    }
    if (key.scanCode != 0) continue;
    if (key.byte != kCr && OverRoom(line, key.byte, room)) {
      // The field is full: a printable key is refused aloud, and its echo
      // would run past the field's end.
      if (key.byte >= platform::kBlank) screen.SendText(OneByte(kBell));
      continue;
    }
    line.Append(static_cast<char>(key.byte));
    screen.SendText(OneByte(key.byte));
    if (key.byte == kCr) break;
  }
  screen.EndTypedLine();
  return line;
}

platform::Result<LineString> ReadLineRip(CallerScreen& screen, const RipField& field,
                                         std::size_t localMaxKeys) {
  if (screen.localMode()) {
    ConsoleLineState state;
    state.maxLength = localMaxKeys;
    state.bellWhenFull = true;
    return ReadConsoleLine(screen.local(), state);
  }
  screen.SendLine("!|W00");
  unsigned slot = field.firstKeySlot;
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(Key key, screen.GetKey());
    if (key.byte == kEsc) return LineString();
    if (ErasesKey(key)) {
      if (TakeBackSlot(line)) screen.SendLine(RipEraseCommand(field, --slot));
      continue;
    }
    if (key.scanCode != 0) continue;
    screen.SendLine(RipSlotCommand(field, slot) +
                    RipTextParameter(OneByte(key.byte).view(), 2).str());
    line.Append(static_cast<char>(key.byte));
    if (key.byte == kCr || slot == field.lastSlot) return line;
    ++slot;
  }
}

platform::Result<LineString> ReadLinePlain(CallerScreen& screen) {
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(Key key, screen.GetKey());
    if (key.byte == kEsc) {
      screen.SendLine("");
      return LineString();
    }
    if (key.byte == kCr) {
      line.Append(static_cast<char>(key.byte));
      screen.SendLine("");
      return line;
    }
    if (ErasesKey(key)) {
      if (TakeBack(line)) screen.SendText("\b \b");
      continue;
    }
    if (key.byte < 0x20 || OverRoom(line, key.byte, kKeyRoom)) continue;
    line.Append(static_cast<char>(key.byte));
    screen.SendText(OneByte(key.byte));
  }
}

}  // namespace terminal
