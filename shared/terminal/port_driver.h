// The port driver: the door's only way to the caller's line and the local
// console, in the shape of a FOSSIL serial driver's functions.
//
// Which channel a port number opens: port 0 (COM0:, a local session) opens
// none, so nothing is ever sent; ports 1 to 4 open the serial devices
// /dev/ttyS0 to /dev/ttyS3, or the device, FIFO or pty that the door's /P
// option names, or standard input and output for "/P-".
//
// Output to the caller is buffered by the channel and written out before
// every wait and at exit. Waits end early with the run's ending when the
// caller hangs up or a terminating signal arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "shared/text/line_string.h"

namespace terminal {

// The line-settings byte of FOSSIL function 00h for the given rate, data
// bits, parity and stop bits.
uint8_t LineSettingsByte(uint16_t rate, uint8_t dataBits, char parity, uint8_t stopBits);

// The channel that port `portNumber` opens with the /P option's `portPath`
// (empty when the option is not given).
platform::ChannelSpec ChannelFor(unsigned portNumber, const std::string& portPath);

class PortDriver {
 public:
  // `console` is the local console: standard output, or standard error when
  // standard output belongs to the caller.
  PortDriver(platform::Console& console, platform::Keyboard& keyboard, platform::Clock& clock,
             platform::ChannelOpener& channels);
  ~PortDriver();

  // The /P option's value; empty for the serial devices.
  void SetPortPath(std::string path) { portPath_ = std::move(path); }
  // Whether the caller's output is mirrored on the local console (off when
  // standard output is the caller).
  void SetMirror(bool on) { mirror_ = on; }
  bool mirror() const { return mirror_; }

  // Opens the channel of `portNumber`. False when it cannot be opened: the
  // caller (the session) then reports the missing driver.
  bool FossilInit(unsigned portNumber);
  // Sets the line; a rate of 0 makes no call.
  void FossilSetLine(unsigned portNumber, uint16_t rate, uint8_t dataBits, char parity,
                     uint8_t stopBits);
  // Returns when every byte queued for the caller has been written out.
  platform::Status FossilFlushOutput(unsigned portNumber);
  // True when a received byte waits.
  bool FossilDataReady(unsigned portNumber);
  // Queues one byte for the caller.
  void FossilSendChar(unsigned portNumber, uint8_t byte);
  // Waits for one byte from the caller.
  platform::Result<uint8_t> FossilReceiveChar(unsigned portNumber);
  // Waits at most `ms` for one byte from the caller; nullopt if none came.
  platform::Result<std::optional<uint8_t>> ReceiveCharWithin(unsigned portNumber, int ms);
  // One byte to the local console.
  void LocalWriteChar(uint8_t byte);
  // Bytes to the local console in one call.
  void LocalWriteBytes(std::string_view bytes);

  // Waits `ms` milliseconds; every output is written out first. In a remote
  // session a hang-up ends the wait and the run.
  platform::Status Wait(bool localMode, unsigned portNumber, int ms);
  // Writes out the local console and the caller's output. Called before a
  // wait for a key and at exit.
  platform::Status Flush();

  platform::Keyboard& keyboard() { return keyboard_; }
  platform::Clock& clock() { return clock_; }
  platform::Console& console() { return console_; }

 private:
  // The open channel for `portNumber`, or null.
  platform::CallerChannel* Channel(unsigned portNumber);

  platform::Console& console_;
  platform::Keyboard& keyboard_;
  platform::Clock& clock_;
  platform::ChannelOpener& channels_;
  std::string portPath_;
  bool mirror_ = true;
  std::unique_ptr<platform::CallerChannel> channel_;
  unsigned openPort_ = 0;
};

}  // namespace terminal
