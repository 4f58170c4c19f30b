// The colour tables that turn a colour number 1 to 15 into the command
// that selects it in ANSI or in RIPscrip.
#pragma once

#include "shared/text/line_string.h"

namespace terminal {

// The ANSI attribute sequence of colour `number`; empty outside 1 to 15.
text::LineString AnsiColourTable(int number);
// The same colour for text on a black field whatever the terminal's default
// colours: a setting that resets the attributes also sets the background
// black (40), colour 7 names its light grey (37), and colour 15 is bold
// white (37) on the background it finds, as colours 8 to 14 are; the others
// are those of AnsiColourTable. Empty outside 1 to 15.
text::LineString AnsiColourOnBlack(int number);
// The RIPscrip colour command of colour `number`; empty outside 1 to 15.
text::LineString RipColourTable(int number);

}  // namespace terminal
