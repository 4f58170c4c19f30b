/*
 * Turns the stored wall into the web server's files. WriteWebWall reads the settings and picks the
 * colours, then PublishWall takes the wall's lock and, inside it, has MakeWebFiles build the bytes
 * in memory and Put bring each file up to date. Failures travel up as a status, and
 * WriteWebWallAfterChange turns them into lines of text for its caller.
 */
#include "shared/web_wall/web_publish.h"

#include <memory>

#include "shared/config_file/config_file.h"
#include "shared/wall_store/wall_log.h"

namespace web_wall {
namespace {

// Whether `path` holds exactly `bytes` (a file that cannot be read is taken
// to differ: writing it says why).
bool Holds(platform::Files& files, const std::string& path, const std::string& bytes) {
  platform::Result<std::unique_ptr<platform::ReadableFile>> opened = files.OpenIfThere(path);
  // Success with a null pointer means there is no such file, which differs from any bytes, even
  // none.
  if (!opened.ok() || !*opened) return false;
  // One byte more tells a longer file.
  platform::Result<std::string> held = (*opened)->ReadUpTo(bytes.size() + 1);
  return held.ok() && *held == bytes;
}

// An empty path is a file the settings do not name, and counts as success. Leftovers go before the
// comparison, so they are removed even when the file itself needs no writing.
platform::Status Put(platform::Files& files, const std::string& path, const std::string& bytes,
                     Leftovers leftovers) {
  if (path.empty()) return platform::Status::Ok();
  if (leftovers == Leftovers::kRemoved) SCRIV_TRY(files.RemoveLeftovers(path));
  if (Holds(files, path, bytes)) return platform::Status::Ok();
  SCRIV_ASSIGN(std::unique_ptr<platform::ReplacementFile> file, files.ReplaceAsNamed(path));
  // The bytes go to the replacement; a failed Write returns before Commit, so the named file keeps
  // its old contents.
  SCRIV_TRY(file->Write(bytes));
  return file->Commit();
}

}  // namespace

platform::Result<WebFiles> MakeWebFiles(platform::Files& files, const wall::WallStore& store,
                                        const WebSettings& settings, const WebColours& colours) {
  SCRIV_ASSIGN(wall::EntryRecords records, wall::MatchEntries(files, store));
  const WebWall wall = WebWallOf(store.entries, records);
  WebFiles made;
  if (!settings.page.empty()) made.page = WallPage(wall, colours, settings.title);
  if (!settings.json.empty()) made.json = WallJson(wall, colours, settings.title);
  return made;
}

platform::Status PublishWall(platform::Files& files, const WebSettings& settings,
                             const WebColours& colours, Leftovers leftovers) {
  return wall::WithWallLocked(files, [&](const wall::WallStore& store) -> platform::Status {
    // Both files are built before either is put in place, so a failure here leaves both untouched.
    SCRIV_ASSIGN(WebFiles made, MakeWebFiles(files, store, settings, colours));
    SCRIV_TRY(Put(files, settings.page, made.page, leftovers));
    return Put(files, settings.json, made.json, leftovers);
  });
}

platform::Result<WebWrite> WriteWebWall(platform::Files& files, Leftovers leftovers,
                                        const std::optional<WebColours>& colours) {
  SCRIV_ASSIGN(WebSettingsRead read, ReadWebSettings(files));
  WebWrite write;
  if (read.error) {
    write.malformed = std::move(read.error);
    return write;
  }
  // Returns before Scrivlet.cfg is read or the lock is taken, so a board without web files pays
  // for neither.
  if (!read.settings) return write;
  WebColours shown;
  if (colours) {
    shown = *colours;
  } else {
    SCRIV_ASSIGN(std::optional<config_file::Configuration> config,
                 config_file::ReadConfiguration(files));
    if (config) shown = {config->authorColour, config->messageColour};
  }
  SCRIV_TRY(PublishWall(files, *read.settings, shown, leftovers));
  // Also set when the files already held these bytes and Put wrote nothing.
  write.written = true;
  return write;
}

void WriteWebWallAfterChange(platform::Files& files,
                             const std::function<void(const std::string&)>& say,
                             const std::optional<WebColours>& colours) {
  platform::Result<WebWrite> write = WriteWebWall(files, Leftovers::kLeft, colours);
  if (!write.ok()) {
    say(write.status().ending().report + " (the web page is left as it was)");
  } else if (write->malformed) {
    say(*write->malformed + " (no web page is written)");
  }
}

}  // namespace web_wall
