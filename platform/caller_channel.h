// The caller's line: a byte channel to the caller's terminal (a serial
// device, a pty or FIFO, standard input and output, or none at all).
//
// Output is buffered and written out by Flush and before every wait. Input
// is taken from the line a burst at a time: the bytes one read brought are
// received without another system call, and without writing anything out
// first, since nothing waits. A hang-up (end of file, POLLHUP, EIO, SIGHUP,
// or a line that has taken no output for the channel's output limit) is
// remembered: from then on nothing more is sent, and every wait ends at
// once with Status::Hangup(). SIGINT and SIGTERM end waits with
// Status::Interrupted().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

class CallerChannel {
 public:
  virtual ~CallerChannel() = default;
  // Applies a line-settings byte in the layout of FOSSIL function 00h (bits
  // 7-5 rate code, 4-3 parity, 2 stop bits, 1-0 character length) on a
  // terminal device, all but its rate: the line keeps the rate it has, as a
  // FOSSIL driver with a locked port rate does. Other channels ignore it.
  virtual void SetLine(uint8_t settings) = 0;
  // Queues one byte for the caller.
  virtual void Send(uint8_t byte) = 0;
  // Queues bytes for the caller, as Send does each in turn. A channel that
  // can take a run of bytes at once, without a call per byte, overrides it.
  virtual void SendBytes(std::string_view bytes) {
    for (char c : bytes) Send(static_cast<uint8_t>(c));
  }
  // Returns when every queued byte has been written to the line.
  virtual Status Flush() = 0;
  // True when a received byte can be read at once.
  virtual bool DataReady() = 0;
  // True when the channel already holds a byte that Receive gives at once,
  // with no system call and nothing written out first; it may decode what
  // it holds to find out. A channel that holds nothing keeps this default.
  virtual bool Buffered() { return false; }
  // Waits for one byte: up to `timeoutMs`, or for ever when it is negative.
  // nullopt when the time passed first. Queued output is written out first
  // unless a byte is Buffered().
  virtual Result<std::optional<uint8_t>> Receive(int timeoutMs) = 0;
  // Waits `ms` milliseconds, ending early only on a hang-up or a signal.
  virtual Status Pause(int ms) = 0;
  // True once the hang-up is remembered, without a wait or a system call.
  // Asked of the line itself, the channel an opener opened: one that
  // wraps another channel keeps this default.
  virtual bool HungUp() { return false; }
};

// Which channel the door talks to the caller on.
struct ChannelSpec {
  enum class Kind {
    kNone,        // no caller: everything sent is dropped
    kDevice,      // a serial device, pty or FIFO at `path`
    kStdio,       // standard input and output
    kDescriptor,  // a descriptor the BBS left open for the line, `fd`
  };
  Kind kind = Kind::kNone;
  std::string path;
  int fd = -1;
  // How long output may wait for the line to take any of it before the
  // caller counts as gone (a caller who stopped reading); nullopt: the
  // platform's own limit.
  std::optional<int> outputLimitMs = std::nullopt;
};

class ChannelOpener {
 public:
  virtual ~ChannelOpener() = default;
  // Opens the channel for reading and writing; nullptr when it cannot be.
  virtual std::unique_ptr<CallerChannel> Open(const ChannelSpec& wanted) = 0;
};

}  // namespace platform
