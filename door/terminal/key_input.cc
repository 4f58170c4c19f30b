// Key reading for the caller screen, and the limits on its waits.
#include <algorithm>
#include <limits>
#include <string>

#include "door/terminal/caller_screen.h"
#include "platform/control_bytes.h"
#include "platform/key_decoder.h"

namespace terminal {
namespace {

using platform::DecodedKey;

// Some terminals send it unasked; it is never a key.
constexpr uint8_t kDroppedByte = '#';

bool IsLf(const DecodedKey& decoded) {
  return decoded.kind == DecodedKey::Kind::kKey && decoded.byte == platform::kLf &&
         decoded.scanCode == 0;
}

}  // namespace

platform::Result<Key> CallerScreen::GetKey() {
  if (localMode_) {
    // The rest of a burst of keys needs no wait, nor anything written out
    // for it: the echo of a pasted line leaves in one write.
    if (!local_.keyboard().KeyHeld()) SCRIV_TRY(Flush());
    return LocalKey();
  }
  // The local keyboard is looked at once; a key pressed there while the
  // door waits for the caller is seen by the next call.
  if (callerBytes_.empty() && local_.keyboard().KeyWaiting()) return LocalKey();
  return CallerKey();
}

// The PC keyboard's convention: a key without a character is 0, then its
// scan code.
platform::Result<Key> CallerScreen::LocalKey() {
  platform::Keyboard& keyboard = local_.keyboard();
  SCRIV_ASSIGN(uint8_t byte, keyboard.ReadKey());
  if (byte != 0) return Key{byte, 0};
  SCRIV_ASSIGN(uint8_t scanCode, keyboard.ReadKey());
  return Key{0, scanCode};
}

platform::Result<Key> CallerScreen::CallerKey() {
  for (;;) {
    SCRIV_ASSIGN(Key key, DecodedCallerKey());
    if (key == Key{platform::kLf, 0}) {
      bool restOfCrLf = afterCr_;
      afterCr_ = false;
      if (restOfCrLf) continue;
      return Key{platform::kCr, 0};
    }
    afterCr_ = key == Key{platform::kCr, 0};
    return key;
  }
}

platform::Result<Key> CallerScreen::DecodedCallerKey() {
  for (;;) {
    if (callerBytes_.empty()) {
      SCRIV_ASSIGN(uint8_t byte, CallerByte());
      callerBytes_ += static_cast<char>(byte);
    }
    DecodedKey decoded = platform::DecodeKey(callerBytes_);
    if (decoded.kind == DecodedKey::Kind::kPartial) {
      SCRIV_ASSIGN(std::optional<uint8_t> more, CallerByteWithin(kCallerSequenceWaitMs));
      if (more) {
        callerBytes_ += static_cast<char>(*more);
        continue;
      }
      // Nothing more came: a lone ESC is the Escape key, a sequence that
      // broke off is no key.
      bool lone = callerBytes_.size() == 1;
      callerBytes_.clear();
      if (lone) return Key{platform::kEsc, 0};
      continue;
    }
    callerBytes_.erase(0, decoded.consumed);
    if (decoded.kind == DecodedKey::Kind::kKey) return Key{decoded.byte, decoded.scanCode};
  }
}

platform::Result<uint8_t> CallerScreen::CallerByte() {
  for (;;) {
    SCRIV_ASSIGN(std::optional<uint8_t> byte, ReceiveWithinLimits(std::nullopt));
    if (byte && *byte != kDroppedByte) return *byte;
  }
}

platform::Result<std::optional<uint8_t>> CallerScreen::CallerByteWithin(int ms) {
  for (;;) {
    SCRIV_ASSIGN(std::optional<uint8_t> byte, ReceiveWithinLimits(ms));
    if (!byte || *byte != kDroppedByte) return byte;
  }
}

platform::Result<bool> CallerScreen::CallerKeyWaiting() {
  if (localMode_) return false;
  for (;;) {
    if (!callerBytes_.empty()) {
      DecodedKey decoded = platform::DecodeKey(callerBytes_);
      bool dropped = decoded.kind == DecodedKey::Kind::kNotAKey || (IsLf(decoded) && afterCr_);
      if (decoded.kind == DecodedKey::Kind::kKey && !dropped) return true;
      // What GetKey would drop is dropped now, so that what follows it is
      // looked at.
      if (dropped) {
        if (IsLf(decoded)) afterCr_ = false;
        callerBytes_.erase(0, decoded.consumed);
        continue;
      }
    }
    // Nothing yet, or the start of a sequence: what is already there.
    SCRIV_ASSIGN(std::optional<uint8_t> byte, WaitingCallerByte());
    if (!byte) return false;
    callerBytes_ += static_cast<char>(*byte);
  }
}

platform::Status CallerScreen::SkipLineEndSentWithAnswer() {
  if (localMode_) return platform::Status::Ok();
  for (int taken = 0; taken < 2; ++taken) {
    if (callerBytes_.empty()) {
      SCRIV_ASSIGN(std::optional<uint8_t> byte, WaitingCallerByte());
      if (!byte) break;
      callerBytes_ += static_cast<char>(*byte);
    }
    char next = callerBytes_[0];
    // CR, LF, or CR LF: at most one line end.
    if (next != '\n' && (next != '\r' || taken > 0)) break;
    callerBytes_.erase(0, 1);
    // An LF that comes later is still the rest of this CR's line end.
    afterCr_ = next == '\r';
    if (next == '\n') break;
  }
  return platform::Status::Ok();
}

platform::Result<std::optional<uint8_t>> CallerScreen::WaitingCallerByte() {
  while (port_.FossilDataReady()) {
    SCRIV_ASSIGN(std::optional<uint8_t> byte, port_.ReceiveCharWithin(0));
    if (!byte) break;
    if (*byte == kDroppedByte) continue;
    CallerSeen();
    return byte;
  }
  return std::optional<uint8_t>();
}

void CallerScreen::CallerSeen() { limits_.KeyArrived(local_.clock().MonotonicMs()); }

void CallerScreen::SetLimits(const CallerLimits& limits) {
  limits_.Set(limits, local_.clock().MonotonicMs());
}

platform::Result<std::optional<uint8_t>> CallerScreen::ReceiveWithinLimits(std::optional<int> ms) {
  using Kind = CallLimits::Step::Kind;
  platform::Clock& clock = local_.clock();
  const int64_t start = clock.MonotonicMs();
  for (;;) {
    int64_t now = clock.MonotonicMs();
    CallLimits::Step step = limits_.Next(now);
    if (step.kind == Kind::kTimeUp) return EndForTime();
    // A byte already waiting shows the caller is there, whatever the time
    // (looked at only when the warning or the idle end is due).
    if ((step.kind == Kind::kIdleEnd || step.kind == Kind::kWarn) && !port_.FossilDataReady()) {
      if (step.kind == Kind::kIdleEnd) return platform::Status::End(platform::EndReason::kIdle);
      WarnIdle(step.seconds);
      limits_.Warned();
    }
    std::optional<int64_t> until = limits_.NextDeadline();
    if (ms) until = until ? std::min(*until, start + *ms) : start + *ms;
    if (ms && now >= start + *ms) return std::optional<uint8_t>();

    std::optional<uint8_t> byte;
    if (until) {
      int64_t wait = std::clamp<int64_t>(*until - now, 0, std::numeric_limits<int>::max());
      SCRIV_ASSIGN(byte, port_.ReceiveCharWithin(static_cast<int>(wait)));
    } else {
      SCRIV_ASSIGN(byte, port_.FossilReceiveChar());
    }
    if (byte) {
      CallerSeen();
      return byte;
    }
  }
}

void CallerScreen::WarnIdle(int64_t seconds) {
  LineString notice =
      "Still there? This door closes in " + std::to_string(seconds) + " seconds without a key.";
  if (noticePlace_ == NoticePlace::kOwnLines) {
    SendText("\a\r\n");
    SendLine(notice);
    return;
  }
  // On the free bottom row, the cursor put back where the caller types.
  SendText("\x1b[s\x1b[25;1H\a");
  SendText(notice);
  SendText("\x1b[u");
}

platform::Status CallerScreen::EndForTime() {
  if (noticePlace_ == NoticePlace::kOwnLines) {
    SendLine("");
    SendLine(kTimeUpNotice);
  } else {
    SendText("\x1b[25;1H\x1b[K");
    SendText(kTimeUpNotice);
  }
  return platform::Status::End(platform::EndReason::kTimeUp);
}

}  // namespace terminal
