// The wall written for the board's web server, where Webwall.cfg says
// (web_settings.h), by every program that changes the wall: the door after
// a posting, the toss after postings from other boards, scrivcfg after a
// removal or new colours, and "scrivlet --web" on demand.
//
// The files are made from the wall as it stands under the folder's lock
// (a save cut off before completed first), each entry's time and board
// from the log and the colours from Scrivlet.cfg, and written under that
// lock: two programs writing at once write in the order of the wall's
// changes, so the last to write leaves the newest wall. Each file is
// replaced whole (a new file synced, then renamed over the old one, which
// keeps its permissions), so a web server or a kill at any moment meets
// the old file or the new one, never part of either; one already holding
// the same bytes is left alone. As with the wall's own files, a symbolic
// link in a file's place is refused (error 5).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/status.h"
#include "shared/web_wall/web_settings.h"
#include "shared/web_wall/web_wall.h"

namespace web_wall {

// The files of the wall `store`, with its entries' records from the log:
// the page's bytes and the JSON's (empty where the settings name none).
struct WebFiles {
  std::string page;
  std::string json;
};
platform::Result<WebFiles> MakeWebFiles(platform::Files& files, const wall::WallStore& store,
                                        const WebSettings& settings, const WebColours& colours);

// Whether a write first removes the temporaries that writes killed before
// their rename left beside the files (".NAME.XXXXXX"). That reads the web
// folder, which may hold a whole site, so only "scrivlet --web" does it:
// a change of the wall reads no folder.
enum class Leftovers { kLeft, kRemoved };

// Writes the files `settings` names from the wall as it stands, as above.
platform::Status PublishWall(platform::Files& files, const WebSettings& settings,
                             const WebColours& colours, Leftovers leftovers = Leftovers::kLeft);

struct WebWrite {
  bool written = false;                  // Webwall.cfg names a file, and it was written
  std::optional<std::string> malformed;  // the sysop's line about a malformed Webwall.cfg
};

// Reads Webwall.cfg and, when it names a page or a JSON file, writes them
// in `colours`, or without them in those of Scrivlet.cfg (14 and 11
// without one). A read or write failure is its run-time error.
platform::Result<WebWrite> WriteWebWall(platform::Files& files,
                                        Leftovers leftovers = Leftovers::kLeft,
                                        const std::optional<WebColours>& colours = std::nullopt);

// WriteWebWall after a change of the wall, which stands whatever becomes
// of the web files: each problem is one line for `say` (the files are then
// left as they were, to be written again at the next change). `colours`
// are those of the program's Scrivlet.cfg when it holds them already.
void WriteWebWallAfterChange(platform::Files& files,
                             const std::function<void(const std::string&)>& say,
                             const std::optional<WebColours>& colours = std::nullopt);

}  // namespace web_wall
