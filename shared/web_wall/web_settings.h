// Webwall.cfg in the door folder: whether the wall is also written as a
// web page and as JSON for the board's web server, and where. The lines
// are those of the system's other settings files (shared/text/setting_lines.h):
//
//   page   /var/www/html/bbs/wall.html   the page (a .html or .htm file)
//   json   /var/www/html/bbs/wall.json   the JSON (a .json file)
//   title  Nightowl BBS graffiti wall    the page's title and heading
//                                        (1-60 bytes of UTF-8; "Graffiti
//                                        wall" without one)
//
// Paths are absolute. No file, or a file with neither a page nor a json
// line, is no web wall. Every line is checked all the same, so that a
// mistyped keyword is an error rather than the page silently never
// written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/status.h"
#include "shared/web_wall/web_wall.h"

namespace web_wall {

inline constexpr char kWebSettingsFileName[] = "Webwall.cfg";
inline constexpr std::size_t kMaxTitleBytes = 60;
inline constexpr std::size_t kMaxWebPathBytes = 1024;

struct WebSettings {
  std::string page;  // empty: no page
  std::string json;  // empty: no JSON
  std::string title = kDefaultPageTitle;
  friend bool operator==(const WebSettings&, const WebSettings&) = default;
};

struct WebSettingsRead {
  // Set: the file is malformed, and this is the one line for the sysop;
  // `settings` is then nullopt.
  std::optional<std::string> error;
  // nullopt (and no error): no web wall.
  std::optional<WebSettings> settings;
};

// The settings in `bytes`, read as the file `fileName`. Errors besides
// those of every settings file: a path that is not absolute, longer than
// kMaxWebPathBytes or of the wrong kind of file; a title longer than kMaxTitleBytes or not UTF-8.
WebSettingsRead ParseWebSettings(std::string_view bytes, std::string_view fileName);

// Reads `path` as text::ReadSettingsFile does: a missing file is no web
// wall, a read failure its run-time error.
platform::Result<WebSettingsRead> ReadWebSettings(platform::Files& files,
                                                  const std::string& path = kWebSettingsFileName);

}  // namespace web_wall
