/*
 * Sends the version query to the caller's terminal, pauses, and judges the reply by its first
 * eight bytes. Reply bytes are echoed on the local console only, while the query goes out through
 * the caller's screen. A hang-up or error in the pause or in a read returns at once, without a
 * verdict.
 */
#include "door/session/rip_probe.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/control_bytes.h"

namespace session {
namespace {

constexpr int kAnswerWaitMs = 2000;
constexpr int kNextByteWaitMs = 1000;
constexpr std::size_t kReplySize = 14;
constexpr std::size_t kSignatureSize = 8;
using platform::kBlank;
using platform::kCr;

}  // namespace

platform::Result<bool> ProbeRip(terminal::CallerScreen& screen) {
  std::array<char, kReplySize> reply;
  // Filler that cannot complete a signature: an answer of "RIPSC" is compared as "RIPSC000" and
  // fails.
  reply.fill('0');
  std::array<char, kSignatureSize> signature;
  signature.fill('1');

  screen.SendLine("!|*");
  screen.SendLine(
      "!|1\x1b"
      "0000$RIPVER$^m");
  screen.SendLine("\x1b[2J");
  screen.SendLine("\xfe Testing for RIP...");
  SCRIV_TRY(screen.Pause(kAnswerWaitMs));

  if (screen.AnswerWaiting()) {
    for (std::size_t n = 0; n < kReplySize; ++n) {
      // The first byte is already waiting; a terminal that stops in the
      // middle of its answer is given one second for each further byte.
      SCRIV_ASSIGN(std::optional<uint8_t> byte, screen.AnswerByteWithin(kNextByteWaitMs));
      if (!byte) break;
      reply[n] = static_cast<char>(*byte);
      screen.LocalWriteChar(*byte);
      // The terminator has been stored and echoed by now, so "RIP" and a CR counts as four bytes.
      if (*byte == kCr || *byte == kBlank) break;
    }
    screen.LocalWriteChar(kCr);
    screen.LocalWriteLine("");
    screen.LocalWriteLine("RIP DETECTED");
    screen.LocalWriteLine("");
    std::copy_n(reply.begin(), kSignatureSize, signature.begin());
  }
  return std::string_view(signature.data(), signature.size()) == "RIPSCRIP";
}

}  // namespace session
