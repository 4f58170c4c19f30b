// The record of a save in progress, ".Scrivlet.save" beside the wall.
//
// A save writes it, synced (its name in the folder too), before it changes
// the log or the wall, and removes it once both hold the posting, synced.
// A sysop's removal of an entry is saved the same way, its record going to
// the removals file in place of the log. A save may also give whole new
// contents for companion files of the folder (the echomail working files),
// which the journal holds too, so that they change with the wall. A
// program killed in between (or a power loss) leaves it behind, and the next
// program that loads or saves the wall completes that save from it first.
// So the wall and the log both hold a posting or neither does, whenever a
// program stops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wall {

inline constexpr char kJournalFileName[] = ".Scrivlet.save";

// Far more than a wall of ten full entries and its records take, with the
// echomail working files (a queue of at most 1 MB, a duplicate record of
// some hundred KB) beside them. A save whose journal would be longer is
// refused before anything changes.
inline constexpr std::size_t kJournalLimit = 2 * 1024 * 1024;

// At most this many companion files in one save.
inline constexpr std::size_t kCompanionLimit = 8;

// What the save is: a posting (its record goes to the log) or a removal (its
// record goes to the removals file).
enum class JournalKind { kPosting, kRemoval };

// A file of the wall's folder that a save replaces whole, under its exact
// name: 1 to 64 bytes of letters, digits, '.', '_' and '-', not starting
// with '.' (IsCompanionName).
struct CompanionFile {
  std::string name;
  std::string contents;

  friend bool operator==(const CompanionFile&, const CompanionFile&) = default;
};

struct SaveJournal {
  JournalKind kind = JournalKind::kPosting;
  uint64_t logSize = 0;  // the record's file's size before the record was appended
  std::string record;    // the records, as appended (one after the other)
  std::string wall;      // the new wall file, whole
  std::vector<CompanionFile> companions = {};  // each replaced whole, in order
};

// Whether `name` may name a companion file (see CompanionFile).
bool IsCompanionName(std::string_view name);

// A journal without companions is written as every earlier version wrote
// it; one with them in a second format that only this version reads.
std::string EncodeJournal(const SaveJournal& journal);

// The journal in `bytes`; nullopt for anything else: a journal cut short
// (its writer was killed before it was complete, so that save never began)
// or a file that is no journal at all.
std::optional<SaveJournal> DecodeJournal(std::string_view bytes);

}  // namespace wall
