/*
 * Keeps packets in the order they were added, within a limit on their number and one on their
 * bytes, and turns them into one string and back. Decode puts its packets in through Add, so a
 * queue read from a file keeps the same limits and byte total as one built in memory. Since a
 * packet may hold any bytes, line ends among them, its stated length and not a search for a line
 * end tells where it stops.
 */
#include "shared/echomail/export_queue.h"

#include <optional>

namespace echomail {
namespace {

constexpr std::string_view kHead = "scrivlet queue ";

DecodeError AtOffset(std::size_t offset, std::string what) {
  return {"offset " + std::to_string(offset) + ": " + std::move(what)};
}

}  // namespace

bool ExportQueue::Add(QueuedPacket item) {
  // `bytes_` is at most kMaxQueuedBytes, as only this method raises it, so the subtraction cannot
  // wrap.
  if (items_.size() >= kMaxQueuedPackets || item.packet.size() > kMaxQueuedBytes - bytes_) {
    return false;
  }
  // The size must be read before the packet is moved from in the next line.
  bytes_ += item.packet.size();
  items_.push_back(std::move(item));
  return true;
}

void ExportQueue::DropOldest() {
  if (items_.empty()) return;
  bytes_ -= items_.front().packet.size();
  items_.erase(items_.begin());
}

std::string ExportQueue::Encode() const {
  std::string out(kHead);
  out += std::to_string(items_.size());
  out += '\n';
  for (const QueuedPacket& item : items_) {
    out += FormatAddress(item.link);
    out += ' ';
    out += std::to_string(item.packet.size());
    out += '\n';
    out += item.packet;
    out += '\n';
  }
  return out;
}

Decoded<ExportQueue> ExportQueue::Decode(std::string_view bytes) {
  ExportQueue queue;
  if (bytes.empty()) return queue;
  if (bytes.size() > kMaxQueueFileBytes) {
    return DecodeError{"more than " + std::to_string(kMaxQueueFileBytes) + " bytes"};
  }
  std::size_t headEnd = bytes.find('\n');
  std::optional<std::size_t> count;
  if (bytes.starts_with(kHead) && headEnd != std::string_view::npos) {
    count = DecimalUpTo(bytes.substr(kHead.size(), headEnd - kHead.size()), kMaxQueuedPackets);
  }
  if (!count) return AtOffset(0, "not a queue of echomail packets");
  std::size_t at = headEnd + 1;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos || end - at > 64) {
      return AtOffset(at, "a packet's line has no end");
    }
    std::string_view line = bytes.substr(at, end - at);
    std::size_t space = line.find(' ');
    std::optional<FidoAddress> link;
    std::optional<std::size_t> length;
    if (space != std::string_view::npos) {
      link = ParseAddress(line.substr(0, space));
      length = DecimalUpTo(line.substr(space + 1), kMaxQueuedBytes);
    }
    if (!link || !length) return AtOffset(at, "not a link's address and a length");
    std::size_t start = end + 1;
    // `end` lies inside `bytes`, so `start` is at most its size and the subtraction cannot wrap.
    // The size test must come first, as it keeps the index after it in range.
    if (bytes.size() - start < *length + 1 || bytes[start + *length] != '\n') {
      return AtOffset(start, "the packet is cut short");
    }
    // The count is tested before Add, which would otherwise put in a packet the head line does not
    // promise. Add itself fails here when the lengths, each within the limit, pass it together.
    if (queue.items_.size() == *count ||
        !queue.Add({*link, std::string(bytes.substr(start, *length))})) {
      return AtOffset(at, "more packets than the queue holds");
    }
    at = start + *length + 1;
  }
  // The count tells a file cut between two packets.
  if (queue.items_.size() != *count) {
    return AtOffset(at, std::to_string(queue.items_.size()) + " packets of the " +
                            std::to_string(*count) + " the head line gives");
  }
  return queue;
}

}  // namespace echomail
