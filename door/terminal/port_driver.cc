/*
 * Turns a caller line's settings into one open channel and passes sends, receives and waits
 * through to it. FossilInit builds a stack, with the opened line innermost, then telnet, then
 * UTF-8, and GiveBack or UseUtf8 can add layers on top later. While no channel is open, sends are
 * dropped, a flush reaches the local console alone, and a receive either reports a hang-up or
 * waits out its time and comes back empty.
 */
#include "door/terminal/port_driver.h"

#include "platform/replay_channel.h"
#include "platform/telnet_channel.h"
#include "platform/utf8_channel.h"

namespace terminal {

// The fields occupy separate bits, so adding them cannot carry: 2400, 7 data bits, 'e' and 2 stop
// bits give 0xa0 + 0x02 + 0x18 + 0x04 = 0xbe. An unlisted value adds nothing.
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

platform::ChannelSpec ChannelFor(const CallerLine& line) {
  using Kind = platform::ChannelSpec::Kind;
  if (line.portPath == "-") return {Kind::kStdio, ""};
  if (!line.portPath.empty()) return {Kind::kDevice, line.portPath};
  if (line.portNumber == 0) return {Kind::kNone, ""};
  // Descriptor 0 is valid, so presence is tested apart from the sign; a negative one falls through
  // to the serial device.
  if (line.descriptor && *line.descriptor >= 0) return {Kind::kDescriptor, "", *line.descriptor};
  return {Kind::kDevice, "/dev/ttyS" + std::to_string(line.portNumber - 1)};
}

PortDriver::PortDriver(LocalConsole& local, platform::ChannelOpener& channels)
    : local_(local), channels_(channels) {}

PortDriver::~PortDriver() { local_.Flush(); }

bool PortDriver::FossilInit(const CallerLine& line) {
  if (line.portNumber > 4) return false;
  const platform::ChannelSpec opened = ChannelFor(line);
  channel_ = channels_.Open(opened);
  // Taken before any wrapping, because the moves below hand the opened object to a wrapper; it is
  // null when opening failed.
  line_ = channel_.get();
  if (!channel_) return false;
  if (line.telnet && opened.kind != platform::ChannelSpec::Kind::kNone) {
    channel_ = platform::NewTelnetChannel(std::move(channel_), *line.telnet, local_.clock());
  }
  // UTF-8 goes outside telnet, so output is encoded first and telnet then handles the encoded
  // bytes.
  if (line.utf8) channel_ = platform::NewUtf8Channel(std::move(channel_), local_.clock());
  return true;
}

void PortDriver::UseUtf8() {
  if (channel_) channel_ = platform::NewUtf8Channel(std::move(channel_), local_.clock());
}

void PortDriver::GiveBack(std::string bytes) {
  if (channel_ && !bytes.empty()) {
    // The order against UseUtf8 matters: bytes given back before it are decoded, those given back
    // after it arrive as they are.
    channel_ = platform::NewReplayChannel(std::move(channel_), std::move(bytes));
  }
}

void PortDriver::FossilSetLine(uint16_t rate, uint8_t dataBits, char parity, uint8_t stopBits) {
  if (rate == 0 || !channel_) return;
  channel_->SetLine(LineSettingsByte(rate, dataBits, parity, stopBits));
}

platform::Status PortDriver::FossilFlushOutput() {
  local_.Flush();
  if (channel_) return channel_->Flush();
  return platform::Status::Ok();
}

bool PortDriver::FossilDataReady() { return channel_ && channel_->DataReady(); }

void PortDriver::FossilSendChar(uint8_t byte) {
  if (channel_) channel_->Send(byte);
}

void PortDriver::SendBytes(std::string_view bytes) {
  if (channel_) channel_->SendBytes(bytes);
}

platform::Result<uint8_t> PortDriver::FossilReceiveChar() {
  if (!channel_) {
    local_.Flush();
    return platform::Status::Hangup();
  }
  FlushConsoleBeforeReceive();
  SCRIV_ASSIGN(std::optional<uint8_t> byte, channel_->Receive(-1));
  if (!byte) return platform::Status::Hangup();
  return *byte;
}

platform::Result<std::optional<uint8_t>> PortDriver::ReceiveCharWithin(int ms) {
  if (!channel_) {
    SCRIV_TRY(local_.Wait(ms));
    return std::optional<uint8_t>();
  }
  FlushConsoleBeforeReceive();
  return channel_->Receive(ms);
}

void PortDriver::FlushConsoleBeforeReceive() {
  if (!channel_->Buffered()) local_.Flush();
}

platform::Status PortDriver::Wait(int ms) {
  if (!channel_) return local_.Wait(ms);
  // Unlike a receive, this writes the console out even while bytes are held, because a pause waits
  // regardless.
  local_.Flush();
  return channel_->Pause(ms);
}

}  // namespace terminal
