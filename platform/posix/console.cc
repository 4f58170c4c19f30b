// The local console, the local keyboard, the clock and the speaker.
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "platform/control_bytes.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"

namespace platform::posix {
namespace {

constexpr std::size_t kConsoleBuffer = 4096;
// How long the bytes of one key sequence may lie apart before a lone ESC is
// taken for the Escape key.
constexpr int kEscapeSettleMs = 50;

class PosixConsole final : public Console {
 public:
  explicit PosixConsole(int fd) : fd_(fd), translate_(isatty(fd) && Utf8Locale()) {
    buffer_.reserve(kConsoleBuffer);
  }
  ~PosixConsole() override { Flush(); }

  void Write(std::string_view bytes) override {
    for (char c : bytes) {
      std::string_view glyph = translate_ ? Cp437ToUtf8(static_cast<uint8_t>(c)) : "";
      if (glyph.empty()) {
        buffer_ += c;
      } else {
        buffer_ += glyph;
      }
    }
    if (buffer_.size() >= kConsoleBuffer) Flush();
  }

  void Flush() override {
    std::string_view rest = buffer_;
    while (!rest.empty() && !broken_) {
      ssize_t n = write(fd_, rest.data(), rest.size());
      if (n > 0) {
        rest.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        auto ready = WaitForFd(fd_, POLLOUT, -1);
        if (!ready.ok()) break;
      } else if (n < 0 && errno == EINTR) {
        if (PendingSignal()) break;
      } else {
        broken_ = true;  // a console that is gone loses its output
      }
    }
    buffer_.clear();
  }

 private:
  int fd_;
  bool translate_;
  bool broken_ = false;
  std::string buffer_;
};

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

  Result<uint8_t> ReadKey() override {
    while (keys_.empty()) {
      if (pending_.empty()) {
        if (ended_) return Status::Hangup();
        auto ready = WaitForFd(fd_, POLLIN, -1);
        if (!ready.ok()) return ready.status();
        if (!ReadMore()) return Status::Hangup();
        continue;
      }
      SCRIV_TRY(DecodePending());
    }
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  // Reads what is waiting into `pending_`; false at the end of input.
  bool ReadMore() {
    char buffer[64];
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
        if (pending_.size() == before) return TakeKey(0x1b, 0, 1);  // the Escape key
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
  Result<uint8_t> ReadKey() override { return Status::Hangup(); }
};

class PosixClock final : public Clock {
 public:
  LocalTime Now() override {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  Status Sleep(int ms) override {
    auto woke = WaitForFd(-1, 0, ms);
    return woke.status();
  }
};

// Sounds through KIOCSOUND when the console is a Linux virtual console.
class PosixSpeaker final : public Speaker {
 public:
  explicit PosixSpeaker(int fd) : fd_(fd) {
    int mode = 0;
    available_ = ioctl(fd_, KDGETMODE, &mode) == 0;
  }
  void Tone(unsigned hertz) override {
    if (available_ && hertz > 0) ioctl(fd_, KIOCSOUND, 1193180 / hertz);
  }
  void Silence() override {
    if (available_) ioctl(fd_, KIOCSOUND, 0);
  }

 private:
  int fd_;
  bool available_ = false;
};

}  // namespace

std::unique_ptr<Console> NewPosixConsole(int fd) { return std::make_unique<PosixConsole>(fd); }
std::unique_ptr<Keyboard> NewPosixKeyboard(int fd) { return std::make_unique<PosixKeyboard>(fd); }
std::unique_ptr<Keyboard> NewNoKeyboard() { return std::make_unique<NoKeyboard>(); }
std::unique_ptr<Clock> NewPosixClock() { return std::make_unique<PosixClock>(); }
std::unique_ptr<Speaker> NewPosixSpeaker(int consoleFd) {
  return std::make_unique<PosixSpeaker>(consoleFd);
}

PosixPlatform::PosixPlatform()
    : screen_(NewPosixConsole(STDOUT_FILENO)),
      errors_(NewPosixConsole(STDERR_FILENO)),
      keyboard_(NewPosixKeyboard(STDIN_FILENO)),
      noKeyboard_(NewNoKeyboard()),
      clock_(NewPosixClock()),
      speaker_(NewPosixSpeaker(STDOUT_FILENO)),
      files_(NewPosixFiles()),
      channels_(NewPosixChannelOpener()) {
  InstallSignalHandlers();
  platform_.reset(new Platform{*screen_, *errors_, *keyboard_, *noKeyboard_, *clock_, *speaker_,
                               *files_, *channels_});
}

PosixPlatform::~PosixPlatform() {
  screen_->Flush();
  errors_->Flush();
}

}  // namespace platform::posix
