// The clock: local time from the system, and sleeps that a signal cuts short.
#include <time.h>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"

namespace platform::posix {
namespace {

class PosixClock final : public Clock {
 public:
  LocalTime Now() override {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, so tm_year 125 with tm_mon 0 becomes
    // 2025, month 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  int UtcOffsetMinutes() override {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC, daylight saving included: 19800 gives 330, and -12600
    // gives -210.
    return static_cast<int>(local.tm_gmtoff / 60);
  }

  Status Sleep(int ms) override {
    // No descriptor is given (-1), and only the status of the wait reaches the caller.
    auto woke = WaitForFd(-1, 0, ms);
    return woke.status();
  }

  int64_t MonotonicMs() override { return NowMs(); }
};

}  // namespace

std::unique_ptr<Clock> NewPosixClock() { return std::make_unique<PosixClock>(); }

}  // namespace platform::posix
