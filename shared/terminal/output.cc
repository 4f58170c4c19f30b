/*
 * Sends text to two destinations: the local console through Mirror, and the caller's channel
 * through ToCaller, one byte at a time. The Send functions decide for each copy separately: the
 * driver's mirror flag gates the local one and localMode the remote one. The LocalWrite functions
 * go past the mirror flag. The joined forms build one LineString and hand it to the plain forms.
 */
#include "shared/terminal/output.h"

#include <array>
#include <string_view>

namespace terminal {
namespace {

// Colours 1 to 7 and 15 start with parameter 0, which resets earlier attributes; 8 to 14 only add
// bold and a foreground, so a background set before them stays.
constexpr std::array<std::string_view, 15> kAnsiColours = {
    "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m",
    "\x1b[0;33m", "\x1b[0;0m",  "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m",
    "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[0;1m",
};

constexpr std::array<std::string_view, 15> kRipColours = {
    "!|c01", "!|c02", "!|c03", "!|c04", "!|c05", "!|c06", "!|c07", "!|c08",
    "!|c09", "!|c0A", "!|c0B", "!|c0C", "!|c0D", "!|c0E", "!|c0F",
};

constexpr std::string_view kLineEnd = "\r\n";

void ToCaller(PortDriver& port, unsigned portNumber, std::string_view bytes) {
  for (char c : bytes) port.FossilSendChar(portNumber, static_cast<uint8_t>(c));
}

// The local copy of what the caller gets; dropped when standard output is
// the caller itself.
void Mirror(PortDriver& port, std::string_view bytes) {
  if (port.mirror()) port.LocalWriteBytes(bytes);
}

}  // namespace

LineString AnsiColourTable(int number) {
  // Number 1 reads entry 0 and number 15 reads entry 14; this check keeps every other number from
  // indexing outside the array.
  if (number < 1 || number > 15) return {};
  return kAnsiColours[static_cast<std::size_t>(number - 1)];
}

LineString RipColourTable(int number) {
  if (number < 1 || number > 15) return {};
  return kRipColours[static_cast<std::size_t>(number - 1)];
}

void LocalWrite(PortDriver& port, const LineString& text) { port.LocalWriteBytes(text.view()); }

void LocalWriteLine(PortDriver& port, const LineString& text) {
  port.LocalWriteBytes(text.view());
  port.LocalWriteBytes(kLineEnd);
}

void SendText(PortDriver& port, bool localMode, unsigned portNumber, const LineString& text) {
  Mirror(port, text.view());
  if (!localMode) ToCaller(port, portNumber, text.view());
}

void SendLine(PortDriver& port, bool localMode, unsigned portNumber, const LineString& text) {
  Mirror(port, text.view());
  // The line end goes out apart from the text instead of being appended to it: a text of 255 bytes
  // has no room left, and its CR LF would be cut off.
  Mirror(port, kLineEnd);
  if (!localMode) {
    ToCaller(port, portNumber, text.view());
    ToCaller(port, portNumber, kLineEnd);
  }
}

void SendJoinedText(PortDriver& port, bool localMode, unsigned portNumber, const LineString& first,
                    const LineString& second, const LineString& third) {
  SendText(port, localMode, portNumber, text::Join(first, second, third));
}

void SendJoinedLine(PortDriver& port, bool localMode, unsigned portNumber, const LineString& first,
                    const LineString& second, const LineString& third) {
  SendLine(port, localMode, portNumber, text::Join(first, second, third));
}

}  // namespace terminal
