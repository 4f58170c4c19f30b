// Every text for the caller goes out here: to the local console and, in a
// remote session, to the caller, byte for byte in both copies. Also the two
// colour tables that turn a colour number 1 to 15 into the command that
// selects it in ANSI or in RIPscrip.
#pragma once

#include <cstdint>

#include "shared/terminal/port_driver.h"
#include "shared/text/line_string.h"

namespace terminal {

using text::LineString;

// The ANSI attribute sequence of colour `number`; empty outside 1 to 15.
LineString AnsiColourTable(int number);
// The RIPscrip colour command of colour `number`; empty outside 1 to 15.
LineString RipColourTable(int number);

// To the local console only; no line end.
void LocalWrite(PortDriver& port, const LineString& text);
// To the local console only, then CR LF.
void LocalWriteLine(PortDriver& port, const LineString& text);

// To the local console and, unless `localMode`, to the caller; no line end.
void SendText(PortDriver& port, bool localMode, unsigned portNumber, const LineString& text);
// As SendText, then CR LF on both copies.
void SendLine(PortDriver& port, bool localMode, unsigned portNumber, const LineString& text);
// The three texts joined (cut at 255 bytes), then as SendText.
void SendJoinedText(PortDriver& port, bool localMode, unsigned portNumber, const LineString& first,
                    const LineString& second, const LineString& third);
// The three texts joined (cut at 255 bytes), then as SendLine.
void SendJoinedLine(PortDriver& port, bool localMode, unsigned portNumber, const LineString& first,
                    const LineString& second, const LineString& third);

}  // namespace terminal
