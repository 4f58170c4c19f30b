// The flood limit: a caller who already holds enough of the wall's entries,
// or who posted a short while ago, is not asked to post again. Both come
// from the log (wall_log.h): an anonymous entry counts for its poster too.
// Off unless the sysop sets it (the door's /E and /W options).
#pragma once

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/status.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/wall_store.h"

namespace wall {

struct FloodLimit {
  int entries = 0;  // a caller holding this many entries may not post; 0: no limit
  int minutes = 0;  // a caller who posted within this many minutes may not; 0: no limit
};

enum class FloodVerdict { kMayPost, kHoldsEntries, kPostedRecently };

// Whether `caller` (the name as the drop file gives it, as the log has it)
// may post on `store` now. A log that cannot be read stops with its error.
platform::Result<FloodVerdict> CheckFlood(platform::Files& files, platform::Clock& clock,
                                          const WallStore& store, const LineString& caller,
                                          const FloodLimit& limit);

}  // namespace wall
