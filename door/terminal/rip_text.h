// Text as a RIPscrip text parameter: whatever the text holds, the caller's
// RIP terminal draws exactly its characters and does nothing else.
#pragma once

#include <cstddef>
#include <string_view>

#include "shared/text/line_string.h"

namespace terminal {

// `text` for the end of a RIPscrip text command (RIP_TEXT_XY, RIP_TEXT):
// - a backslash, vertical bar or exclamation mark gets a backslash before
//   it, so that it is drawn instead of continuing the line or starting a
//   command;
// - no two dollar signs stand in one text parameter, so that the terminal
//   never takes "$NAME$" for a text variable (which it would expand or act
//   on): after each dollar sign that another follows, the text goes on in a
//   further RIP_TEXT ("|T"), which draws where the last one ended.
// At most `room` bytes; what does not fit whole is left out, so that the
// parameter never ends in half an escape.
text::LineString RipTextParameter(std::string_view text, std::size_t room);

}  // namespace terminal
