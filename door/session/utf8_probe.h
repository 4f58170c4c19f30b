// Asks the caller's terminal whether it speaks UTF-8 (option "/UA"): at the
// start of the line it draws U+00E9 (e acute) as its two UTF-8 bytes and
// asks for the cursor's position (ESC[6n). A UTF-8 terminal shows one
// character and answers column 2; a terminal of one byte per cell shows
// two and answers column 3. Neither byte is a C1 control of Latin-1 (80 to
// 9F hex), which a Latin-1 terminal would not draw, nor a character that
// a terminal may draw two cells wide. What was drawn is erased again (CR,
// ESC[K).
//
// The answer is waited for at most kUtf8AnswerWaitMs (bytes that have come
// by then are still read), so a terminal that does not answer costs that
// much once; one that answers costs a round trip. At most kUtf8ProbeBytes
// bytes are read. The answer never reaches the door as keys; other bytes
// that come meanwhile (keys the caller typed) are handed back. Neither the
// question nor the answer reaches the local console.
#pragma once

#include <string>

#include "door/terminal/caller_screen.h"
#include "platform/status.h"

namespace session {

inline constexpr int kUtf8AnswerWaitMs = 250;
inline constexpr std::size_t kUtf8ProbeBytes = 64;

struct Utf8ProbeResult {
  bool utf8 = false;
  std::string typed;  // the other bytes that came, in order
};

// Times the wait on the local console's clock.
platform::Result<Utf8ProbeResult> ProbeUtf8(terminal::CallerScreen& screen);

}  // namespace session
