// Any bytes as an echomail packet: the reader fails or gives messages
// within its limits, never reading outside the bytes (a copy of their own
// size, for the sanitizer); each message's text splits without fault, and
// what a packet read gives, written again, reads back the same.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "shared/echomail/echo_text.h"
#include "shared/echomail/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_unique<char[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, bytes.get());
  echomail::ReadLimits limits;
  limits.maxPacketBytes = 64 * 1024;
  limits.maxTextBytes = 4096;
  limits.maxMessages = 50;
  auto read = echomail::ReadPacket(std::string_view(bytes.get(), size), limits);
  if (!read.ok()) {
    if (read.error().offset > size || read.error().what.empty()) std::abort();
    return 0;
  }
  if (read->messages.size() > limits.maxMessages) std::abort();
  for (const echomail::PackedMessage& m : read->messages) {
    if (m.offset < echomail::kPacketHeaderBytes || m.offset >= size) std::abort();
    if (m.to.size() >= echomail::kNameFieldBytes || m.from.size() >= echomail::kNameFieldBytes ||
        m.subject.size() >= echomail::kSubjectFieldBytes || m.text.size() > limits.maxTextBytes ||
        m.dateTime.size() > echomail::kDateFieldBytes) {
      std::abort();
    }
    const echomail::EchoText text = echomail::SplitEchoText(m.text);
    if (text.msgidSerial && !text.msgidAddress) std::abort();
    // What the body and control lines give is written out again as one.
    echomail::EchoMessage again;
    again.area = text.area.value_or("");
    again.from = m.from;
    again.to = m.to;
    again.subject = m.subject;
    again.lines = text.body;
    again.seenBy = text.seenBy;
    again.path = text.path;
    auto back = echomail::ReadPacket(echomail::WritePacket(read->header, {again}));
    if (!back.ok() || back->messages.size() != 1) std::abort();
    const echomail::PackedMessage& b = back->messages[0];
    if (b.from != m.from || b.to != m.to || b.subject != m.subject) std::abort();
    const echomail::EchoText t = echomail::SplitEchoText(b.text);
    if (t.seenBy != text.seenBy || t.path != text.path) std::abort();
  }
  return 0;
}
