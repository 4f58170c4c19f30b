/*
 * Reads a typed line for the caller screen in one of three ways, chosen by the terminal mode in
 * CallerScreen::ReadLine. Each reader loops over GetKey, keeps the line and its echo in step, and
 * returns early if GetKey fails. Enter's CR is part of the returned line, so an empty result means
 * Esc and a lone CR means Enter on an empty line; the local RIP path differs, as its line comes
 * without a CR.
 */
#include "shared/terminal/line_input.h"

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

}  // namespace

// Slots count from 1 and are 8 apart, each coordinate two base 36 digits. Slot 2 is x = 84 + 8 =
// 92, or 2 * 36 + 20, giving "2K"; y = 140 gives "3W", so the command is "!|@2K3W".
std::string RipSlotCommand(unsigned slot) {
  std::string command = "!|@";
  AppendBase36(command, kSlotX0 + kSlotWidth * (slot - 1));
  AppendBase36(command, kSlotY);
  return command;
}

platform::Result<LineString> ReadLineAnsi(CallerScreen& screen) {
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(uint8_t key, screen.GetKey());
    if (key == kEsc) return LineString();
    if (key == kBackspace) {
      line.PopBack();
      screen.SendText("\x1b[1D \x1b[1D");
      continue;
    }
    // Enter gets past the full line because kKeyRoom leaves one place for its CR.
    if (key != kCr && line.size() >= kKeyRoom) continue;
    line.Append(static_cast<char>(key));
    screen.SendText(OneByte(key));
    if (key == kCr) break;
  }
  screen.EndTypedLine();
  return line;
}

platform::Result<LineString> ReadLineRip(CallerScreen& screen) {
  if (screen.localMode()) {
    // A fresh state each time: there is no previous line to recall and no colour change.
    ConsoleLineState state;
    return ReadConsoleLine(screen.local(), state);
  }
  SCRIV_TRY(screen.port().FossilFlushOutput());
  screen.SendLine("!|W00");
  unsigned slot = kFirstKeySlot;
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(uint8_t key, screen.GetKey());
    if (key == kEsc) return LineString();
    if (key == kBackspace) {
      unsigned erased = 1;
      if (!line.empty()) {
        line.PopBack();
        // Keeps slot at line.size() + 2, the place of the next key, so the slot just freed is the
        // one to blank.
        erased = --slot;
      }
      screen.SendLine("!|c00");
      screen.SendLine(RipSlotCommand(erased) + "\xdb\xdb");
      screen.SendLine("!|c0F");
      continue;
    }
    screen.SendLine(RipSlotCommand(slot) + static_cast<char>(key));
    line.Append(static_cast<char>(key));
    // Slot 58 takes the 57th character and ends the line by itself, then without a CR unless that
    // key was Enter.
    if (key == kCr || slot == kLastSlot) return line;
    ++slot;
  }
}

platform::Result<LineString> ReadLinePlain(CallerScreen& screen) {
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(uint8_t key, screen.GetKey());
    if (key == kEsc) {
      screen.SendLine("");
      return LineString();
    }
    if (key == kCr) {
      line.Append(static_cast<char>(key));
      screen.SendLine("");
      return line;
    }
    if (key == kBackspace || key == kDelete) {
      if (!line.empty()) {
        line.PopBack();
        screen.SendText("\b \b");
      }
      continue;
    }
    // DEL is handled above, since at 7F it would pass this test as a character.
    if (key < 0x20 || line.size() >= kKeyRoom) continue;
    line.Append(static_cast<char>(key));
    screen.SendText(OneByte(key));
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
