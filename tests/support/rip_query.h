// The RIP probe as the caller and the local console see it, for tests that
// start a remote run.
#pragma once

#include <string>

namespace testing_support {

// The probe's four lines as the caller receives them.
inline const std::string kRipQuery =
    "!|*\r\n"
    "!|1\x1b"
    "0000$RIPVER$^m\r\n"
    "\x1b[2J\r\n"
    "\xfe Testing for RIP...\r\n";
// What the local console shows after the echo of an answer.
inline const std::string kRipDetected = "\r\r\nRIP DETECTED\r\n\r\n";

}  // namespace testing_support
