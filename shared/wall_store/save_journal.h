// The record of a save in progress, ".Scrivlet.save" beside the wall.
//
// A save writes it, synced (its name in the folder too), before it changes
// the log or the wall, and removes it once both hold the posting, synced.
// A sysop's removal of an entry is saved the same way, its record going to
// the removals file in place of the log. A
// program killed in between (or a power loss) leaves it behind, and the next
// program that loads or saves the wall completes that save from it first.
// So the wall and the log both hold a posting or neither does, whenever a
// program stops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wall {

inline constexpr char kJournalFileName[] = ".Scrivlet.save";

// Far more than a wall of ten full entries and one log record take.
inline constexpr std::size_t kJournalLimit = 16 * 1024;

// What the save is: a posting (its record goes to the log) or a removal (its
// record goes to the removals file).
enum class JournalKind { kPosting, kRemoval };

struct SaveJournal {
  JournalKind kind = JournalKind::kPosting;
  uint64_t logSize = 0;  // the record's file's size before the record was appended
  std::string record;    // the record, as appended
  std::string wall;      // the new wall file, whole
};

std::string EncodeJournal(const SaveJournal& journal);

// The journal in `bytes`; nullopt for anything else: a journal cut short
// (its writer was killed before it was complete, so that save never began)
// or a file that is no journal at all.
std::optional<SaveJournal> DecodeJournal(std::string_view bytes);

}  // namespace wall
