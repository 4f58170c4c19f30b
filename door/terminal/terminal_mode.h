// The run's rendering mode, chosen once per run from the caller's terminal.
#pragma once

namespace terminal {

enum class TerminalMode {
  kRip,    // RIPscrip graphics
  kAnsi,   // ANSI colour text
  kPlain,  // plain text, no escape sequence
};

}  // namespace terminal
