// The caller's line over a file descriptor: a serial device, a pty or FIFO,
// or standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"

namespace platform::posix {
namespace {

constexpr std::size_t kOutputBuffer = 4096;
// One write never exceeds this: a pipe or socket reports POLLOUT only with
// room for this much (and a Linux pty or serial port in practice), so a
// write after POLLOUT on a descriptor in blocking mode does not wait either,
// and the output limit holds.
constexpr std::size_t kWriteChunk = 512;
// A line that takes no output for this long has a caller who stopped
// reading (a client that hangs, a connection whose far end vanished without
// a word), and the door lets them go as on a hang-up. A live line takes
// bytes again within seconds: even at 300 bps one piece of kWriteChunk
// drains in 17 s. A minute also lets a caller pause the output with XOFF
// (Ctrl-S) for a good while, and is the lead of the idle warning: a caller
// who neither types nor reads is let go at about the pace of one who only
// does not type.
constexpr int kOutputLimitMs = 60 * 1000;

// Rate codes of FOSSIL revision 5: code 0 is 19200 and code 1 is 38400.
speed_t RateOfCode(uint8_t code) {
  switch (code) {
    case 0:
      return B19200;
    case 1:
      return B38400;
    case 2:
      return B300;
    case 3:
      return B600;
    case 4:
      return B1200;
    case 5:
      return B2400;
    case 6:
      return B4800;
    default:
      return B9600;
  }
}

// Raw line with the given settings, receiver on, modem control on (CLOCAL
// off) so that a dropped carrier is seen as a hang-up. HUPCL goes off: the
// door leaves DTR alone, so closing the line at exit must not drop the
// caller that the BBS takes back. Flow control stays as the BBS set it.
void ApplyLineSettings(int fd, uint8_t settings) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  cfmakeraw(&modes);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CLOCAL | HUPCL);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  modes.c_cflag |= CREAD | kSizes[settings & 0x03];
  if (settings & 0x04) modes.c_cflag |= CSTOPB;
  switch ((settings >> 3) & 0x03) {
    case 1:
      modes.c_cflag |= PARENB | PARODD;
      break;
    case 3:
      modes.c_cflag |= PARENB;
      break;
    default:
      break;
  }
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  speed_t rate = RateOfCode(static_cast<uint8_t>(settings >> 5));
  cfsetispeed(&modes, rate);
  cfsetospeed(&modes, rate);
  tcsetattr(fd, TCSADRAIN, &modes);
}

class FdChannel final : public CallerChannel {
 public:
  // `device`: a serial device or pty that this channel opened, owns and
  // sets up; else standard input and output, used as they are.
  // `outputLimitMs`: see kOutputLimitMs.
  FdChannel(int in, int out, bool device, int outputLimitMs)
      : in_(in), out_(out), device_(device), outputLimitMs_(outputLimitMs), modes_(in) {
    output_.reserve(kOutputBuffer);
  }
  ~FdChannel() override {
    (void)Flush();
    modes_.Restore();
    if (device_) close(in_);
  }

  // Standard input on a terminal (BBS software often gives a stdio door a
  // pty in cooked mode): raw, no echo, no CR or LF translation.
  void MakeInputRaw() {
    if (!isatty(in_)) return;
    termios raw = modes_.saved();
    cfmakeraw(&raw);
    raw.c_cflag = modes_.saved().c_cflag;
    modes_.Apply(raw);
  }

  void SetLine(uint8_t settings) override {
    if (device_ && isatty(in_)) ApplyLineSettings(in_, settings);
  }

  void Send(uint8_t byte) override {
    if (hungUp_) return;
    output_ += static_cast<char>(byte);
    if (output_.size() >= kOutputBuffer) (void)Flush();
  }

  Status Flush() override {
    std::string_view rest = output_;
    Status result = Status::Ok();
    // The limit counts from the line's last taking of a byte.
    long long takenAt = NowMs();
    auto left = [&] {
      if (outputLimitMs_ < 0) return -1;
      return static_cast<int>(std::max(0LL, takenAt + outputLimitMs_ - NowMs()));
    };
    while (!rest.empty()) {
      if (hungUp_) {
        result = Status::Hangup();
        break;
      }
      int wait = left();
      if (wait == 0) {
        hungUp_ = true;  // the caller has stopped reading
        continue;
      }
      auto ready = WaitForFd(out_, POLLOUT, wait);
      if (!ready.ok()) {
        result = ready.status();
        break;
      }
      if (*ready == 0) continue;  // no room in time
      if (*ready & (POLLERR | POLLNVAL)) {
        hungUp_ = true;
        continue;
      }
      ssize_t n = write(out_, rest.data(), std::min(rest.size(), kWriteChunk));
      if (n > 0) {
        rest.remove_prefix(static_cast<std::size_t>(n));
        takenAt = NowMs();
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      } else {
        hungUp_ = true;  // EPIPE, EIO: the caller is gone
      }
    }
    output_.erase(0, output_.size() - rest.size());
    if (hungUp_) {
      output_.clear();
      return Status::Hangup();
    }
    if (result.ok() && HangupSignalled()) return Status::Hangup();
    return result;
  }

  bool DataReady() override {
    if (hungUp_) return false;
    auto ready = WaitForFd(in_, POLLIN, 0);
    return ready.ok() && (*ready & POLLIN);
  }

  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    SCRIV_TRY(Flush());
    while (true) {
      if (hungUp_) return Status::Hangup();
      auto ready = WaitForFd(in_, POLLIN | POLLRDHUP, timeoutMs);
      if (!ready.ok()) return ready.status();
      if (*ready == 0) return std::optional<uint8_t>();
      if (!(*ready & POLLIN)) {
        hungUp_ = true;
        continue;
      }
      unsigned char byte = 0;
      ssize_t n = read(in_, &byte, 1);
      if (n == 1) return std::optional<uint8_t>(byte);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      hungUp_ = true;  // end of file or EIO
    }
  }

  Status Pause(int ms) override {
    SCRIV_TRY(Flush());
    if (hungUp_) return Status::Hangup();
    // Only the line's hang-up is watched: bytes the caller types meanwhile
    // wait for the next read.
    auto ready = WaitForFd(in_, POLLRDHUP, ms);
    if (!ready.ok()) return ready.status();
    if (*ready == 0) return Status::Ok();
    int waiting = 0;
    if (ioctl(in_, FIONREAD, &waiting) == 0 && waiting > 0) {
      // The far end has closed, but what it sent before is still to be
      // read. Nothing more can come, so there is nothing to wait for: the
      // reads that follow take those bytes and then meet the end.
      return Status::Ok();
    }
    hungUp_ = true;
    return Status::Hangup();
  }

 private:
  int in_;
  int out_;
  bool device_;
  int outputLimitMs_;
  bool hungUp_ = false;
  TerminalModeGuard modes_;
  std::string output_;
};

// No caller (a local session named by the drop file): nothing is sent.
class NoChannel final : public CallerChannel {
 public:
  void SetLine(uint8_t) override {}
  void Send(uint8_t) override {}
  Status Flush() override { return Status::Ok(); }
  bool DataReady() override { return false; }
  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    // Nobody can ever send on this line: waiting for ever would hang the
    // door (a drop file whose port line names no port), so it ends as when
    // the caller has gone.
    if (timeoutMs < 0) return Status::Hangup();
    auto woke = WaitForFd(-1, 0, timeoutMs);
    if (!woke.ok()) return woke.status();
    return std::optional<uint8_t>();
  }
  Status Pause(int ms) override { return WaitForFd(-1, 0, ms).status(); }
};

bool Opened(int fd, int wanted) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  int mode = flags & O_ACCMODE;
  return mode == O_RDWR || mode == wanted;
}

class PosixChannelOpener final : public ChannelOpener {
 public:
  explicit PosixChannelOpener(ClosedStreams closed) : closed_(closed) {}

  std::unique_ptr<CallerChannel> Open(const ChannelSpec& wanted) override {
    int limit = wanted.outputLimitMs.value_or(kOutputLimitMs);
    switch (wanted.kind) {
      case ChannelSpec::Kind::kNone:
        return std::make_unique<NoChannel>();
      case ChannelSpec::Kind::kStdio: {
        // A stream the program was started without holds /dev/null now,
        // which is no line to a caller.
        if (closed_.in || closed_.out) return nullptr;
        if (!Opened(STDIN_FILENO, O_RDONLY) || !Opened(STDOUT_FILENO, O_WRONLY)) return nullptr;
        auto channel = std::make_unique<FdChannel>(STDIN_FILENO, STDOUT_FILENO, false, limit);
        channel->MakeInputRaw();
        return channel;
      }
      case ChannelSpec::Kind::kDescriptor: {
        // The BBS's own line (a serial port or a socket), already set up:
        // used as standard input and output are, both ways on one
        // descriptor, which must be open for reading and writing.
        if (wanted.fd < 0 || closed_.Closed(wanted.fd) || !Opened(wanted.fd, O_RDWR)) {
          return nullptr;
        }
        auto channel = std::make_unique<FdChannel>(wanted.fd, wanted.fd, false, limit);
        channel->MakeInputRaw();
        return channel;
      }
      case ChannelSpec::Kind::kDevice: {
        // Non-blocking: opening a modem line must not wait for carrier.
        int fd = open(wanted.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<FdChannel>(fd, fd, true, limit);
      }
    }
    return nullptr;
  }

 private:
  ClosedStreams closed_;
};

}  // namespace

std::unique_ptr<ChannelOpener> NewPosixChannelOpener(ClosedStreams closed) {
  return std::make_unique<PosixChannelOpener>(closed);
}

}  // namespace platform::posix
