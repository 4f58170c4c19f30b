// A channel that gives some bytes already taken from the line before what
// the line itself brings: a reader that had to look ahead (the UTF-8 probe)
// hands back the caller's keys it met on the way.
#pragma once

#include <memory>
#include <string>

#include "platform/caller_channel.h"

namespace platform {

// `first` is received, in order, before anything from `inner`; everything
// else is `inner`'s.
std::unique_ptr<CallerChannel> NewReplayChannel(std::unique_ptr<CallerChannel> inner,
                                                std::string first);

}  // namespace platform
