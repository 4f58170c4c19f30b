// The sysop's moderation of the wall: its entries listed with who posted
// each and when (from the log), and one entry removed.
//
// A removal goes through the same save as a posting (SaveWallChange): under
// the folder's lock, with its own kind of journal, so that a program killed
// at any moment leaves the old wall or the new one and the next run
// completes or drops the removal as it does a posting's save. The entries
// older than the one removed move up one place (towards the newest) and the
// oldest slot becomes empty.
//
// Every removal is recorded in "Removals.Log" beside the log, never in the
// log: the log holds postings only, so no reader of it (the match of
// wall_log.h, the save's completion, a sysop's script that takes its lines
// two by two) can take a removal for a posting. A record is three lines,
// each ended by CR LF:
//
//   MM/DD/YYYY HH:MM:SS entry N removed by COMMAND; posted by NAME on MM/DD/YYYY at HH:MM:SS
//   the entry's author line, as the wall held it
//   the entry's message line, as the wall held it
//
// with "posted by unknown" when no log record made the entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/wall_store/wall_log.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

// The wall as the sysop's list shows it: the entries, [0] oldest (number 1,
// at the top of the wall), and the record of each.
struct WallListing {
  WallStore store;
  EntryRecords records;
};

// Loads the wall (completing a save cut off before) and matches its entries
// to the log.
platform::Result<WallListing> ListWall(platform::Files& files);

enum class RemovalOutcome {
  kRemoved,
  kEmptySlot,  // the slot holds no entry: nothing was removed
  kChanged,    // the slot no longer holds the entry expected: nothing was removed
};

struct RemovalResult {
  RemovalOutcome outcome = RemovalOutcome::kRemoved;
  WallEntry entry;                      // what the slot held
  std::optional<PostingRecord> record;  // the log record that made it, if found
};

// Removes entry `number` (1 to kEntries, as listed) from the wall as it
// stands under the lock, and records the removal as made by `command`
// (the words that name the sysop's command in the record). With `expected`,
// the slot must still hold that entry (a door may have posted since the
// sysop's list, moving every entry up).
platform::Result<RemovalResult> RemoveEntry(platform::Files& files, platform::Clock& clock,
                                            std::size_t number,
                                            const std::optional<WallEntry>& expected,
                                            std::string_view command);

// The removal record described above.
std::string RemovalRecord(const platform::LocalTime& now, std::size_t number,
                          std::string_view command, const WallEntry& entry,
                          const std::optional<PostingRecord>& record);

// "MM/DD/YYYY HH:MM:SS", as the log writes a time.
std::string LoggedTime(const platform::LocalTime& t);

}  // namespace wall
