// The two colour tables that turn a colour number 1 to 15 into the command
// that selects it in ANSI or in RIPscrip.
#pragma once

#include "shared/text/line_string.h"

namespace terminal {

// The ANSI attribute sequence of colour `number`; empty outside 1 to 15.
text::LineString AnsiColourTable(int number);
// The RIPscrip colour command of colour `number`; empty outside 1 to 15.
text::LineString RipColourTable(int number);

}  // namespace terminal
