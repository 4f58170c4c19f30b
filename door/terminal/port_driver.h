// The port driver: the door's only way to the caller's line, in the shape of
// a FOSSIL serial driver's functions. It opens one port and keeps it: the
// operations after FossilInit act on that port.
//
// Which channel a line opens (see CallerLine): the device, FIFO or pty that
// the door's /P option names, or standard input and output for "/P-",
// whatever the port; else port 0 (COM0:, a local session) opens none, so
// nothing is ever sent, and ports 1 to 4 open the descriptor that a
// DOOR32.SYS names or the serial devices /dev/ttyS0 to /dev/ttyS3.
//
// Output to the caller is buffered by the channel and written out, with the
// local console's, before every wait and at exit. A byte the channel already
// holds is received without a wait, so nothing is written out for it: the
// echo of a burst of keys leaves in one write. Waits end early with the
// run's ending when the caller hangs up or a terminating signal arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/terminal/caller_line.h"
#include "platform/caller_channel.h"
#include "platform/status.h"
#include "shared/terminal/local_console.h"

namespace terminal {

// The line-settings byte of FOSSIL function 00h for the given rate, data
// bits, parity and stop bits.
uint8_t LineSettingsByte(uint16_t rate, uint8_t dataBits, char parity, uint8_t stopBits);

// The channel that `line` opens, as above: the /P option's path wins over
// port 0, the descriptor and the serial device.
platform::ChannelSpec ChannelFor(const CallerLine& line);

class PortDriver {
 public:
  // `local` is written out before every wait on the line.
  PortDriver(LocalConsole& local, platform::ChannelOpener& channels);
  ~PortDriver();
  PortDriver(const PortDriver&) = delete;
  PortDriver& operator=(const PortDriver&) = delete;

  // Wraps the open line in a platform::NewUtf8Channel from now on (once a
  // terminal has been found to speak UTF-8).
  void UseUtf8();
  // Bytes taken from the open line that are to be received again, before
  // anything else on it.
  void GiveBack(std::string bytes);

  // Opens the channel of `line` (port 0 to 4), in telnet and UTF-8 as it
  // says. False when it cannot be opened: the session then reports the
  // missing driver. Until a port is open, nothing reaches a caller and
  // nothing comes from one.
  bool FossilInit(const CallerLine& line);
  // Sets the open line; a rate of 0 makes no call.
  void FossilSetLine(uint16_t rate, uint8_t dataBits, char parity, uint8_t stopBits);
  // Returns when every byte queued for the caller, and the local console's
  // output, has been written out. Called before a wait for a key and at
  // exit.
  platform::Status FossilFlushOutput();
  // True when a received byte waits.
  bool FossilDataReady();
  // Queues one byte for the caller.
  void FossilSendChar(uint8_t byte);
  // Queues bytes for the caller, as FossilSendChar does each in turn.
  void SendBytes(std::string_view bytes);
  // Waits for one byte from the caller; without an open line the run ends
  // as on a hang-up.
  platform::Result<uint8_t> FossilReceiveChar();
  // Waits at most `ms` for one byte from the caller; nullopt if none came.
  platform::Result<std::optional<uint8_t>> ReceiveCharWithin(int ms);
  // True once the open line has hung up or stopped taking output, as far
  // as it has seen; it looks at nothing anew.
  bool LineGone() const { return line_ != nullptr && line_->HungUp(); }

  // Waits `ms` milliseconds, everything written out first; a hang-up ends
  // the wait and the run. Without an open line it is the clock's wait.
  platform::Status Wait(int ms);

 private:
  // Writes out the console before a channel Receive that will wait; one
  // with a byte at hand waits for nothing. (The channel writes out its own
  // output on the same terms.)
  void FlushConsoleBeforeReceive();

  LocalConsole& local_;
  platform::ChannelOpener& channels_;
  std::unique_ptr<platform::CallerChannel> channel_;
  // The line that channel_ is or wraps (telnet, UTF-8, given-back bytes),
  // owned through channel_: it alone knows of a hang-up.
  platform::CallerChannel* line_ = nullptr;
};

}  // namespace terminal
