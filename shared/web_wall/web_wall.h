// The wall as a web page and as JSON, for a sysop's web server to serve
// beside the board's telnet port. Both are made from the wall's entries as
// they stand, with each entry's time and board from the log; nothing here
// reads or writes a file.
//
// Every byte of a posting is code page 437 and is shown as the glyph a DOS
// console draws for it, the control bytes too (01 hex a smiling face, 1B
// hex a left arrow; 00 hex a blank), so that nothing a posting holds is
// lost or acts on the page. The text is then HTML-escaped (& < > " ' as
// character references): a posting is only ever text.
//
// The page's content security policy allows nothing but its one <style>,
// named by the SHA-256 of its text: no script, image, font, frame, form or
// connection, from anywhere; and no style attribute, which is why the page
// uses none. A hash is used rather than 'unsafe-inline' (which would also
// allow any style an injection managed to add) or 'self' (a second file to
// keep in step, and a policy a meta element shares with every file of the
// server's folder).
//
// The JSON, version 1 (a later version changes the number; fields are only
// ever added within one):
//
//   {"version":1,
//    "title":"Graffiti wall",
//    "colours":{"author":{"number":14,"css":"#ffff55"},
//               "message":{"number":11,"css":"#55ffff"}},
//    "entries":[{"author":"NAME","message":"TEXT","board":"BOARD" or null,
//                "time":"YYYY-MM-DDTHH:MM:SS" or null}, ...]}
//
// with the entries oldest first (newest last) and the empty slots left
// out; "board" is the other board a posting came from (null for this
// board's own), "time" the local time the log gives (null when no record
// was found). Strings are UTF-8; '"', '\', the control characters and also
// '<', '>' and '&' are written as escapes, so that the JSON may be put
// inside an HTML <script> element as it is.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/wall_log.h"
#include "shared/wall_store/wall_store.h"

namespace web_wall {

// One entry of the wall as the web shows it, its lines code page 437.
struct WebPosting {
  text::LineString author;  // without the "@BOARD" of another board
  text::LineString message;
  std::optional<text::LineString> board;    // another board's name; nullopt for this board
  std::optional<platform::LocalTime> time;  // when posted, from the log
};

// The wall's ten slots, [0] oldest; a slot with both lines empty is empty.
using WebWall = std::array<WebPosting, wall::kEntries>;

// The sysop's two colours, 1 to 15 (the DOS palette); any other number
// shows as 7, light grey, the colour a terminal keeps when the wall sets
// none.
struct WebColours {
  int author = 14;
  int message = 11;
};

// The wall's entries with the records MatchEntries found for them. An
// entry a record of another board's form ("NAME@BOARD (ADDRESS)") made
// under "NAME@BOARD" is that board's: its author is split at the last '@'.
// Any other entry is this board's, also one whose author holds an '@'.
WebWall WebWallOf(const std::array<wall::WallEntry, wall::kEntries>& entries,
                  const wall::EntryRecords& records);

// The CSS colour of DOS colour `number` ("#aa5500" for 6, brown), light
// grey for a number outside 1 to 15.
std::string_view CssColour(int number);

// Code page 437 `bytes` as UTF-8, each byte as the glyph a DOS console
// draws for it.
std::string Cp437Glyphs(std::string_view bytes);

// The page's title and heading when the sysop gives none.
inline constexpr char kDefaultPageTitle[] = "Graffiti wall";

// The whole HTML5 page of the wall, under `title` (UTF-8).
std::string WallPage(const WebWall& wall, const WebColours& colours,
                     std::string_view title = kDefaultPageTitle);

// The wall as JSON, in the shape above.
std::string WallJson(const WebWall& wall, const WebColours& colours,
                     std::string_view title = kDefaultPageTitle);

}  // namespace web_wall
