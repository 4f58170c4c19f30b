// Milliseconds on the monotonic clock, for the time limits the test
// helpers keep while they wait on a child or a line.
#pragma once

#include <time.h>

namespace testing_support {

inline long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace testing_support
