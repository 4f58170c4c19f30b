#include "shared/terminal/line_input.h"

#include "platform/control_bytes.h"
#include "shared/terminal/console_line_input.h"
#include "shared/terminal/key_input.h"
#include "shared/terminal/output.h"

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

// The line end after Enter: straight to the caller, and to the local console
// when it mirrors the caller's output.
void EndLine(PortDriver& port, bool localMode, unsigned portNumber) {
  if (!localMode) {
    port.FossilSendChar(portNumber, '\r');
    port.FossilSendChar(portNumber, '\n');
  }
  if (port.mirror()) LocalWriteLine(port, "");
}

}  // namespace

std::string RipSlotCommand(unsigned slot) {
  std::string command = "!|@";
  AppendBase36(command, kSlotX0 + kSlotWidth * (slot - 1));
  AppendBase36(command, kSlotY);
  return command;
}

platform::Result<LineString> ReadLineAnsi(PortDriver& port, bool localMode, unsigned portNumber) {
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(uint8_t key, GetKey(port, localMode, portNumber));
    if (key == kEsc) return LineString();
    if (key == kBackspace) {
      line.PopBack();
      SendText(port, localMode, portNumber, "\x1b[1D \x1b[1D");
      continue;
    }
    if (key != kCr && line.size() >= kKeyRoom) continue;
    line.Append(static_cast<char>(key));
    SendText(port, localMode, portNumber, OneByte(key));
    if (key == kCr) break;
  }
  EndLine(port, localMode, portNumber);
  return line;
}

platform::Result<LineString> ReadLineRip(PortDriver& port, bool localMode, unsigned portNumber) {
  if (localMode) {
    ConsoleLineState state;
    return ReadConsoleLine(port, state);
  }
  SCRIV_TRY(port.FossilFlushOutput(portNumber));
  SendLine(port, localMode, portNumber, "!|W00");
  unsigned slot = kFirstKeySlot;
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(uint8_t key, GetKey(port, localMode, portNumber));
    if (key == kEsc) return LineString();
    if (key == kBackspace) {
      unsigned erased = 1;
      if (!line.empty()) {
        line.PopBack();
        erased = --slot;
      }
      SendLine(port, localMode, portNumber, "!|c00");
      SendLine(port, localMode, portNumber, RipSlotCommand(erased) + "\xdb\xdb");
      SendLine(port, localMode, portNumber, "!|c0F");
      continue;
    }
    SendLine(port, localMode, portNumber, RipSlotCommand(slot) + static_cast<char>(key));
    line.Append(static_cast<char>(key));
    if (key == kCr || slot == kLastSlot) return line;
    ++slot;
  }
}

platform::Result<LineString> ReadLinePlain(PortDriver& port, bool localMode, unsigned portNumber) {
  LineString line;
  for (;;) {
    SCRIV_ASSIGN(uint8_t key, GetKey(port, localMode, portNumber));
    if (key == kEsc) {
      SendLine(port, localMode, portNumber, "");
      return LineString();
    }
    if (key == kCr) {
      line.Append(static_cast<char>(key));
      SendLine(port, localMode, portNumber, "");
      return line;
    }
    if (key == kBackspace || key == kDelete) {
      if (!line.empty()) {
        line.PopBack();
        SendText(port, localMode, portNumber, "\b \b");
      }
      continue;
    }
    if (key < 0x20 || line.size() >= kKeyRoom) continue;
    line.Append(static_cast<char>(key));
    SendText(port, localMode, portNumber, OneByte(key));
  }
}

}  // namespace terminal
