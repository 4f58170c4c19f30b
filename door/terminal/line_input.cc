#include "door/terminal/line_input.h"

#include "door/terminal/rip_text.h"
#include "platform/control_bytes.h"
#include "shared/terminal/console_line_input.h"

namespace terminal {
namespace {

using platform::kBackspace;
using platform::kCr;
using platform::kDelete;
using platform::kEsc;

// Room for keys before the CR of the Enter key.
constexpr std::size_t kKeyRoom = LineString::kCapacity - 1;

constexpr unsigned kFirstKeySlot = 2;
constexpr unsigned kLastSlot = 58;
constexpr unsigned kSlotX0 = 84;
constexpr unsigned kSlotWidth = 8;
constexpr unsigned kSlotY = 140;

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

// The input field's cell of a slot: 8 pixels wide, from the slot's y to
// just above the field's lower edge, taller than any glyph of the font.
constexpr unsigned kCellHeight = 18;

void AppendPoint(std::string& out, unsigned x, unsigned y) {
  AppendBase36(out, x);
  AppendBase36(out, y);
}

}  // namespace

std::string RipSlotCommand(unsigned slot) {
  std::string command = "!|@";
  AppendPoint(command, kSlotX0 + kSlotWidth * (slot - 1), kSlotY);
  return command;
}

std::string RipEraseCommand(unsigned slot) {
  unsigned x = kSlotX0 + kSlotWidth * (slot - 1);
  std::string command = "!|S0100|B";
  AppendPoint(command, x, kSlotY);
  AppendPoint(command, x + kSlotWidth - 1, kSlotY + kCellHeight - 1);
  return command;
}

platform::Result<LineString> ReadLineAnsi(CallerScreen& screen) {
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(Key key, screen.GetKey());
    if (key.byte == kEsc) return LineString();
    if (ErasesKey(key)) {
      if (line.empty()) continue;
      line.PopBack();
      screen.SendText("\x1b[1D \x1b[1D");
      continue;
    }
    if (key.scanCode != 0) continue;
    if (key.byte != kCr && line.size() >= kKeyRoom) continue;
    line.Append(static_cast<char>(key.byte));
    screen.SendText(OneByte(key.byte));
    if (key.byte == kCr) break;
  }
  screen.EndTypedLine();
  return line;
}

platform::Result<LineString> ReadLineRip(CallerScreen& screen) {
  if (screen.localMode()) {
    ConsoleLineState state;
    return ReadConsoleLine(screen.local(), state);
  }
  screen.SendLine("!|W00");
  unsigned slot = kFirstKeySlot;
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(Key key, screen.GetKey());
    if (key.byte == kEsc) return LineString();
    if (ErasesKey(key)) {
      if (line.empty()) continue;
      line.PopBack();
      screen.SendLine(RipEraseCommand(--slot));
      continue;
    }
    if (key.scanCode != 0) continue;
    screen.SendLine(RipSlotCommand(slot) + RipTextParameter(OneByte(key.byte).view(), 2).str());
    line.Append(static_cast<char>(key.byte));
    if (key.byte == kCr || slot == kLastSlot) return line;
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
      if (!line.empty()) {
        line.PopBack();
        screen.SendText("\b \b");
      }
      continue;
    }
    if (key.byte < 0x20 || line.size() >= kKeyRoom) continue;
    line.Append(static_cast<char>(key.byte));
    screen.SendText(OneByte(key.byte));
  }
}

platform::Result<LineString> CallerScreen::ReadLine() {
  switch (mode_) {
    case TerminalMode::kRip:
      return ReadLineRip(*this);
    case TerminalMode::kAnsi:
      return ReadLineAnsi(*this);
    case TerminalMode::kPlain:
      break;
  }
  return ReadLinePlain(*this);
}

}  // namespace terminal
