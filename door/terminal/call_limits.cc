/*
 * Holds both limits as absolute times: Set computes them, KeyArrived moves the idle one, and Next
 * and NextDeadline only compare. Next goes on answering kWarn until Warned is called.
 */
#include "door/terminal/call_limits.h"

#include <algorithm>

namespace terminal {

void CallLimits::Set(const CallerLimits& limits, int64_t nowMs) {
  timeUpAt_.reset();
  if (limits.timeLeftMs && *limits.timeLeftMs > 0) timeUpAt_ = nowMs + *limits.timeLeftMs;
  idleMs_ = std::max<int64_t>(limits.idleMs, 0);
  idleEndAt_ = nowMs + idleMs_;
  idleWarned_ = false;
}

void CallLimits::KeyArrived(int64_t nowMs) {
  idleEndAt_ = nowMs + idleMs_;
  idleWarned_ = false;
}

// A 5-minute limit warns 60 s before its end, a 40 s limit 20 s before.
int64_t CallLimits::WarnAt() const { return idleEndAt_ - std::min(kIdleWarningMs, idleMs_ / 2); }

CallLimits::Step CallLimits::Next(int64_t nowMs) const {
  if (timeUpAt_ && nowMs >= *timeUpAt_) return {Step::Kind::kTimeUp};
  if (idleMs_ > 0) {
    if (nowMs >= idleEndAt_) return {Step::Kind::kIdleEnd};
    // Rounded up: 29500 ms left gives 30.
    if (!idleWarned_ && nowMs >= WarnAt())
      return {Step::Kind::kWarn, (idleEndAt_ - nowMs + 999) / 1000};
  }
  return {};
}

std::optional<int64_t> CallLimits::NextDeadline() const {
  std::optional<int64_t> until;
  if (idleMs_ > 0) until = idleWarned_ ? idleEndAt_ : WarnAt();
  if (timeUpAt_) until = until ? std::min(*until, *timeUpAt_) : *timeUpAt_;
  return until;
}

}  // namespace terminal
