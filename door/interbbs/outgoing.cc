/*
 * Builds what this board sends to the wall's echo: its own postings, other boards' messages passed
 * on, and the packets that carry them. For a message that came in, OnwardLinks picks the links
 * still to be served, and PassedOn needs that list to mark them as having seen it. PacketFor then
 * addresses finished messages to one link. SEEN-BY and PATH, both extended through With, keep a
 * message from going round in circles.
 */
#include "door/interbbs/outgoing.h"

#include <algorithm>

namespace interbbs {
namespace {

using echomail::EchoMessage;
using echomail::FidoAddress;
using echomail::NetNode;
using echomail::PacketDate;

// Drops zone and point, so a point and its node give the same value.
NetNode NetNodeOf(const FidoAddress& address) { return {address.net, address.node}; }

bool Before(const NetNode& a, const NetNode& b) {
  return a.net != b.net ? a.net < b.net : a.node < b.node;
}

// A SEEN-BY or PATH list with `more` added where missing; SEEN-BY sorted.
std::vector<NetNode> With(std::vector<NetNode> list, const std::vector<NetNode>& more, bool sort) {
  // The search runs over the growing list, so a node that stands twice in `more` is added once.
  // Unsorted, the old order stays and new nodes go to the end, as PATH needs.
  for (const NetNode& each : more) {
    if (std::find(list.begin(), list.end(), each) == list.end()) list.push_back(each);
  }
  if (sort) std::sort(list.begin(), list.end(), Before);
  return list;
}

PacketDate DateOf(const platform::LocalTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

// The message's line as the wall keeps it, without the Enter key's CR and
// what follows it.
std::string LineOf(const text::LineString& message) {
  std::string line = message.str();
  // The cut comes before the trimming, so blanks on both sides of the CR go: "Hi  \r  " becomes
  // "Hi".
  const std::size_t cr = line.find('\r');
  if (cr != std::string::npos) line.resize(cr);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string ProgramName() { return "Scrivlet " SCRIV_VERSION; }

EchoMessage PostingMessage(const WallIdentity& wall, const wall::WallEntry& entry,
                           const platform::LocalTime& when, int utcOffsetMinutes, uint32_t serial) {
  EchoMessage m;
  m.area = wall.area;
  m.from = entry.author.str();
  m.written = DateOf(when);
  m.origin = wall.address;
  m.msgidSerial = serial;
  // Must be the offset that `when` was taken in: the reader subtracts it to get UTC.
  m.tzutcMinutes = utcOffsetMinutes;
  m.pid = ProgramName();
  m.lines = {
      "\x01"
      "CHRS: CP437 2",
      LineOf(entry.message)};
  m.tearLine = ProgramName();
  m.originText = wall.board;
  // The links count as having seen the posting from the start, so a board that gets it does not
  // send it to them again.
  std::vector<NetNode> seen = {NetNodeOf(wall.address)};
  for (const FidoAddress& link : wall.links) seen.push_back(NetNodeOf(link));
  m.seenBy = With({}, seen, true);
  m.path = {NetNodeOf(wall.address)};
  return m;
}

std::vector<FidoAddress> OnwardLinks(const WallIdentity& wall, const echomail::EchoText& text,
                                     const FidoAddress& from) {
  std::vector<FidoAddress> onward;
  for (const FidoAddress& link : wall.links) {
    // Neither back to the sender nor to this board itself, whatever SEEN-BY says.
    if (link == from || link == wall.address) continue;
    const NetNode node = NetNodeOf(link);
    // A point is not in SEEN-BY; its node's presence there says nothing of it.
    if (link.point == 0 &&
        std::find(text.seenBy.begin(), text.seenBy.end(), node) != text.seenBy.end()) {
      continue;
    }
    onward.push_back(link);
  }
  return onward;
}

EchoMessage PassedOn(const WallIdentity& wall, const echomail::PackedMessage& message,
                     const echomail::EchoText& text, const std::vector<FidoAddress>& onward) {
  EchoMessage m;
  m.area = wall.area;
  m.from = message.from;
  m.to = message.to;
  m.subject = message.subject;
  // A date that was not understood leaves the field at its default.
  if (message.written) m.written = *message.written;
  m.attribute = 0;
  std::vector<NetNode> seen = {NetNodeOf(wall.address)};
  for (const FidoAddress& link : onward) {
    if (link.point == 0) seen.push_back(NetNodeOf(link));
  }
  // This board goes last, behind the boards the message came through, and is not added again if it
  // is already there.
  const std::vector<NetNode> path = With(text.path, {NetNodeOf(wall.address)}, false);
  // Works from the text as it arrived, so the writer's MSGID, body and Origin line go on
  // unchanged.
  m.text = echomail::PassedOnText(message.text, With(text.seenBy, seen, true), path);
  return m;
}

std::string PacketFor(const WallIdentity& wall, const FidoAddress& link,
                      const std::string& password, const platform::LocalTime& when,
                      const std::vector<EchoMessage>& messages) {
  // The header names the two ends of this one hop, not the board where a message was written.
  echomail::PacketHeader header;
  header.origin = wall.address;
  header.destination = link;
  header.created = DateOf(when);
  header.password = password;
  return echomail::WritePacket(header, messages);
}

}  // namespace interbbs
