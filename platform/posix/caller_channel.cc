// The caller's line over a file descriptor: a serial device, a pty or FIFO,
// or standard input and output.
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"
#include "platform/wait_limit.h"

namespace platform::posix {
namespace {

// Output is written out when this much is queued, and before every wait:
// more than any screen, so that a screen leaves in one write.
constexpr std::size_t kOutputBuffer = 64 * 1024;
// One read takes up to this much of what the caller sent.
constexpr std::size_t kInputBuffer = 4096;
// On a line that can only be written in blocking mode, one write after
// POLLOUT never exceeds this: a pipe or socket reports POLLOUT only with
// room for this much (and a Linux pty or serial port in practice), so that
// write does not wait either, and the output limit holds.
constexpr std::size_t kWriteChunk = 512;
// A line that takes no output for this long has a caller who stopped
// reading (a client that hangs, a connection whose far end vanished without
// a word), and the door lets them go as on a hang-up. A live line takes
// bytes again within seconds: even at 300 bps one piece of kWriteChunk
// drains in 17 s, and a full line that drains slowly is seen to drain (see
// Flush). A minute also lets a caller pause the output with XOFF
// (Ctrl-S) for a good while, and is the lead of the idle warning: a caller
// who neither types nor reads is let go at about the pace of one who only
// does not type.
constexpr int kOutputLimitMs = 60 * 1000;

// Raw line with the given data bits, parity and stop bits, receiver on,
// modem control on (CLOCAL off) so that a dropped carrier is seen as a
// hang-up. HUPCL goes off: the door leaves DTR alone, so closing the line at
// exit must not drop the caller that the BBS takes back. The rate and flow
// control stay as the BBS set them: the line was opened at the rate its
// modem is locked to, and the rate in `settings` is not used.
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
  tcsetattr(fd, TCSADRAIN, &modes);
}

// Writes to the caller's line without ever blocking, so that the output
// limit holds, and without changing the line for anyone else: the BBS shares
// the open file description of standard output or a DOOR32.SYS descriptor,
// and a non-blocking flag set there would outlive a killed door. How, is
// picked once from what the descriptor is.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    if (S_ISSOCK(st.st_mode)) {
      kind_ = Kind::kSocket;
      way_ = Way::kSend;
      return;
    }
    if (S_ISFIFO(st.st_mode)) kind_ = Kind::kFifo;
    if (S_ISCHR(st.st_mode)) kind_ = Kind::kTerminal;
    int flags = fcntl(fd, F_GETFL);
    // A file never keeps a write waiting (and a copy opened anew would not
    // share its offset); a device the channel opened is non-blocking.
    if (S_ISREG(st.st_mode) || (flags >= 0 && (flags & O_NONBLOCK) != 0)) {
      way_ = Way::kWrite;
      return;
    }
    if (kind_ != Kind::kOther && Reopen(st)) way_ = Way::kWrite;
  }
  ~LineWriter() {
    if (private_) close(fd_);
  }
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes what the line takes of `bytes` now, as write(2) does: EAGAIN
  // when it takes nothing.
  ssize_t Write(std::string_view bytes) const {
    switch (way_) {
      case Way::kSend:
        return send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      case Way::kWrite:
        return write(fd_, bytes.data(), bytes.size());
      case Way::kPollFirst:
        break;
    }
    return write(fd_, bytes.data(), std::min(bytes.size(), kWriteChunk));
  }
  // The descriptor that shows POLLOUT when the line has room.
  int fd() const { return fd_; }
  // True when every write must wait for POLLOUT first: a descriptor in
  // blocking mode that none of the ways above suits.
  bool waitsFirst() const { return way_ == Way::kPollFirst; }
  // The bytes the line still holds for its far end; -1 when it does not
  // tell.
  int Queued() const {
    int n = 0;
    int request = kind_ == Kind::kSocket     ? SIOCOUTQ
                  : kind_ == Kind::kTerminal ? TIOCOUTQ
                  : kind_ == Kind::kFifo     ? FIONREAD
                                             : -1;
    if (request < 0 || ioctl(fd_, static_cast<unsigned long>(request), &n) != 0) return -1;
    return n;
  }

 private:
  enum class Kind { kSocket, kFifo, kTerminal, kOther };
  enum class Way {
    kSend,       // send(2) with MSG_DONTWAIT, on a socket
    kWrite,      // write(2) on a descriptor that never blocks
    kPollFirst,  // poll, then write at most kWriteChunk
  };

  // A pipe, FIFO or terminal opened once more through /proc: a description
  // of the same line of the door's own, which may be non-blocking. Never a
  // pty's master side, where an open would make a new pty.
  bool Reopen(const struct stat& st) {
    int number = 0;
    if (kind_ == Kind::kTerminal && ioctl(fd_, TIOCGPTN, &number) == 0) return false;
    std::string path = "/proc/self/fd/" + std::to_string(fd_);
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat again {};
    if (fstat(fd, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino ||
        again.st_rdev != st.st_rdev) {
      close(fd);
      return false;
    }
    fd_ = fd;
    private_ = true;
    return true;
  }

  int fd_;
  bool private_ = false;
  Kind kind_ = Kind::kOther;
  Way way_ = Way::kPollFirst;
};

class FdChannel final : public CallerChannel {
 public:
  // `device`: a serial device or pty that this channel opened, owns and
  // sets up; else standard input and output, used as they are.
  // `outputLimitMs`: see kOutputLimitMs, timed on `clock`.
  FdChannel(int in, int out, bool device, int outputLimitMs, Clock& clock)
      : in_(in),
        device_(device),
        outputLimitMs_(outputLimitMs),
        clock_(clock),
        modes_(in),
        writer_(out) {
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
    const char c = static_cast<char>(byte);
    SendBytes(std::string_view(&c, 1));
  }

  // The buffer is written out each time it fills, so that it does not grow
  // past kOutputBuffer; only when writing out is cut short (a signal) is
  // the rest queued beyond it.
  void SendBytes(std::string_view bytes) override {
    while (!bytes.empty() && !hungUp_) {
      if (output_.size() >= kOutputBuffer) {
        output_ += bytes;
        (void)Flush();
        return;
      }
      std::string_view piece = bytes.substr(0, kOutputBuffer - output_.size());
      output_ += piece;
      bytes.remove_prefix(piece.size());
      if (output_.size() >= kOutputBuffer) (void)Flush();
    }
  }

  Status Flush() override {
    std::string_view rest = output_;
    Status result = Status::Ok();
    // The limit counts from the line's last taking of a byte.
    WaitLimit limit(clock_, outputLimitMs_);
    int queued = -1;  // what the line held when last looked at
    bool wait = writer_.waitsFirst();
    while (!rest.empty()) {
      if (hungUp_) {
        result = Status::Hangup();
        break;
      }
      if (wait) {
        int left = limit.LeftMs();
        if (left == 0) {
          hungUp_ = true;  // the caller has stopped reading
          continue;
        }
        // A slow line (a modem at 300 bps under flow control) shows
        // POLLOUT only once nearly empty; it is looked at in between, and
        // what it has sent on meanwhile counts as taken.
        int slice = left < 0 ? -1 : std::min(left, std::max(outputLimitMs_ / 4, 1));
        auto ready = WaitForFd(writer_.fd(), POLLOUT, slice);
        if (!ready.ok()) {
          result = ready.status();
          break;
        }
        if (*ready == 0) {
          int now = writer_.Queued();
          if (now >= 0 && queued >= 0 && now < queued) limit = WaitLimit(clock_, outputLimitMs_);
          queued = now;
          continue;
        }
        if (*ready & (POLLERR | POLLNVAL)) {
          hungUp_ = true;
          continue;
        }
      }
      ssize_t n = writer_.Write(rest);
      if (n > 0) {
        rest.remove_prefix(static_cast<std::size_t>(n));
        limit = WaitLimit(clock_, outputLimitMs_);
        queued = -1;
        // A line that took less than all has no room for more now.
        wait = writer_.waitsFirst() || !rest.empty();
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        wait = true;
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
    if (Buffered()) return true;
    auto ready = WaitForFd(in_, POLLIN, 0);
    if (!ready.ok() || !(*ready & POLLIN)) return false;
    // Taken now, so that the Receive that follows needs no call of its
    // own; at the line's end that Receive ends at once.
    ReadBurst();
    return Buffered() || hungUp_;
  }

  bool Buffered() override { return !hungUp_ && inputAt_ < inputEnd_; }

  Result<std::optional<uint8_t>> Receive(int timeoutMs) override {
    if (Buffered()) {
      // Nothing waits, but a signal ends the run here as it ends a wait.
      if (auto stop = PendingSignal()) return *stop;
      return TakeBuffered();
    }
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
      if (ReadBurst()) return TakeBuffered();
    }
  }

  bool HungUp() override { return hungUp_; }

  Status Pause(int ms) override {
    SCRIV_TRY(Flush());
    if (hungUp_) return Status::Hangup();
    // Only the line's hang-up is watched: bytes the caller types meanwhile
    // wait for the next read.
    auto ready = WaitForFd(in_, POLLRDHUP, ms);
    if (!ready.ok()) return ready.status();
    if (*ready == 0) return Status::Ok();
    int waiting = 0;
    if (Buffered() || (ioctl(in_, FIONREAD, &waiting) == 0 && waiting > 0)) {
      // The far end has closed, but what it sent before is still to be
      // read. Nothing more can come, so there is nothing to wait for: the
      // reads that follow take those bytes and then meet the end.
      return Status::Ok();
    }
    hungUp_ = true;
    return Status::Hangup();
  }

 private:
  // One read of what the line holds, once it has shown POLLIN: on pipes,
  // sockets, ptys and raw terminals that read does not wait. False when
  // nothing came; the line's end is a hang-up.
  bool ReadBurst() {
    ssize_t n = read(in_, input_.data(), input_.size());
    if (n > 0) {
      inputAt_ = 0;
      inputEnd_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    hungUp_ = true;  // end of file or EIO
    return false;
  }

  std::optional<uint8_t> TakeBuffered() { return static_cast<uint8_t>(input_[inputAt_++]); }

  int in_;
  bool device_;
  int outputLimitMs_;
  Clock& clock_;
  bool hungUp_ = false;
  TerminalModeGuard modes_;
  LineWriter writer_;
  std::string output_;
  std::array<char, kInputBuffer> input_{};
  std::size_t inputAt_ = 0;
  std::size_t inputEnd_ = 0;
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
  PosixChannelOpener(Clock& clock, ClosedStreams closed) : clock_(clock), closed_(closed) {}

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
        auto channel =
            std::make_unique<FdChannel>(STDIN_FILENO, STDOUT_FILENO, false, limit, clock_);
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
        auto channel = std::make_unique<FdChannel>(wanted.fd, wanted.fd, false, limit, clock_);
        channel->MakeInputRaw();
        return channel;
      }
      case ChannelSpec::Kind::kDevice: {
        // Non-blocking: opening a modem line must not wait for carrier.
        int fd = open(wanted.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<FdChannel>(fd, fd, true, limit, clock_);
      }
    }
    return nullptr;
  }

 private:
  Clock& clock_;
  ClosedStreams closed_;
};

}  // namespace

std::unique_ptr<ChannelOpener> NewPosixChannelOpener(Clock& clock, ClosedStreams closed) {
  return std::make_unique<PosixChannelOpener>(clock, closed);
}

}  // namespace platform::posix
