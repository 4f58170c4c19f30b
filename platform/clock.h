// Local date and time, and plain waits.
#pragma once

#include <cstdint>

#include "platform/status.h"

namespace platform {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // How far the local time is ahead of UTC now, in minutes (west negative).
  virtual int UtcOffsetMinutes() = 0;
  // Waits `ms` milliseconds of real time. Ends the run early (exit 255, or
  // 0 for SIGHUP) when a terminating signal arrives.
  virtual Status Sleep(int ms) = 0;
  // Milliseconds from a fixed point in the past, never set back: for
  // deadlines.
  virtual int64_t MonotonicMs() = 0;
};

}  // namespace platform
