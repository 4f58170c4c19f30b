// What a posting will need, asked before the caller is: the files a save
// writes and, under censoring, the word list. A run checks them at its
// start, so that a set-up fault (a door folder the BBS's user cannot write,
// a missing list) ends it before the caller has typed a line, not after.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"

namespace wall {

// Ok, or the error a save (or the censor) would end the run with: the
// folder that takes a save's new files, the wall, the log and a save's
// journal where they exist (regular files, no links, writable and not
// frozen), the `companions` the save also replaces (each by its exact
// name, as a working file is), and the word list when `censorOn`. Changes
// nothing.
platform::Status CheckPostingNeeds(platform::Files& files, bool censorOn,
                                   const std::vector<std::string>& companions = {});

}  // namespace wall
