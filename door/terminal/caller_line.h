// The caller's line as the session learns it from the options and the drop
// file: which port, where it leads, and how the door speaks on it. Built
// once per run and handed to PortDriver::FossilInit, which opens it.
#pragma once

#include <optional>
#include <string>

#include "platform/telnet_channel.h"

namespace terminal {

// Every field has its default written out, so that an initialiser names only the
// fields it sets (CallerLine{.portNumber = 1}) without a warning.
struct CallerLine {
  // 0 (COM0:, a local session: no channel, nothing is sent, unless /P
  // names the line) to 4.
  unsigned portNumber = 0;
  // The /P option's value: a device, FIFO or pty, or "-" for standard input
  // and output, for any port; empty for the serial devices.
  std::string portPath = "";
  // The descriptor of the caller's line that a DOOR32.SYS names; /P wins
  // over it.
  std::optional<int> descriptor = std::nullopt;
  // Telnet on the line (see platform/telnet_channel.h); nullopt for none.
  // Never on port 0 without /P, which has no line.
  std::optional<platform::TelnetStart> telnet = std::nullopt;
  // The caller's terminal speaks UTF-8 from the start: the line is wrapped
  // in a platform::NewUtf8Channel.
  bool utf8 = false;
};

}  // namespace terminal
