// The wall: the ten latest postings in memory and in "Scrivlet.idx", and
// the sysop's log "Scrivlet.Log" that keeps every posting as typed.
//
// Several copies of the door may run at once in one folder (one per BBS
// node). A save therefore holds one lock for the wall and the log, re-reads
// the wall file as it stands, shifts the new posting into that, and puts a
// complete new wall file in place of the old one with a rename, so that no
// posting is lost and a failed write leaves the old file as it was.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/save_journal.h"

namespace wall {

using text::LineString;

inline constexpr char kWallFileName[] = "Scrivlet.idx";
inline constexpr char kLogFileName[] = "Scrivlet.Log";
// The sysop's record of every entry removed from the wall (see removal.h).
inline constexpr char kRemovalsFileName[] = "Removals.Log";
inline constexpr std::size_t kEntries = 10;
inline constexpr std::size_t kMessageLimit = 60;
inline constexpr char kAnonymousAuthor[] =
    "[\xfe"
    "Anonymous\xfe]";

struct WallEntry {
  LineString author;
  LineString message;
};

struct WallStore {
  std::array<WallEntry, kEntries> entries;  // [0] oldest, [9] newest
  // The wall file's version the entries were read from, when they are the
  // file's and that could be told: a save finding the file still at it
  // takes the entries as they are rather than reading it again.
  std::optional<platform::FileVersion> version;
};

// A caller's posting: the entry to add, its author as the wall shows it
// (the caller's name, or kAnonymousAuthor); and for the log, the line as
// typed and the name of the caller who posted it.
struct Posting {
  WallEntry entry;
  LineString rawLine;
  LineString poster;
};

// Fills the entries from the wall file, whose lines end in CR LF, CR or a
// lone LF (a wall edited by hand); a missing file leaves them empty.
platform::Status LoadWall(platform::Files& files, WallStore& store);

// What a program does with the wall as it stands, under the folder's lock:
// what it writes of it elsewhere is then in the order of the wall's changes.
using LockedLook = std::function<platform::Status(const WallStore& store)>;

// Calls `look` with the wall as it stands under the folder's lock, after
// completing any save cut off before; the wall is not changed.
platform::Status WithWallLocked(platform::Files& files, const LockedLook& look);

// Shifts the posting's entry in as the newest entry (the oldest goes only
// when all ten hold a posting; empty ones go first), rewrites the wall file
// and appends the posting to the log under its poster. The author is stored
// with its control bytes as blanks (terminal::PrintableText); the log names
// the poster as given. On a failure the wall file is left as it was.
platform::Status SaveWallAndLog(platform::Files& files, platform::Clock& clock, WallStore& store,
                                const Posting& posting);

// What else a posting's save writes, made under its lock from the entry as
// stored and the time it was entered: companion files (see SavedChange).
using PostingCompanions = std::function<platform::Result<std::vector<CompanionFile>>(
    const WallEntry& stored, const platform::LocalTime& when)>;

// SaveWallAndLog whose save also replaces the companions `companions`
// gives.
platform::Status SaveWallAndLog(platform::Files& files, platform::Clock& clock, WallStore& store,
                                const Posting& posting, const PostingCompanions& companions);

// What a save does to the wall as it stands under the lock: changes the
// entries and gives the record for the journal's file, or stops the save
// (with its status) before anything changed.
using WallChange =
    std::function<platform::Result<std::string>(std::array<WallEntry, kEntries>& entries)>;

// What a change made under the lock gives the save besides the entries:
// the records appended to RecordFileOf(kind), in order (none at all leaves
// that file alone), and companion files of the wall's folder, each
// replaced whole under its exact name (never through a link). A companion
// may not be the wall, the log or the removals file, nor be named twice.
struct SavedChange {
  std::vector<std::string> records;
  std::vector<CompanionFile> companions;
};
using CompanionWallChange =
    std::function<platform::Result<SavedChange>(std::array<WallEntry, kEntries>& entries)>;

// The save every change of the wall goes through, a posting's or a
// removal's: under the folder's lock, after completing any save cut off
// before, `change` is applied to the wall file as it stands; then the
// journal, the record (appended to RecordFileOf(kind)) and the new wall,
// each durable before the next. `store` is left holding the new wall.
// Five syncs: the journal and the folder for its name, the record's file,
// the new wall and the folder for its rename.
platform::Status SaveWallChange(platform::Files& files, JournalKind kind, WallStore& store,
                                const WallChange& change);

// The same save with companions: the journal holds them too, and after the
// records each is replaced (its new file synced, then the folder), before
// the wall. So 5 + 2 x (companions) syncs, one fewer without records. A
// failure before any companion took its place undoes the save as above;
// one after keeps the journal, and the next load or save completes it.
// A journal longer than kJournalLimit is refused before anything changed.
platform::Status SaveWallChange(platform::Files& files, JournalKind kind, WallStore& store,
                                const CompanionWallChange& change);

// Whether `companions` may go with a save: names as IsCompanionName has
// them, none the name of the wall, the log or the removals file (in any
// case), none named twice.
bool CompanionsAllowed(const std::vector<CompanionFile>& companions);

// A posting's record in the log: "POSTER on MM/DD/YYYY at HH:MM:SS
// entered:" and CR LF, then the line and CR LF.
std::string PostingLogRecord(const LineString& poster, const platform::LocalTime& t,
                             const LineString& rawLine);

// What an update makes of a companion file's contents (nullopt: there is
// no such file), under the lock: the new contents, or nullopt to leave it.
using CompanionUpdate = std::function<platform::Result<std::optional<std::string>>(
    const std::optional<std::string>& contents)>;

// Changes one companion file alone, the wall untouched: under the folder's
// lock, after completing any save cut off before (whose journal may hold a
// newer copy of it), `update` is given its contents and its answer, when
// there is one and it differs, replaces the file (durable). A file longer
// than kJournalLimit is given cut there plus a byte, which no companion's
// reader takes.
platform::Status UpdateCompanion(platform::Files& files, const std::string& name,
                                 const CompanionUpdate& update);

// The file a journal of `kind` puts its record in: the log or the
// removals file.
const char* RecordFileOf(JournalKind kind);

}  // namespace wall
