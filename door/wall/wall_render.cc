#include "door/wall/wall_render.h"

#include <array>
#include <string_view>

#include "door/terminal/rip_text.h"
#include "shared/terminal/colour_tables.h"
#include "shared/terminal/printable_text.h"
#include "shared/text/text_reader.h"

namespace wall {
namespace {

using terminal::CallerScreen;

constexpr int kRipLeadInMs = 600;
constexpr int kRipEntryMs = 300;

// A display file is written out each time this much of it is queued, so
// that a file of any size holds no more memory than this: a typical
// opening screen still leaves in one write with what follows it.
constexpr std::size_t kDisplayPiece = 4096;

// RIP_VIEWPORT commands: the graphics window's right edge at x 610, the
// last black column of the wall's field, so that an entry too long for
// the field is cut there (the origin stays at 0,0, so the positions hold);
// then the whole screen again.
constexpr char kRipWallViewport[] = "!|v0000GY9P";
constexpr char kRipFullViewport[] = "!|v0000HR9P";

// The ANSI wall frame's interior holds 65 characters from column 9.
constexpr int kAnsiBoxWidth = 65;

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

// A control byte inside a RIPscrip command would end it (CR, LF) or reach
// the terminal's text side (ESC): every one is drawn as a blank.
void SendRipLine(CallerScreen& screen, int colour, std::string_view position,
                 const LineString& text) {
  LineString colourCommand = terminal::RipColourTable(colour);
  std::size_t room = LineString::kCapacity - colourCommand.size() - position.size();
  LineString printable = terminal::PrintableText(text.view());
  screen.SendJoinedLine(colourCommand, position,
                        terminal::RipTextParameter(printable.view(), room));
}

}  // namespace

platform::Status DrawRipWall(CallerScreen& screen, const WallStore& store,
                             const WallColours& colours) {
  SCRIV_TRY(screen.Pause(kRipLeadInMs));
  screen.SendLine(kRipWallViewport);
  for (std::size_t k = 0; k < kEntries; ++k) {
    const WallEntry& entry = store.entries[k];
    SendRipLine(screen, colours.author, kRipAuthorPositions[k], entry.author);
    SendRipLine(screen, colours.message, kRipMessagePositions[k], entry.message);
    SCRIV_TRY(screen.Pause(kRipEntryMs));
  }
  screen.SendLine(kRipFullViewport);
  return platform::Status::Ok();
}

namespace {

// Whether a backspace in an entry may move the cursor back: in a message
// it may (the cleaning of a typed line keeps backspaces, so a wall file
// can hold them), in an author's name it may not, or a name could draw
// itself over as another.
enum class Backspaces { kMoveBack, kBlank };

// An entry as a text terminal draws it in its place. Every control byte
// is drawn as a blank, except a backspace that may move back: that one is
// left out where it would move the cursor in front of the entry's first
// column. Nothing is drawn past column `width` of the entry (no limit when
// `width` is 0). Other bytes go as stored.
LineString TextEntry(const LineString& text, int width, Backspaces backspaces) {
  LineString out;
  int column = 0;
  for (char c : text.view()) {
    if (c == '\b' && backspaces == Backspaces::kMoveBack) {
      if (column == 0) continue;
      --column;
    } else {
      if (width > 0 && column == width) continue;
      ++column;
      if (terminal::IsControlByte(static_cast<uint8_t>(c))) c = ' ';
    }
    out.Append(c);
  }
  return out;
}

// "ESC[row;9H": the cursor to column 9 of `row`.
LineString AnsiPosition(int row) { return text::Join("\x1b[", text::IntToText(row), ";9H"); }

}  // namespace

platform::Status DrawAnsiWall(CallerScreen& screen, const WallStore& store,
                              const WallColours& colours) {
  int row = 2;
  for (const WallEntry& entry : store.entries) {
    screen.SendJoinedLine(AnsiPosition(row), terminal::AnsiColourOnBlack(colours.author),
                          TextEntry(entry.author, kAnsiBoxWidth, Backspaces::kBlank));
    screen.SendJoinedLine(AnsiPosition(row + 1), terminal::AnsiColourOnBlack(colours.message),
                          TextEntry(entry.message, kAnsiBoxWidth, Backspaces::kMoveBack));
    row += 2;
  }
  return platform::Status::Ok();
}

platform::Status DrawPlainWall(CallerScreen& screen, const WallStore& store, const WallColours&) {
  for (const WallEntry& entry : store.entries) {
    screen.SendLine(TextEntry(entry.author, 0, Backspaces::kBlank));
    screen.SendLine(TextEntry(entry.message, 0, Backspaces::kMoveBack));
  }
  return platform::Status::Ok();
}

void PrepareRipText(CallerScreen& screen) { screen.SendLine("!|Y02000400"); }

platform::Status SendDisplayFile(platform::Files& files, CallerScreen& screen,
                                 const std::string& name) {
  SCRIV_ASSIGN(text::TextReader reader,
               text::TextReader::Open(files, name, text::TextReader::LineEnds::kCrOrLf));
  std::size_t queued = 0;
  while (!reader.AtEnd()) {
    // A caller who has stopped reading gets nothing more: the rest of a
    // large file is neither read nor sent.
    SCRIV_TRY(screen.LineStatus());
    LineString line = reader.ReadLine();
    // A line cut short by a read failure is not sent: the run ends with
    // the failure, and what was sent before stays on the screen.
    SCRIV_TRY(reader.status());
    screen.SendLine(line);
    queued += line.size() + 2;
    if (queued >= kDisplayPiece) {
      SCRIV_TRY(screen.Flush());
      queued = 0;
    }
  }
  return reader.status();
}

}  // namespace wall
