// A time limit that several waits on a line share, for the channels that
// wrap another one: each wait gets what is left of it, as the platform's
// clock tells.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"

namespace platform {

class WaitLimit {
 public:
  // A limit of `ms` milliseconds from now on `clock`; none for a negative
  // `ms`, as a channel's Receive takes it.
  WaitLimit(Clock& clock, int ms)
      : clock_(&clock), none_(ms < 0), end_(none_ ? 0 : clock.MonotonicMs() + ms) {}

  // The whole milliseconds left, 0 once the limit has passed; -1 for no
  // limit. The clock counts whole milliseconds, and a wait of what is left
  // runs it on by at least that much: the caller's wait never spins on
  // waits of 0 before the limit.
  int LeftMs() const {
    if (none_) return -1;
    return static_cast<int>(std::max<int64_t>(end_ - clock_->MonotonicMs(), 0));
  }

 private:
  Clock* clock_;
  bool none_;
  int64_t end_;
};

}  // namespace platform
