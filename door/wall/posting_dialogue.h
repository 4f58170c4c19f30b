// Asks the caller whether to write on the wall, reads, cleans and censors
// the line, asks about anonymity and hands the posting to the wall store.
//
// Plain-text callers post too: after their "y" they get a plain prompt, a
// plainly echoed line, a plain anonymity question and a plain update line,
// without any escape sequence.
#pragma once

#include <optional>

#include "door/session/door.h"
#include "platform/status.h"
#include "shared/text/line_string.h"

namespace wall {

using text::LineString;

inline constexpr std::size_t kCleanedLength = 68;
inline constexpr std::size_t kShortestLine = 3;
inline constexpr int kDroppedBytesAllowed = 15;

// Returns after a posting was saved; ends the run itself, with exit code 0,
// on a no and on an empty or too short line.
platform::Status RunPostingDialogue(session::Door& door, session::TerminalMode mode);

// The cleaning of a typed line: cut to 68 bytes; nullopt when fewer than 3
// remain. Bytes other than BS, CR and 20 to 7D hex are dropped and made up
// for by spaces at the end; a line that loses more than 15 becomes empty.
std::optional<LineString> CleanText(const LineString& line);

// CleanText, ending the run through AbortNothingSaid for a too short line.
platform::Result<LineString> CleanLine(session::Door& door, const LineString& line,
                                       session::TerminalMode mode);

// Asks until the answer is y or n; sets the author of the pending entry.
platform::Status AskAnonymous(session::Door& door, session::TerminalMode mode);

// The "Updating Scrivlet!" notice and its pause.
platform::Status ShowUpdating(session::Door& door, session::TerminalMode mode);

// The reproach for an empty or too short line; always ends the run with
// exit code 0 (or earlier, on a hang-up during its pause).
platform::Status AbortNothingSaid(session::Door& door, session::TerminalMode mode);

}  // namespace wall
