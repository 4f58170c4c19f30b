// Postings from other boards of the echo area, put on the wall by their
// time among its entries.
//
// A local posting is the newest entry when it is saved; one from another
// board may have been written before some of the entries, and travelled
// since. The entries' own times come from the log (the records that made
// them, as MatchEntries finds them); the posting goes after every entry of
// its time or earlier and before the first later one. An entry no record
// made keeps its place between its neighbours. So a posting newer than all
// is the newest entry, and one older than all on a full wall is not shown
// (it would be the oldest, which the wall then loses) but still logged.
//
// Its log record is a local posting's two lines under the poster
// "NAME@BOARD (ADDRESS)", with the posting's own time, so that the log's
// readers (the match, moderation, the sysop) take it as any other.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

struct RemotePosting {
  WallEntry entry;           // author "NAME@BOARD", the message as the wall shows it
  LineString rawLine;        // the line as received
  LineString poster;         // "NAME@BOARD (ADDRESS)", as the log names it
  platform::LocalTime time;  // when it was written, as this board's local time
};

// The posting's log record. A CR or LF in the poster or the line is
// logged as a blank: a record is always two lines.
std::string RemoteRecord(const RemotePosting& posting);

// Puts each of `postings`, in order, among `entries` (the wall as it
// stands under the save's lock, [0] oldest) by its time, the entries'
// times read from the folder's log in `files`; gives their records, in the
// same order, for the save to append. The entry is stored as a local
// posting's: its message cut to 60 bytes (and at a line break, which a
// wall line cannot hold), its author's control bytes as blanks.
platform::Result<std::vector<std::string>> PlaceRemotePostings(
    platform::Files& files, std::array<WallEntry, kEntries>& entries,
    const std::vector<RemotePosting>& postings);

}  // namespace wall
