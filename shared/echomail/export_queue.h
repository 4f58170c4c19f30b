// Echomail.que: the packets made for the links that are not yet in the
// outbound, each with the link it goes to, oldest first. A head line with
// the number of packets (so that a file cut short is told), then
// for each packet a line with the link's address and the packet's length
// in bytes, the packet's bytes and a line end:
//
//   scrivlet queue 1
//   21:1/100 512
//   <512 bytes>
//
// Bounded: at most kMaxQueuedPackets packets of kMaxQueuedBytes in all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/echomail/decoded.h"
#include "shared/echomail/fido_address.h"

namespace echomail {

inline constexpr char kQueueFileName[] = "Echomail.que";
inline constexpr std::size_t kMaxQueuedPackets = 1000;
inline constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;  // the packets' bytes
// What a whole queue file takes at most: the packets and their lines.
inline constexpr std::size_t kMaxQueueFileBytes = kMaxQueuedBytes + kMaxQueuedPackets * 64 + 64;

struct QueuedPacket {
  FidoAddress link;
  std::string packet;
  friend bool operator==(const QueuedPacket&, const QueuedPacket&) = default;
};

class ExportQueue {
 public:
  // Adds the packet at the end, unless the queue would then pass either
  // bound: false then, and the queue is as it was.
  bool Add(QueuedPacket item);
  // Drops the oldest packet (the one flushed); nothing when empty.
  void DropOldest();

  const std::vector<QueuedPacket>& items() const { return items_; }
  std::size_t packetBytes() const { return bytes_; }
  bool empty() const { return items_.empty(); }

  std::string Encode() const;
  // Never reads outside `bytes`; fails on anything the encoder does not
  // write (a wrong head line, a bad address or length, a packet cut short,
  // a missing line end, another number of packets than the head line's,
  // either bound passed). Zero bytes (a new file) are
  // an empty queue; anything else malformed is an error, never an empty
  // queue, so that no waiting packet is silently lost.
  static Decoded<ExportQueue> Decode(std::string_view bytes);

 private:
  std::vector<QueuedPacket> items_;
  std::size_t bytes_ = 0;
};

}  // namespace echomail
