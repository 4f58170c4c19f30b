#include "door/wall/wall_render.h"

#include <array>
#include <string_view>

#include "shared/terminal/colour_tables.h"
#include "shared/text/text_reader.h"

namespace wall {
namespace {

using terminal::CallerScreen;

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

void SendRipLine(CallerScreen& screen, int colour, std::string_view position,
                 const LineString& text) {
  LineString colourCommand = terminal::RipColourTable(colour);
  std::size_t room = LineString::kCapacity - colourCommand.size() - position.size();
  screen.SendJoinedLine(colourCommand, position, EscapeRipText(text, room));
}

platform::Status DrawRipWall(CallerScreen& screen, const WallStore& store,
                             const WallColours& colours) {
  SCRIV_TRY(screen.Pause(kRipLeadInMs));
  for (std::size_t k = 0; k < kEntries; ++k) {
    const WallEntry& entry = store.entries[k];
    SendRipLine(screen, colours.author, kRipAuthorPositions[k], entry.author);
    SendRipLine(screen, colours.message, kRipMessagePositions[k], entry.message);
    SCRIV_TRY(screen.Pause(kRipEntryMs));
  }
  return platform::Status::Ok();
}

// "ESC[row;9H": the cursor to column 9 of `row`.
LineString AnsiPosition(int row) { return text::Join("\x1b[", text::IntToText(row), ";9H"); }

void DrawAnsiWall(CallerScreen& screen, const WallStore& store, const WallColours& colours) {
  int row = 2;
  for (const WallEntry& entry : store.entries) {
    screen.SendJoinedLine(AnsiPosition(row), terminal::AnsiColourTable(colours.author),
                          entry.author);
    screen.SendJoinedLine(AnsiPosition(row + 1), terminal::AnsiColourTable(colours.message),
                          entry.message);
    row += 2;
  }
}

void DrawPlainWall(CallerScreen& screen, const WallStore& store) {
  for (const WallEntry& entry : store.entries) {
    screen.SendLine(entry.author);
    screen.SendLine(entry.message);
  }
}

}  // namespace

void PrepareRipText(CallerScreen& screen) { screen.SendLine("!|Y02000400"); }

platform::Status DrawWall(CallerScreen& screen, const WallStore& store,
                          const WallColours& colours) {
  switch (screen.mode()) {
    case terminal::TerminalMode::kRip:
      return DrawRipWall(screen, store, colours);
    case terminal::TerminalMode::kAnsi:
      DrawAnsiWall(screen, store, colours);
      break;
    case terminal::TerminalMode::kPlain:
      DrawPlainWall(screen, store);
      break;
  }
  return platform::Status::Ok();
}

platform::Status SendDisplayFile(platform::Files& files, CallerScreen& screen,
                                 const std::string& name) {
  SCRIV_ASSIGN(text::TextReader reader, text::TextReader::Open(files, name));
  while (!reader.AtEnd()) {
    LineString line = reader.ReadLine();
    // A line cut short by a read failure is not sent: the run ends with
    // the failure, and what was sent before stays on the screen.
    SCRIV_TRY(reader.status());
    screen.SendLine(line);
  }
  return reader.status();
}

}  // namespace wall
