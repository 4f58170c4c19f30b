#include "shared/wall_store/remote_posting.h"

#include <algorithm>
#include <optional>

#include "shared/terminal/printable_text.h"
#include "shared/wall_store/wall_log.h"

namespace wall {
namespace {

using platform::LocalTime;
using platform::Result;

// A posting in the wall's order with its time, when known.
struct Timed {
  WallEntry entry;
  std::optional<LocalTime> time;
};

LineString OneLine(const LineString& text) {
  std::string bytes = text.str();
  for (char& c : bytes) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return LineString(bytes);
}

// Where a posting of `time` goes in `wall`: before the oldest entry of a
// later time, or after all.
std::size_t PlaceOf(const std::vector<Timed>& wall, const LocalTime& time) {
  for (std::size_t k = 0; k < wall.size(); ++k) {
    if (wall[k].time && SecondsBetween(time, *wall[k].time) > 0) return k;
  }
  return wall.size();
}

}  // namespace

std::string RemoteRecord(const RemotePosting& posting) {
  return PostingLogRecord(OneLine(posting.poster), posting.time, OneLine(posting.rawLine));
}

Result<std::vector<std::string>> PlaceRemotePostings(platform::Files& files,
                                                     std::array<WallEntry, kEntries>& entries,
                                                     const std::vector<RemotePosting>& postings) {
  std::vector<std::string> records;
  if (postings.empty()) return records;
  WallStore standing;
  standing.entries = entries;
  SCRIV_ASSIGN(EntryRecords matched, MatchEntries(files, standing));
  // The postings alone, oldest first: the empty slots go, as a save closes
  // them up.
  std::vector<Timed> wall;
  for (std::size_t k = 0; k < kEntries; ++k) {
    if (IsEmptySlot(entries[k])) continue;
    std::optional<LocalTime> time;
    if (matched[k]) time = matched[k]->time;
    wall.push_back({entries[k], time});
  }
  for (const RemotePosting& posting : postings) {
    records.push_back(RemoteRecord(posting));
    WallEntry entry = posting.entry;
    // One line of the wall file: a line break would shift every entry
    // after it.
    entry.message.Truncate(std::min(kMessageLimit, entry.message.view().find_first_of("\r\n")));
    entry.author = terminal::PrintableText(entry.author.view());
    std::size_t place = PlaceOf(wall, posting.time);
    // Older than all on a full wall: it would go at once.
    if (place == 0 && wall.size() >= kEntries) continue;
    wall.insert(wall.begin() + static_cast<std::ptrdiff_t>(place), {entry, posting.time});
    if (wall.size() > kEntries) wall.erase(wall.begin());
  }
  entries = {};
  std::size_t to = kEntries - wall.size();
  for (const Timed& each : wall) entries[to++] = each.entry;
  return records;
}

}  // namespace wall
