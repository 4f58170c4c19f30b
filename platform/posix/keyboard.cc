// The local keyboard: raw mode on a terminal, its key sequences decoded into
// PC keyboard keys; bytes from a pipe or file pass as they are. NoKeyboard
// stands in when standard input belongs to the caller.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "platform/control_bytes.h"
#include "platform/key_decoder.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"

namespace platform::posix {
namespace {

// How long the bytes of one key sequence may lie apart before a lone ESC is
// taken for the Escape key.
constexpr int kEscapeSettleMs = 50;

class PosixKeyboard final : public Keyboard {
 public:
  explicit PosixKeyboard(int fd) : fd_(fd), terminal_(isatty(fd) != 0), modes_(fd) {}

  void Start() override {
    if (!terminal_ || modes_.active()) return;
    termios raw = modes_.saved();
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl-C stays a signal so that it ends the program at once, whatever
    // the program waits for; the other signal keys become plain keys.
    raw.c_lflag |= ISIG;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    modes_.Apply(raw);
  }

  bool KeyWaiting() override {
    if (!keys_.empty() || !pending_.empty()) return true;
    if (ended_) return false;
    auto ready = WaitForFd(fd_, POLLIN, 0);
    if (!ready.ok() || *ready == 0) return false;
    return ReadMore() && !pending_.empty();
  }

  bool KeyHeld() override {
    if (!keys_.empty()) return true;
    if (pending_.empty()) return false;
    // A key sequence may still be coming in pieces: only a whole key
    // counts, as its decoding would otherwise wait.
    return !terminal_ || DecodeKey(pending_).kind == DecodedKey::Kind::kKey;
  }

  Result<uint8_t> ReadKey() override {
    while (keys_.empty()) {
      if (pending_.empty()) {
        if (ended_) return Status::End(EndReason::kEndOfInput);
        auto ready = WaitForFd(fd_, POLLIN, -1);
        if (!ready.ok()) return ready.status();
        if (!ReadMore()) return Status::End(EndReason::kEndOfInput);
        continue;
      }
      SCRIV_TRY(DecodePending());
    }
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  // Reads what is waiting into `pending_`; false at the end of input. A
  // pasted burst comes in one read.
  bool ReadMore() {
    char buffer[4096];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  Status DecodePending() {
    if (!terminal_) {
      // Keys from a pipe or file arrive as they are.
      return TakeKey(static_cast<uint8_t>(pending_[0]), 0, 1);
    }
    DecodedKey key = DecodeKey(pending_);
    switch (key.kind) {
      case DecodedKey::Kind::kKey:
        // Most terminals send DEL for the Backspace key, where the PC
        // keyboard gives BS.
        return TakeKey(key.byte == kDelete ? kBackspace : key.byte, key.scanCode, key.consumed);
      case DecodedKey::Kind::kNotAKey:
        pending_.erase(0, key.consumed);
        return Status::Ok();
      case DecodedKey::Kind::kPartial: {
        std::size_t before = pending_.size();
        auto ready = WaitForFd(fd_, POLLIN, kEscapeSettleMs);
        if (!ready.ok()) return ready.status();
        if (*ready != 0) ReadMore();
        if (pending_.size() == before) return TakeKey(kEsc, 0, 1);  // the Escape key
        return Status::Ok();
      }
    }
    return Status::Ok();
  }

  Status TakeKey(uint8_t byte, uint8_t scanCode, std::size_t consumed) {
    pending_.erase(0, consumed);
    if (scanCode != 0) {
      keys_.push_back(0);
      keys_.push_back(scanCode);
      return Status::Ok();
    }
    if (byte == kCtrlC) return Status::Interrupted();
    keys_.push_back(byte);
    return Status::Ok();
  }

  int fd_;
  bool terminal_;
  bool ended_ = false;
  TerminalModeGuard modes_;
  std::string pending_;       // bytes read but not decoded yet
  std::deque<uint8_t> keys_;  // decoded keys not delivered yet
};

// The keyboard of a door whose standard input belongs to the caller.
class NoKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return false; }
  Result<uint8_t> ReadKey() override { return Status::End(EndReason::kEndOfInput); }
};

}  // namespace

std::unique_ptr<Keyboard> NewPosixKeyboard(int fd) { return std::make_unique<PosixKeyboard>(fd); }
std::unique_ptr<Keyboard> NewNoKeyboard() { return std::make_unique<NoKeyboard>(); }

}  // namespace platform::posix
