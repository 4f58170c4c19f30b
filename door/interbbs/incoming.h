// A message of the wall's echo as the wall takes it: who posted it, on which
// board, what they said and when, from a packed message whose every byte
// came from a stranger. Nothing here decides whether it goes on the wall.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "shared/echomail/echo_text.h"
#include "shared/echomail/fido_address.h"
#include "shared/echomail/packet.h"
#include "shared/text/line_string.h"
#include "shared/wall_store/clean_text.h"

namespace interbbs {

using text::LineString;

// The longest poster's name and board name shown on other boards' walls
// ("name@board"), which still leave the entry within the ANSI wall's box.
inline constexpr std::size_t kFromLimit = 35;
inline constexpr std::size_t kBoardLimit = 30;

struct Incoming {
  // What tells this message from every other: its MSGID as it came, or,
  // for a message without one, a digest of its origin, date, From and text.
  std::string dupeKey;
  LineString from;            // control bytes as blanks, at most kFromLimit bytes
  LineString board;           // the Origin line's text before its address, the same way
  std::string originAddress;  // the posting board's, as text
  LineString line;            // the body's first line that is not blank, code page 437
  wall::Letters letters = wall::Letters::kCp437;  // how to read `line`'s letters
  platform::LocalTime time;                       // when it was posted, as this board's time
  std::vector<std::string> problems;              // what was odd, for the sysop
};

// `message` (whose text `text` split) read for the wall. The posting board
// is the one the MSGID names, else the Origin line's, else the packet's
// `packetOrigin`. The time is the message's date taken from its TZUTC (none:
// this board's own offset) to this board's time, `localOffsetMinutes` ahead
// of UTC; a date not understood is taken as `now`, and said so.
Incoming ReadIncoming(const echomail::PackedMessage& message, const echomail::EchoText& text,
                      const echomail::FidoAddress& packetOrigin, int localOffsetMinutes,
                      const platform::LocalTime& now);

}  // namespace interbbs
