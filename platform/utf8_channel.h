// A caller whose terminal speaks UTF-8 rather than code page 437: a channel
// over the real one that turns the door's code page 437 bytes into UTF-8 on
// the way out, and the caller's UTF-8 characters into one byte each on the
// way in, so that the door above sees the same bytes as from a DOS terminal.
//
// Output: each byte goes out as its glyph in kCp437Utf8 (the local console's
// table); bytes with an empty entry (ASCII, ESC, CR, LF, BS, TAB, BEL) pass
// unchanged, so escape sequences are untouched.
//
// Input: ASCII arrives as itself, a character with a code page 437 byte in
// 80-FF as that byte, and any other character, or any malformed, overlong or
// cut-off sequence, as the one byte kNoCp437Form. A character is never split
// into several bytes: its bytes are gathered across reads, and a timed
// Receive that holds only part of one waits for the rest within its own
// limit (continuation bytes that come after that are dropped).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/caller_channel.h"
#include "platform/clock.h"

namespace platform {

// Code page 437's inverted question mark, which the door's cleaning of a
// posting drops.
inline constexpr uint8_t kNoCp437Form = 0xa8;

// `clock` times a receive's wait for the rest of a character, and outlives
// the channel.
std::unique_ptr<CallerChannel> NewUtf8Channel(std::unique_ptr<CallerChannel> inner, Clock& clock);

}  // namespace platform
