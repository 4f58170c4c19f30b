/*
 * Carries bytes between the program, one caller channel and the local console. FossilInit opens
 * the channel and notes its port number; calls that name a port then look the channel up through
 * Channel, which gives null for a number that does not match. Each call has its own answer to
 * null: do nothing, report a hang-up or simply sleep. Receiving, waiting and flushing write the
 * console out first, so the sysop's screen is current before the program blocks.
 */
#include "shared/terminal/port_driver.h"

namespace terminal {

// Adds up separate bit fields: the rate in bits 5 to 7, parity in bits 3 and 4, the second stop
// bit in bit 2, and the data bits less 5 in bits 0 and 1. A value that is not listed adds nothing
// to its field. For example 2400, 8, 'N', 1 gives 0xa0 + 3 = 0xa3.
uint8_t LineSettingsByte(uint16_t rate, uint8_t dataBits, char parity, uint8_t stopBits) {
  uint8_t byte = 0;
  switch (rate) {
    case 150:
      byte += 0x20;
      break;
    case 300:
      byte += 0x40;
      break;
    case 600:
      byte += 0x60;
      break;
    case 1200:
      byte += 0x80;
      break;
    case 2400:
      byte += 0xa0;
      break;
    case 4800:
      byte += 0xc0;
      break;
    case 9600:
      byte += 0xe0;
      break;
    default:
      break;
  }
  if (dataBits >= 5 && dataBits <= 8) byte += static_cast<uint8_t>(dataBits - 5);
  if (parity == 'O' || parity == 'o') byte += 0x08;
  if (parity == 'E' || parity == 'e') byte += 0x18;
  if (stopBits == 2) byte += 0x04;
  return byte;
}

platform::ChannelSpec ChannelFor(unsigned portNumber, const std::string& portPath) {
  using Kind = platform::ChannelSpec::Kind;
  // Tested before the path, so that a local session opens no line even when a path is set.
  if (portNumber == 0) return {Kind::kNone, ""};
  if (portPath == "-") return {Kind::kStdio, ""};
  if (!portPath.empty()) return {Kind::kDevice, portPath};
  // Ports count from 1 and devices from 0, so port 2 gives /dev/ttyS1. Port 0 has returned above,
  // so the subtraction cannot wrap.
  return {Kind::kDevice, "/dev/ttyS" + std::to_string(portNumber - 1)};
}

PortDriver::PortDriver(platform::Console& console, platform::Keyboard& keyboard,
                       platform::Clock& clock, platform::ChannelOpener& channels)
    : console_(console), keyboard_(keyboard), clock_(clock), channels_(channels) {}

PortDriver::~PortDriver() { console_.Flush(); }

platform::CallerChannel* PortDriver::Channel(unsigned portNumber) {
  // The pointer is only lent: channel_ keeps ownership, and the next FossilInit that gets past its
  // range check destroys the channel behind it.
  return channel_ && portNumber == openPort_ ? channel_.get() : nullptr;
}

bool PortDriver::FossilInit(unsigned portNumber) {
  // A number above 4 leaves an open channel as it is. Any other number replaces the channel with
  // whatever Open returns, so a failed open also loses the old one.
  if (portNumber > 4) return false;
  channel_ = channels_.Open(ChannelFor(portNumber, portPath_));
  openPort_ = portNumber;
  return channel_ != nullptr;
}

void PortDriver::FossilSetLine(unsigned portNumber, uint16_t rate, uint8_t dataBits, char parity,
                               uint8_t stopBits) {
  if (rate == 0) return;
  if (auto* channel = Channel(portNumber)) {
    channel->SetLine(LineSettingsByte(rate, dataBits, parity, stopBits));
  }
}

platform::Status PortDriver::FossilFlushOutput(unsigned portNumber) {
  console_.Flush();
  if (auto* channel = Channel(portNumber)) return channel->Flush();
  return platform::Status::Ok();
}

bool PortDriver::FossilDataReady(unsigned portNumber) {
  auto* channel = Channel(portNumber);
  return channel != nullptr && channel->DataReady();
}

void PortDriver::FossilSendChar(unsigned portNumber, uint8_t byte) {
  if (auto* channel = Channel(portNumber)) channel->Send(byte);
}

platform::Result<uint8_t> PortDriver::FossilReceiveChar(unsigned portNumber) {
  console_.Flush();
  auto* channel = Channel(portNumber);
  // With no channel a byte could not arrive, so this reports a hang-up instead of waiting.
  if (channel == nullptr) return platform::Status::Hangup();
  SCRIV_ASSIGN(std::optional<uint8_t> byte, channel->Receive(-1));
  if (!byte) return platform::Status::Hangup();
  return *byte;
}

platform::Result<std::optional<uint8_t>> PortDriver::ReceiveCharWithin(unsigned portNumber,
                                                                       int ms) {
  console_.Flush();
  auto* channel = Channel(portNumber);
  if (channel == nullptr) {
    // Sleeping out the full time keeps a loop that polls for input from spinning when there is no
    // channel.
    SCRIV_TRY(clock_.Sleep(ms));
    return std::optional<uint8_t>();
  }
  return channel->Receive(ms);
}

void PortDriver::LocalWriteChar(uint8_t byte) {
  char c = static_cast<char>(byte);
  console_.Write(std::string_view(&c, 1));
}

void PortDriver::LocalWriteBytes(std::string_view bytes) { console_.Write(bytes); }

platform::Status PortDriver::Wait(bool localMode, unsigned portNumber, int ms) {
  console_.Flush();
  auto* channel = Channel(portNumber);
  if (localMode || channel == nullptr) return clock_.Sleep(ms);
  return channel->Pause(ms);
}

platform::Status PortDriver::Flush() {
  console_.Flush();
  if (channel_) return channel_->Flush();
  return platform::Status::Ok();
}

}  // namespace terminal
