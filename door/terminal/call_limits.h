// The limits on a remote caller's waits, as deadlines on the monotonic
// clock: the time left this call, and the longest time without a byte from
// the caller, with a warning before its end. It does no I/O and reads no
// clock: the caller screen gives it the time, tells it what the caller
// sent, and does what it answers.
#pragma once

#include <cstdint>
#include <optional>

namespace terminal {

// How long a remote session waits for its caller's keys: the caller's time
// left this call (from when the limits are set), and the longest time
// without a byte from the caller. nullopt or 0: no limit.
struct CallerLimits {
  std::optional<int64_t> timeLeftMs;
  int64_t idleMs = 0;
};

// The idle warning comes this long before the idle end (or halfway, for
// limits shorter than twice this).
inline constexpr int64_t kIdleWarningMs = 60 * 1000;

class CallLimits {
 public:
  // What is due at a given time. The time up comes before anything idle.
  struct Step {
    enum class Kind : uint8_t { kNothing, kWarn, kIdleEnd, kTimeUp } kind = Kind::kNothing;
    // For kWarn: the whole seconds (rounded up) until the idle end.
    int64_t seconds = 0;

    bool operator==(const Step&) const = default;
  };

  // No limits until Set.
  CallLimits() = default;

  // The limits, counted from `nowMs`; the idle warning is not given yet.
  void Set(const CallerLimits& limits, int64_t nowMs);
  // A byte came from the caller: the idle limit starts again.
  void KeyArrived(int64_t nowMs);
  // The idle warning has been given; it is not due again until the next
  // byte.
  void Warned() { idleWarned_ = true; }

  Step Next(int64_t nowMs) const;
  // The time the next step falls due (the idle warning or end, or the time
  // up, whichever is first); nullopt when there are no limits. A receive
  // waits no longer than this.
  std::optional<int64_t> NextDeadline() const;

 private:
  int64_t WarnAt() const;

  std::optional<int64_t> timeUpAt_;
  int64_t idleMs_ = 0;
  int64_t idleEndAt_ = 0;
  bool idleWarned_ = false;
};

}  // namespace terminal
