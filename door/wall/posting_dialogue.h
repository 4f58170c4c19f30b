// Asks the caller whether to write on the wall, reads, cleans and censors
// the line, asks about anonymity and hands the posting to the wall store.
#pragma once

#include "door/session/door.h"
#include "platform/status.h"

namespace wall {

// Returns after a posting was saved (or a plain-text yes without one); ends
// the run itself, with exit code 0, on a no and on an empty or too short
// line.
platform::Status RunPostingDialogue(session::Door& door, session::TerminalMode mode);

}  // namespace wall
