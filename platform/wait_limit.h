// A time limit that several waits on a line share, for the channels that
// wrap another one: each wait gets what is left of it.
#pragma once

#include <algorithm>
#include <chrono>

namespace platform {

class WaitLimit {
 public:
  // A limit of `ms` milliseconds from now; none for a negative `ms`, as a
  // channel's Receive takes it.
  explicit WaitLimit(int ms)
      : none_(ms < 0), end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}

  // The whole milliseconds left, 0 once the limit has passed; -1 for no
  // limit. Rounded up: a wait cut short by its fraction of a millisecond
  // would end before the limit, and the caller's wait would spin on waits
  // of 0 until it came.
  int LeftMs() const {
    if (none_) return -1;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
  }

 private:
  bool none_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace platform
