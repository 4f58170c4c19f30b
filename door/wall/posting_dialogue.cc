#include "door/wall/posting_dialogue.h"

#include "door/screens/ansi_screens.h"
#include "door/screens/rip_scenes.h"
#include "door/wall/censor.h"
#include "door/wall/wall_render.h"
#include "platform/ascii.h"
#include "platform/control_bytes.h"
#include "shared/terminal/key_input.h"
#include "shared/terminal/line_input.h"
#include "shared/terminal/output.h"

namespace wall {
namespace {

using session::Door;
using session::TerminalMode;

constexpr int kNoticeMs = 1000;
using platform::kBackspace;
using platform::kCr;

// Bold yellow on black, after an attribute reset.
constexpr char kNoticeColour[] = "\x1b[0;1;33;40m";

// The plain-text caller's own texts.
constexpr char kPlainPrompt[] = "Your line for the wall (Enter posts it, ESC cancels):";
constexpr char kPlainAnonymousQuestion[] = "Post it anonymously? (y/n): ";

void Text(Door& door, const LineString& text) {
  terminal::SendText(door.port, door.settings.localMode, door.settings.portNumber, text);
}

void Line(Door& door, const LineString& text) {
  terminal::SendLine(door.port, door.settings.localMode, door.settings.portNumber, text);
}

void Joined(Door& door, const LineString& first, const LineString& second,
            const LineString& third) {
  terminal::SendJoinedText(door.port, door.settings.localMode, door.settings.portNumber, first,
                           second, third);
}

platform::Result<uint8_t> Key(Door& door) {
  return terminal::GetKey(door.port, door.settings.localMode, door.settings.portNumber);
}

platform::Status Pause(Door& door) {
  return door.port.Wait(door.settings.localMode, door.settings.portNumber, kNoticeMs);
}

// Waits for y or n, asking again in ANSI mode after any other key; true
// for a yes.
platform::Result<bool> AskToWrite(Door& door, TerminalMode mode) {
  for (;;) {
    if (mode == 'A') {
      Joined(door, "\x1b[24;4H", "\x1b[1;33;40m", "Do ya wanna put something on the wall? (y/n) :");
      Text(door, "\x1b[24;51H");
    }
    SCRIV_ASSIGN(uint8_t key, Key(door));
    if (key == 'N' || key == 'n') return false;
    if (key == 'Y' || key == 'y') return true;
  }
}

// The farewell after a no, the same in every mode; ends the run.
platform::Status DeclineEnding(Door& door) {
  Joined(door, "\x1b[24;4H", "\x1b[K", "");
  Joined(door, "\x1b[24;3H", "", "Fine! Then Don't");
  SCRIV_TRY(Pause(door));
  Text(door, "\x1b[2J");
  Text(door, "\x1b[0m");
  return platform::Status::End(platform::ExitCode::kNormal);
}

// The entry screen of the mode, then the typed line.
platform::Result<LineString> ReadPosting(Door& door, TerminalMode mode) {
  const session::SessionSettings& s = door.settings;
  terminal::PortDriver& port = door.port;
  switch (mode) {
    case 'R':
      if (s.useBuiltInScreens) {
        screens::DrawRipInputScene(port, s.localMode, s.portNumber);
      } else {
        SCRIV_TRY(SendDisplayFile(door.files, port, s.localMode, s.portNumber, "ENTER.RIP"));
      }
      return terminal::ReadLineRip(port, s.localMode, s.portNumber);
    case 'A':
      if (!s.useBuiltInScreens) {
        SCRIV_TRY(SendDisplayFile(door.files, port, s.localMode, s.portNumber, "Enter.ans"));
      } else if (s.normGraphics) {
        screens::DrawAnsiInputScreenNorm(port, s.localMode, s.portNumber);
      } else {
        screens::DrawAnsiInputScreen(port, s.localMode, s.portNumber);
      }
      Text(door, "\x1b[4;8H");
      Text(door, "\x1b[0;1;33;40m>");
      return terminal::ReadLineAnsi(port, s.localMode, s.portNumber);
    default:
      Line(door, "");
      Line(door, kPlainPrompt);
      return terminal::ReadLinePlain(port, s.localMode, s.portNumber);
  }
}

bool Kept(uint8_t c) { return c == kBackspace || c == kCr || (c >= 0x20 && c <= 0x7d); }

}  // namespace

std::optional<LineString> CleanText(const LineString& line) {
  LineString cut = line;
  cut.Truncate(kCleanedLength);
  if (cut.size() < kShortestLine) return std::nullopt;
  LineString kept;
  int dropped = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (Kept(cut[i])) {
      kept.Append(static_cast<char>(cut[i]));
    } else if (++dropped > kDroppedBytesAllowed) {
      return LineString();
    }
  }
  while (kept.size() < cut.size()) kept.Append(' ');
  return kept;
}

platform::Result<LineString> CleanLine(Door& door, const LineString& line, TerminalMode mode) {
  std::optional<LineString> cleaned = CleanText(line);
  if (!cleaned) return AbortNothingSaid(door, mode);
  return *cleaned;
}

platform::Status AskAnonymous(Door& door, TerminalMode mode) {
  WallEntry& pending = door.wall.pendingEntry;
  for (;;) {
    if (mode == 'R') {
      screens::DrawRipAnonymousScene(door.port, door.settings.localMode, door.settings.portNumber);
    } else if (mode == 'A') {
      Joined(door, "\x1b[8;4H", kNoticeColour, "  Would you like this to be Anonymous? (y/n): ");
    } else {
      Text(door, kPlainAnonymousQuestion);
    }
    if (mode != 'I') Text(door, "\x1b[8;50H");
    uint8_t answer = 0;
    do {
      SCRIV_ASSIGN(uint8_t key, Key(door));
      answer = static_cast<uint8_t>(platform::UpperCase(static_cast<char>(key)));
      // A plain terminal's line ends (the LF after a CR) are no answer.
    } while (mode == 'I' && answer < 0x20);
    pending.author = answer == 'Y' ? LineString(kAnonymousAuthor) : door.settings.userName;
    if (mode == 'I') {
      bool valid = answer == 'Y' || answer == 'N';
      Line(door, valid ? LineString(std::string(1, static_cast<char>(answer))) : LineString());
    }
    if (answer == 'Y' || answer == 'N') return platform::Status::Ok();
  }
}

platform::Status ShowUpdating(Door& door, TerminalMode mode) {
  if (mode == 'I') {
    Line(door, "Updating Scrivlet!");
    return Pause(door);
  }
  if (mode == 'R') Line(door, "!|*");
  Text(door, "\x1b[2J");
  Joined(door, "\x1b[12;31H", kNoticeColour, "Updating Scrivlet!");
  return Pause(door);
}

platform::Status AbortNothingSaid(Door& door, TerminalMode mode) {
  constexpr char kNotice[] = "Nothing said! Aborting Update! Shame on you!";
  if (mode == 'I') {
    Line(door, kNotice);
  } else {
    if (mode == 'R') Line(door, "!|*");
    Text(door, "\x1b[2J");
    Joined(door, "\x1b[12;18H", kNoticeColour, kNotice);
  }
  SCRIV_TRY(Pause(door));
  return platform::Status::End(platform::ExitCode::kNormal);
}

platform::Status RunPostingDialogue(Door& door, TerminalMode mode) {
  SCRIV_ASSIGN(bool yes, AskToWrite(door, mode));
  if (!yes) return DeclineEnding(door);
  SCRIV_ASSIGN(LineString line, ReadPosting(door, mode));
  if (line.empty()) return AbortNothingSaid(door, mode);
  door.wall.rawLine = line;
  SCRIV_ASSIGN(LineString cleaned, CleanLine(door, line, mode));
  if (door.settings.censorOn) {
    SCRIV_ASSIGN(cleaned, CensorLine(door.files, cleaned));
  }
  door.wall.pendingEntry.message = cleaned;
  if (door.settings.allowAnonymous) SCRIV_TRY(AskAnonymous(door, mode));
  SCRIV_TRY(ShowUpdating(door, mode));
  return SaveWallAndLog(door.files, door.clock, door.wall, door.settings.userName,
                        door.settings.allowAnonymous);
}

}  // namespace wall
