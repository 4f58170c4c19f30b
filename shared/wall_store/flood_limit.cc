/*
 * Decides whether a caller may post from the log's records, first matched to the wall's entries
 * for the count, then walked newest first for the time.
 */
#include "shared/wall_store/flood_limit.h"

#include "shared/wall_store/wall_log.h"

namespace wall {

platform::Result<FloodVerdict> CheckFlood(platform::Files& files, platform::Clock& clock,
                                          const WallStore& store, const LineString& caller,
                                          const FloodLimit& limit) {
  if (limit.entries <= 0 && limit.minutes <= 0) return FloodVerdict::kMayPost;
  SCRIV_ASSIGN(LogWalk walk, LogWalk::Open(files));
  if (limit.entries > 0) {
    SCRIV_ASSIGN(EntryRecords records, MatchEntries(walk, store));
    int held = 0;
    for (const std::optional<PostingRecord>& record : records) {
      // An entry without a matching record counts for nobody.
      if (record && record->poster.view() == caller.view()) ++held;
    }
    if (held >= limit.entries) return FloodVerdict::kHoldsEntries;
  }
  if (limit.minutes > 0) {
    const platform::LocalTime now = clock.Now();
    // Widened before multiplying, so a large limit cannot overflow an int.
    const int64_t window = int64_t{limit.minutes} * 60;
    // MatchEntries was given the same walk, so it must start over.
    walk.Restart();
    // Newest first: the walk ends at the first record older than the limit.
    for (;;) {
      SCRIV_ASSIGN(std::optional<PostingRecord> record, walk.Older());
      if (!record) break;
      const int64_t ago = SecondsBetween(record->time, now);
      // The limit itself is outside: at 20 minutes, a posting 1200 seconds old no longer blocks.
      if (ago >= window) break;
      if (record->poster.view() == caller.view()) return FloodVerdict::kPostedRecently;
    }
  }
  return FloodVerdict::kMayPost;
}

}  // namespace wall
