/*
 * Lists the wall's slots and removes the entry in a chosen one, either as script commands that
 * print lines and return an exit code, or as a screen that loops until the sysop enters a blank
 * line. Both number the slots from 1, remove through wall::RemoveEntry and then have the web wall
 * written. The screen also passes the entry it showed, so that a slot that has changed since is
 * not emptied by mistake.
 */
#include "config_tool/moderation.h"

#include <optional>

#include "shared/terminal/printable_text.h"
#include "shared/web_wall/web_publish.h"

namespace config_tool {
namespace {

using platform::Result;
using platform::Status;
using text::LineString;

constexpr int kExitEmptySlot = 1;
// Returned when the argument is not a slot number, be it malformed or out of range.
constexpr int kExitBadNumber = 106;

// 1 to kEntries, in decimal digits only.
std::optional<std::size_t> EntryNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  // Two characters at most, so the value cannot pass 99: "07" gives 7, "007" is refused.
  if (text.empty() || text.size() > 2) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  // Zero must be refused here, because callers subtract 1 to index the slots.
  if (value < 1 || value > wall::kEntries) return std::nullopt;
  return value;
}

// Names, messages and typed text go through this before they are printed.
std::string Shown(std::string_view bytes) { return terminal::PrintableText(bytes).str(); }

// The failing file's report on standard error, and its error number.
int FileFailure(platform::Platform& platform, const Status& status) {
  // Expects a failed status. Endings other than a file error have no number to give and return
  // 255.
  const platform::Ending& ending = status.ending();
  if (!ending.report.empty()) {
    platform.errors.Write(ending.report);
    platform.errors.Write("\n");
    platform.errors.Flush();
  }
  return ending.reason == platform::EndReason::kFileError ? platform::ToInt(ending.error) : 255;
}

// Does not flush; the caller does so after its last line.
void Print(platform::Platform& platform, const std::string& line) {
  platform.screen.Write(line);
  platform.screen.Write("\n");
}

// The moderation screen's list: a line per slot, as --list has it but in
// columns.
void ShowListing(terminal::LocalConsole& console, const wall::WallListing& listing) {
  // Resets the colours, clears the screen and goes to its top left corner, which also wipes the
  // previous round's messages.
  console.LocalWrite("\x1b[0m\x1b[2J\x1b[1;1H");
  console.LocalWriteLine("The wall, top (oldest) to bottom (newest):");
  console.LocalWriteLine("");
  for (std::size_t k = 0; k < wall::kEntries; ++k) {
    const wall::WallEntry& entry = listing.store.entries[k];
    // Pads 1 to 9 so that they line up with 10.
    std::string line = (k + 1 < 10 ? " " : "") + std::to_string(k + 1) + "  ";
    if (wall::IsEmptySlot(entry)) {
      line += "(empty)";
    } else {
      // An entry may have no posting record; time and poster are then shown as unknown.
      const std::optional<wall::PostingRecord>& record = listing.records[k];
      line += record ? wall::LoggedTime(record->time) : std::string("unknown            ");
      line += "  " + (record ? Shown(record->poster.view()) : std::string("unknown"));
      // A filled slot takes two lines: this one, then the indented name and message in the same
      // variable. An empty slot takes one.
      console.LocalWriteLine(LineString(line));
      line = "    " + Shown(entry.author.view()) + ": " + Shown(entry.message.view());
    }
    console.LocalWriteLine(LineString(line));
  }
  console.LocalWriteLine("");
}

}  // namespace

// Five fields set apart by tabs: number, time, poster, author, message. An empty slot has two, as
// in "3", tab, "empty", so a script must look at the second field first.
std::string ListingLine(std::size_t number, const wall::WallEntry& entry,
                        const std::optional<wall::PostingRecord>& record) {
  std::string line = std::to_string(number) + "\t";
  if (wall::IsEmptySlot(entry)) return line + "empty";
  line += record ? wall::LoggedTime(record->time) : std::string("unknown");
  line += "\t" + (record ? Shown(record->poster.view()) : std::string("unknown"));
  line += "\t" + Shown(entry.author.view()) + "\t" + Shown(entry.message.view());
  return line;
}

int RunListCommand(platform::Platform& platform) {
  Result<wall::WallListing> listing = wall::ListWall(platform.files);
  // The whole wall is read before the first line is printed, so a failure leaves no partial list.
  if (!listing.ok()) return FileFailure(platform, listing.status());
  for (std::size_t k = 0; k < wall::kEntries; ++k) {
    Print(platform, ListingLine(k + 1, listing->store.entries[k], listing->records[k]));
  }
  platform.screen.Flush();
  return 0;
}

int RunRemoveCommand(platform::Platform& platform, std::string_view number) {
  // Checked before any file is touched.
  std::optional<std::size_t> chosen = EntryNumber(number);
  if (!chosen) {
    platform.errors.Write(
        "scrivcfg --remove takes the number of an entry, 1 to 10, as "
        "scrivcfg --list numbers them.\n");
    platform.errors.Flush();
    return kExitBadNumber;
  }
  // This command has shown no entry to compare with, so it passes nullopt.
  Result<wall::RemovalResult> removed =
      wall::RemoveEntry(platform.files, platform.clock, *chosen, std::nullopt, kRemoveCommand);
  if (!removed.ok()) return FileFailure(platform, removed.status());
  if (removed->outcome != wall::RemovalOutcome::kRemoved) {
    platform.errors.Write("Entry " + std::to_string(*chosen) + " is empty: nothing was removed.\n");
    platform.errors.Flush();
    return kExitEmptySlot;
  }
  // Built from what the removal returned, as the slot no longer holds the entry.
  std::string line = ListingLine(*chosen, removed->entry, removed->record);
  Print(platform, "Removed " + line);
  platform.screen.Flush();
  // The removal already stands, so a problem here is only reported and the exit code stays 0.
  web_wall::WriteWebWallAfterChange(platform.files, [&platform](const std::string& problem) {
    platform.errors.Write("scrivcfg: " + Shown(problem) + "\n");
    platform.errors.Flush();
  });
  return 0;
}

Status ModerateWall(terminal::LocalConsole& console, terminal::ConsoleLineState& line,
                    platform::Files& files) {
  // Kept for the next round, since the redraw would wipe a message printed at once.
  std::string outcome;
  for (;;) {
    // Read again each round, so the numbers match the wall after a removal.
    SCRIV_ASSIGN(wall::WallListing listing, wall::ListWall(files));
    ShowListing(console, listing);
    if (!outcome.empty()) console.LocalWriteLine(LineString(outcome));
    console.LocalWrite("Number of the entry to remove (Enter: back to the menu): ");
    SCRIV_ASSIGN(LineString typed, terminal::ReadConsoleLine(console, line));
    console.LocalWriteLine("");
    if (typed.view().find_first_not_of(" \r") == std::string_view::npos) return Status::Ok();
    std::optional<std::size_t> chosen = EntryNumber(typed.view());
    // The first test guards the second: without a number there is no slot to look at.
    if (!chosen || wall::IsEmptySlot(listing.store.entries[*chosen - 1])) {
      outcome = "There is no entry " + Shown(typed.view()) + ": type a number from the list.";
      continue;
    }
    // The entry as the sysop saw it, handed to RemoveEntry after the answer; a caller may post in
    // between.
    const wall::WallEntry entry = listing.store.entries[*chosen - 1];
    console.LocalWrite(LineString("Remove entry " + std::to_string(*chosen) + ", \"" +
                                  Shown(entry.message.view()) + "\"? (y/n) "));
    uint8_t key = 0;
    // Other keys are ignored, so Enter does not count as an answer.
    do {
      SCRIV_ASSIGN(key, console.WaitKey());
    } while (key != 'y' && key != 'Y' && key != 'n' && key != 'N');
    if (key == 'n' || key == 'N') {
      outcome = "Nothing was removed.";
      continue;
    }
    SCRIV_ASSIGN(wall::RemovalResult removed,
                 wall::RemoveEntry(files, console.clock(), *chosen, entry, kMenuCommand));
    outcome = removed.outcome == wall::RemovalOutcome::kRemoved
                  ? "Entry " + std::to_string(*chosen) + " was removed (recorded in " +
                        wall::kRemovalsFileName + ")."
                  : std::string(
                        "The wall changed since this list (a caller posted): nothing was "
                        "removed. Look again.");
    // Runs after outcome is set, because the callback appends its problem to that text.
    if (removed.outcome == wall::RemovalOutcome::kRemoved) {
      web_wall::WriteWebWallAfterChange(
          files, [&outcome](const std::string& problem) { outcome += " " + Shown(problem); });
    }
  }
}

}  // namespace config_tool
