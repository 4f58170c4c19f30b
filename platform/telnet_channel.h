// The telnet protocol around a caller's channel, with libtelnet: what the
// door above it sends and receives are the caller's bytes alone.
// - From the caller, negotiation and subnegotiation never arrive as bytes
//   (a subnegotiation of any length is dropped up to its IAC SE; one never
//   ended takes what follows with it); IAC IAC is the byte FF; CR LF and
//   CR NUL are one CR.
// - To the caller, an FF byte goes out doubled (IAC IAC).
// - The door asks for nothing but echo and character-at-a-time input, and
//   refuses every option the client offers.
#pragma once

#include <memory>

#include "platform/caller_channel.h"
#include "platform/clock.h"

namespace platform {

enum class TelnetStart {
  // The BBS has negotiated already: only filter.
  kFilterOnly,
  // A bare listener: ask for character-at-a-time input with the door
  // echoing (WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD) and
  // wait up to kTelnetAnswerWaitMs for the answers. A client that refuses
  // or does not answer is served all the same.
  kNegotiate,
};

inline constexpr int kTelnetAnswerWaitMs = 500;

// `inner` wrapped in the telnet protocol; with kNegotiate the requests are
// sent, and answered, before this returns. `clock` times the waits and
// outlives the channel.
std::unique_ptr<CallerChannel> NewTelnetChannel(std::unique_ptr<CallerChannel> inner,
                                                TelnetStart start, Clock& clock);

}  // namespace platform
