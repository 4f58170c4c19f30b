// The sysop's log read from its end, and the wall's entries matched to the
// log records of the postings that made them.
//
// A save writes the wall and the log under one lock, so the wall's entries,
// newest first, were made by log records in the same order, newest first.
// The wall file holds no id: an entry is matched to a record by making the
// entry again from the record as the save made it (the line cleaned as the
// door cleans it, cut to 60 bytes, the name's control bytes as blanks, or
// the anonymous author) and comparing. A "<BEEP>" in the entry stands for
// any text (a censored word: the word list may have changed since), and so
// does a piece of one cut off at the 60th byte. The newest entry takes the
// newest record that makes it; each older entry the newest record before
// that one which makes it. An entry no record makes (a log rotated since,
// a hand edit) has no record; the next older entry is then looked for from
// where the last match was.
//
// A posting from another board is logged under "NAME@BOARD (ADDRESS)" and
// shown as "NAME@BOARD"; it goes on the wall by its time, not as the
// newest, so its record may come after those of newer entries. An entry of
// that form left without a record by the walk above takes the newest record
// of that form no other entry took that makes it.
//
// Only the log's last kLogWindow bytes are read, from the end backwards,
// and only as far as the oldest match: a posting stays within them unless
// over a thousand postings made after it were removed while it stayed on
// the wall (a record takes at most about 600 bytes). A line that cannot be
// a record (longer than any record's, or a header that does not parse) is
// passed over, so a hostile log gives "no record" and nothing worse.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

inline constexpr uint64_t kLogWindow = 1024 * 1024;

// One posting's record in the log.
struct PostingRecord {
  LineString poster;         // the caller's name as the drop file gave it
  LineString rawLine;        // the line as typed
  platform::LocalTime time;  // when it was entered, as logged
  uint64_t offset = 0;       // where the record starts in the log
};

// The log's posting records, newest first.
class LogWalk {
 public:
  // A walk of `file`; none (no records) without one.
  explicit LogWalk(std::unique_ptr<platform::ReadableFile> file);
  // The walk of the folder's log; a missing log has no records.
  static platform::Result<LogWalk> Open(platform::Files& files);

  // The next older record; nullopt at the start of the log or of its last
  // kLogWindow bytes.
  platform::Result<std::optional<PostingRecord>> Older();
  // Goes back to just before the record at `offset` (one Older gave).
  void ResumeBefore(uint64_t offset) { end_ = offset; }
  // Goes back to the log's end.
  void Restart() { end_ = size_; }
  // How many bytes of the log the walk has read.
  uint64_t bytesRead() const { return bytesRead_; }

 private:
  // The line that ends at end_ (its LF dropped), moving end_ to its start;
  // nullopt when none is whole within the window. `tooLong` when it is
  // longer than any record's line (its bytes are not kept).
  platform::Result<std::optional<std::string>> PreviousLine(bool& tooLong);
  platform::Result<int> ByteAt(uint64_t offset);

  std::unique_ptr<platform::ReadableFile> file_;
  bool sized_ = false;
  uint64_t size_ = 0;
  uint64_t floor_ = 0;  // the window's first byte
  uint64_t end_ = 0;    // the walk has given what lies from here on
  uint64_t blockStart_ = 0;
  std::string block_;
  uint64_t bytesRead_ = 0;
};

// The log record of "NAME on MM/DD/YYYY at HH:MM:SS entered:" and the line
// after it (its CR LF taken off); nullopt when `header` is no such line.
std::optional<PostingRecord> ParseRecord(std::string_view header, std::string_view line);

// Whether the save of `record` made `entry`, as the wall file gives it back.
// A poster of another board's form makes an entry under its name without
// the address, as well as under the whole poster (a local caller so named).
bool RecordMadeEntry(const PostingRecord& record, const WallEntry& entry);

// The author another board's posting is shown under, when `poster` is of
// its form: "NAME@BOARD (ZONE:NET/NODE)" or "... (ZONE:NET/NODE.POINT)",
// with an '@' before the address, gives "NAME@BOARD"; nullopt otherwise.
std::optional<std::string_view> RemoteAuthorOf(std::string_view poster);

// Whether the slot holds no entry (both its lines empty).
bool IsEmptySlot(const WallEntry& entry);

// The record of each of the wall's entries ([0] oldest, as the wall),
// nullopt for an empty slot or an entry no record in the window makes.
using EntryRecords = std::array<std::optional<PostingRecord>, kEntries>;
platform::Result<EntryRecords> MatchEntries(platform::Files& files, const WallStore& store);
platform::Result<EntryRecords> MatchEntries(LogWalk& walk, const WallStore& store);

// Seconds from `earlier` to `later`, both local times as logged.
int64_t SecondsBetween(const platform::LocalTime& earlier, const platform::LocalTime& later);

}  // namespace wall
