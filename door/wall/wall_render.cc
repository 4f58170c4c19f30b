#include "door/wall/wall_render.h"

#include <array>
#include <string_view>

#include "shared/terminal/output.h"
#include "shared/text/text_reader.h"

namespace wall {
namespace {

using terminal::PortDriver;

constexpr int kRipLeadInMs = 600;
constexpr int kRipEntryMs = 300;

// RIPscrip text-at-position commands, one per entry: x 140, the author at
// y 79 + 18 (k - 1), its message 9 pixels lower.
constexpr std::array<std::string_view, kEntries> kRipAuthorPositions = {
    "!|@3W27", "!|@3W2P", "!|@3W37", "!|@3W3P", "!|@3W47",
    "!|@3W4P", "!|@3W57", "!|@3W5P", "!|@3W67", "!|@3W6P",
};
constexpr std::array<std::string_view, kEntries> kRipMessagePositions = {
    "!|@3W2G", "!|@3W2Y", "!|@3W3G", "!|@3W3Y", "!|@3W4G",
    "!|@3W4Y", "!|@3W5G", "!|@3W5Y", "!|@3W6G", "!|@3W6Y",
};

// The text with a backslash before each backslash, vertical bar and
// exclamation mark, so that a RIPscrip terminal draws them instead of
// taking them for a command, a line continuation or a new command line.
// At most `room` bytes: an escaped pair that does not fit whole is left
// out, because a lone backslash at the end of the line would join the next
// line to this text.
LineString EscapeRipText(const LineString& text, std::size_t room) {
  LineString escaped;
  for (char c : text.view()) {
    bool special = c == '\\' || c == '|' || c == '!';
    if (escaped.size() + (special ? 2 : 1) > room) break;
    if (special) escaped.Append('\\');
    escaped.Append(c);
  }
  return escaped;
}

void SendRipLine(PortDriver& port, const session::SessionSettings& s, int colour,
                 std::string_view position, const LineString& text) {
  LineString colourCommand = terminal::RipColourTable(colour);
  std::size_t room = LineString::kCapacity - colourCommand.size() - position.size();
  terminal::SendJoinedLine(port, s.localMode, s.portNumber, colourCommand, position,
                           EscapeRipText(text, room));
}

platform::Status DrawRipWall(PortDriver& port, const session::SessionSettings& s,
                             const WallStore& store) {
  SCRIV_TRY(port.Wait(s.localMode, s.portNumber, kRipLeadInMs));
  for (std::size_t k = 0; k < kEntries; ++k) {
    const WallEntry& entry = store.entries[k];
    SendRipLine(port, s, s.authorColour, kRipAuthorPositions[k], entry.author);
    SendRipLine(port, s, s.messageColour, kRipMessagePositions[k], entry.message);
    SCRIV_TRY(port.Wait(s.localMode, s.portNumber, kRipEntryMs));
  }
  return platform::Status::Ok();
}

// "ESC[row;9H": the cursor to column 9 of `row`.
LineString AnsiPosition(int row) { return text::Join("\x1b[", text::IntToText(row), ";9H"); }

void DrawAnsiWall(PortDriver& port, const session::SessionSettings& s, const WallStore& store) {
  int row = 2;
  for (const WallEntry& entry : store.entries) {
    terminal::SendJoinedLine(port, s.localMode, s.portNumber, AnsiPosition(row),
                             terminal::AnsiColourTable(s.authorColour), entry.author);
    terminal::SendJoinedLine(port, s.localMode, s.portNumber, AnsiPosition(row + 1),
                             terminal::AnsiColourTable(s.messageColour), entry.message);
    row += 2;
  }
}

void DrawPlainWall(PortDriver& port, const session::SessionSettings& s, const WallStore& store) {
  for (const WallEntry& entry : store.entries) {
    terminal::SendLine(port, s.localMode, s.portNumber, entry.author);
    terminal::SendLine(port, s.localMode, s.portNumber, entry.message);
  }
}

}  // namespace

void PrepareRipText(PortDriver& port, bool localMode, unsigned portNumber) {
  terminal::SendLine(port, localMode, portNumber, "!|Y02000400");
}

platform::Status DrawWall(PortDriver& port, const session::SessionSettings& settings,
                          const WallStore& store, session::TerminalMode mode) {
  switch (mode) {
    case 'R':
      return DrawRipWall(port, settings, store);
    case 'A':
      DrawAnsiWall(port, settings, store);
      break;
    case 'I':
      DrawPlainWall(port, settings, store);
      break;
    default:
      break;
  }
  return platform::Status::Ok();
}

platform::Status SendDisplayFile(platform::Files& files, PortDriver& port, bool localMode,
                                 unsigned portNumber, const std::string& name) {
  SCRIV_ASSIGN(text::TextReader reader, text::TextReader::Open(files, name));
  while (!reader.AtEnd()) {
    LineString line = reader.ReadLine();
    // A line cut short by a read failure is not sent: the run ends with
    // the failure, and what was sent before stays on the screen.
    SCRIV_TRY(reader.status());
    terminal::SendLine(port, localMode, portNumber, line);
  }
  return reader.status();
}

}  // namespace wall
