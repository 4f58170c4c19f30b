/*
 * Lists the wall with the log record behind its entries, and takes one entry out of it. A removal
 * runs inside SaveWallChange: the callback checks the slot, looks up the poster, shifts the older
 * entries and returns the text to be recorded. A refusal leaves the callback as an ended status,
 * which RemoveEntry turns back into an ordinary result.
 */
#include "shared/wall_store/removal.h"

#include <string>

namespace wall {
namespace {

using platform::Result;
using platform::Status;

bool SameEntry(const WallEntry& a, const WallEntry& b) {
  return a.author.view() == b.author.view() && a.message.view() == b.message.view();
}

}  // namespace

std::string LoggedTime(const platform::LocalTime& t) {
  auto two = [](int value) { return text::TwoDigits(static_cast<uint16_t>(value)).str(); };
  // TwoDigits pads without cutting: 3 becomes "03", while 2026 keeps its four digits.
  return two(t.month) + "/" + two(t.day) + "/" + two(t.year) + " " + two(t.hour) + ":" +
         two(t.minute) + ":" + two(t.second);
}

std::string RemovalRecord(const platform::LocalTime& now, std::size_t number,
                          std::string_view command, const WallEntry& entry,
                          const std::optional<PostingRecord>& record) {
  std::string out = LoggedTime(now) + " entry " + std::to_string(number) + " removed by ";
  out += command;
  out += "; posted by ";
  if (record) {
    std::string when = LoggedTime(record->time);
    out += record->poster.str() + " on " + when.substr(0, when.find(' ')) + " at " +
           when.substr(when.find(' ') + 1);
  } else {
    out += "unknown";
  }
  out += "\r\n";
  out += entry.author.view();
  out += "\r\n";
  out += entry.message.view();
  out += "\r\n";
  return out;
}

Result<WallListing> ListWall(platform::Files& files) {
  WallListing listing;
  SCRIV_TRY(LoadWall(files, listing.store));
  SCRIV_ASSIGN(listing.records, MatchEntries(files, listing.store));
  return listing;
}

Result<RemovalResult> RemoveEntry(platform::Files& files, platform::Clock& clock,
                                  std::size_t number, const std::optional<WallEntry>& expected,
                                  std::string_view command) {
  RemovalResult result;
  // Tested before the subtraction below, since 0 - 1 would wrap to a huge index.
  if (number < 1 || number > kEntries) {
    result.outcome = RemovalOutcome::kEmptySlot;
    return result;
  }
  const platform::LocalTime now = clock.Now();
  const std::size_t slot = number - 1;
  WallStore store;
  // A refusal stops the save before anything changed; it comes back as
  // this status and is told apart from a failure by `refused`.
  bool refused = false;
  Status saved = SaveWallChange(
      files, JournalKind::kRemoval, store,
      [&](std::array<WallEntry, kEntries>& entries) -> Result<std::string> {
        result.entry = entries[slot];
        if (IsEmptySlot(entries[slot]) || (expected && !SameEntry(*expected, entries[slot]))) {
          result.outcome =
              IsEmptySlot(entries[slot]) ? RemovalOutcome::kEmptySlot : RemovalOutcome::kChanged;
          refused = true;
          return Status::End(platform::EndReason::kDeclined);
        }
        // Who posted it, from the log as it stands under the lock.
        WallStore standing;
        // Matched before the shift, so that records[slot] still belongs to the entry being
        // removed.
        standing.entries = entries;
        SCRIV_ASSIGN(EntryRecords records, MatchEntries(files, standing));
        result.record = records[slot];
        // Runs downwards, so each entry is copied before it is overwritten. For entry 4, slots 2,
        // 1, 0 go to 3, 2, 1, and entries 5 to 10 stay put.
        for (std::size_t i = slot; i > 0; --i) entries[i] = entries[i - 1];
        entries[0] = {};
        return RemovalRecord(now, number, command, result.entry, result.record);
      });
  // Must come before SCRIV_TRY, which would hand the refusal to the caller as a failed save.
  if (refused) return result;
  SCRIV_TRY(saved);
  return result;
}

}  // namespace wall
