// The local console: bytes to standard output or error, buffered, with code
// page 437 shown as UTF-8 on a terminal whose locale wants it.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system.h"

namespace platform::posix {
namespace {

// Output is written out when this much is queued, and before every wait:
// more than any screen (the configuration menu is 6.5 KiB as UTF-8), so
// that a screen leaves in one write.
constexpr std::size_t kConsoleBuffer = 64 * 1024;

class PosixConsole final : public Console {
 public:
  explicit PosixConsole(int fd) : fd_(fd), translate_(isatty(fd) && Utf8Locale()) {
    buffer_.reserve(kConsoleBuffer);
  }
  ~PosixConsole() override { Flush(); }

  // Runs of bytes that stand for themselves are copied whole, each other
  // byte as its character.
  void Write(std::string_view bytes) override {
    if (!translate_) {
      Queue(bytes);
      return;
    }
    Cp437ToUtf8Pieces(bytes, [this](std::string_view piece) { Queue(piece); });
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
  // The buffer never grows past kConsoleBuffer: it is written out each
  // time it fills.
  void Queue(std::string_view bytes) {
    while (!bytes.empty()) {
      std::string_view piece = bytes.substr(0, kConsoleBuffer - buffer_.size());
      buffer_ += piece;
      bytes.remove_prefix(piece.size());
      if (buffer_.size() >= kConsoleBuffer) Flush();
    }
  }

  int fd_;
  bool translate_;
  bool broken_ = false;
  std::string buffer_;
};

}  // namespace

std::unique_ptr<Console> NewPosixConsole(int fd) { return std::make_unique<PosixConsole>(fd); }

}  // namespace platform::posix
