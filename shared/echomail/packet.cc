/*
 * Turns echomail messages into the bytes of a type 2+ packet and back, and rebuilds the text of a
 * message that is passed on. WritePacket lays down the 58-byte header, the messages and a closing
 * zero word; ReadPacket walks the same layout with one position that moves forward, and returns
 * either the packet or the offset and reason of the first error. What is merely odd, such as a
 * date out of range, becomes a warning and reading goes on. Both sides share the byte helpers and
 * field widths, so a change to the layout must be made in both.
 */
#include "shared/echomail/packet.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "shared/text/line_string.h"

namespace echomail {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr uint16_t kPacketType = 2;
constexpr uint16_t kMessageType = 2;
// Bit 0 of the capability word: type 2+. Its copy is stored byte-swapped,
// so that a reader that sees the two agree knows the word is meant.
constexpr uint16_t kCapabilityWord = 0x0001;
// SEEN-BY and PATH lines are wrapped before this many bytes.
constexpr std::size_t kControlLineWidth = 79;
// The packed message's fixed part before its date.
constexpr std::size_t kMessageFixedBytes = 14;

uint16_t Swap(uint16_t word) { return static_cast<uint16_t>((word >> 8) | (word << 8)); }

// Low byte first, whatever the machine's own order: 0x139c is stored as 9c 13. `out` must already
// reach at + 1, as this overwrites and does not grow it.
void Put16(std::string& out, std::size_t at, uint16_t word) {
  out[at] = static_cast<char>(word & 0xFF);
  out[at + 1] = static_cast<char>(word >> 8);
}

void Append16(std::string& out, uint16_t word) {
  out += static_cast<char>(word & 0xFF);
  out += static_cast<char>(word >> 8);
}

// The bytes go through uint8_t because a plain char may be signed: 0x9c would otherwise widen to a
// negative number and spoil the high byte. The caller makes sure that at + 1 lies inside `bytes`.
uint16_t Get16(std::string_view bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// `text` without NULs (and without CRs when `line`), at most `max` bytes.
std::string Clean(std::string_view text, std::size_t max, bool line) {
  std::string out;
  for (char c : text) {
    if (out.size() == max) break;
    if (c == '\0' || (line && c == '\r')) continue;
    out += c;
  }
  return out;
}

void AppendField(std::string& out, std::string_view text, std::size_t fieldBytes) {
  // One byte is kept for the NUL, so the field with its end fits `fieldBytes`, the same bound that
  // ReadField sets.
  out += Clean(text, fieldBytes - 1, false);
  out += '\0';
}

void AppendLine(std::string& text, std::string_view line) {
  // A CR inside the line would split it in two for a reader, so it is dropped before the line's
  // own CR is added.
  text += Clean(line, std::string::npos, true);
  text += '\r';
}

// Years lose their century here: 2024 gives "24".
std::string TwoDigits(int n) { return text::TwoDigits(static_cast<uint16_t>(n % 100)).str(); }

// "SEEN-BY: 5020/1042 1043 5030/1": a node's net is named only where it
// changes; a new line names it again.
void AppendNetNodes(std::string& text, std::string_view lead, const std::vector<NetNode>& list) {
  std::string line(lead);
  // Empty until the current line holds a node; from then on it is the net that a bare node number
  // belongs to.
  std::optional<uint16_t> lineNet;
  for (const NetNode& n : list) {
    std::string full = " " + std::to_string(n.net) + "/" + std::to_string(n.node);
    std::string token = lineNet == n.net ? " " + std::to_string(n.node) : full;
    // The first node goes on its line whatever its length, so no line holds just the lead. With 76
    // bytes on the line, " 1043" would make 81 and wraps, and the new line gets the full "
    // 5020/1043"; exactly 79 still fits.
    if (lineNet && line.size() + token.size() > kControlLineWidth) {
      AppendLine(text, line);
      line = std::string(lead);
      token = full;
    }
    line += token;
    lineNet = n.net;
  }
  // An empty list writes no line at all.
  if (lineNet) AppendLine(text, line);
}

std::string Hex8(uint32_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, n >>= 4) s[static_cast<std::size_t>(i)] = kDigits[n & 0xF];
  return s;
}

std::string TzutcOf(int minutes) {
  // The offset as [-]hhmm, without a plus sign.
  std::string sign = minutes < 0 ? "-" : "";
  // The sign is taken off first because / and % of a negative number give negative parts: -210
  // becomes "-0330" and 330 becomes "0530".
  const int m = minutes < 0 ? -minutes : minutes;
  return sign + TwoDigits(m / 60) + TwoDigits(m % 60);
}

// The AREA line comes first, and SEEN-BY and PATH come last, after the origin line. TZUTC and PID
// are left out when unset, while the tear line is written even when empty, as "---".
std::string TextOf(const EchoMessage& m) {
  std::string text;
  AppendLine(text, "AREA:" + m.area);
  AppendLine(text, "\x01MSGID: " + MsgidValue(m.origin, m.msgidSerial));
  if (m.tzutcMinutes) AppendLine(text, "\x01TZUTC: " + TzutcOf(*m.tzutcMinutes));
  if (!m.pid.empty()) AppendLine(text, "\x01PID: " + m.pid);
  for (const std::string& line : m.lines) AppendLine(text, line);
  AppendLine(text, m.tearLine.empty() ? std::string("---") : "--- " + m.tearLine);
  AppendLine(text, " * Origin: " + m.originText + " (" + FormatAddress(m.origin) + ")");
  AppendNetNodes(text, "SEEN-BY:", m.seenBy);
  AppendNetNodes(text, "\x01PATH:", m.path);
  return text;
}

}  // namespace

// The serial is padded to eight hex digits, so 0x1f is written 0000001f.
std::string MsgidValue(const FidoAddress& origin, uint32_t serial) {
  return FormatAddress(origin) + " " + Hex8(serial);
}

// Copies the text line by line without its old SEEN-BY and PATH lines, then adds the given lists
// at the end, so they replace the old ones. The other lines keep their order, and a last line
// lacking its CR gains one.
std::string PassedOnText(std::string_view text, const std::vector<NetNode>& seenBy,
                         const std::vector<NetNode>& path) {
  std::string out;
  while (!text.empty()) {
    std::size_t end = text.find('\r');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Dropping the LF brings CR LF text to bare CRs. Left in place it would lead the next line and
    // hide a SEEN-BY from the test below.
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    if (line.substr(0, 8) == "SEEN-BY:" || line.substr(0, 6) == "\x01PATH:") continue;
    out += line;
    out += '\r';
  }
  AppendNetNodes(out, "SEEN-BY:", seenBy);
  AppendNetNodes(out, "\x01PATH:", path);
  return out;
}

namespace {

bool InRange(const PacketDate& d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour >= 0 && d.hour < 24 &&
         d.minute >= 0 && d.minute < 60 && d.second >= 0 && d.second < 60;
}

// A blank counts as a leading zero only where the caller allows it: " 5" is 5 for a day but is
// refused for an hour.
std::optional<int> Digits2(std::string_view s, bool spaceFirst) {
  if (s.size() != 2) return std::nullopt;
  if (s[1] < '0' || s[1] > '9') return std::nullopt;
  int tens = 0;
  if (s[0] >= '0' && s[0] <= '9') {
    tens = s[0] - '0';
  } else if (!(spaceFirst && s[0] == ' ')) {
    return std::nullopt;
  }
  return tens * 10 + (s[1] - '0');
}

}  // namespace

std::string FormatMessageDate(const PacketDate& d) {
  // A month outside 1 to 12 is written as Jan, since it would index outside the table.
  const int month = d.month >= 1 && d.month <= 12 ? d.month : 1;
  return TwoDigits(d.day) + " " + kMonths[static_cast<std::size_t>(month - 1)] + " " +
         TwoDigits(d.year) + "  " + TwoDigits(d.hour) + ":" + TwoDigits(d.minute) + ":" +
         TwoDigits(d.second);
}

std::optional<PacketDate> ParseMessageDate(std::string_view t) {
  // "DD Mon YY  HH:MM:SS"
  if (t.size() != 19 || t[2] != ' ' || t[6] != ' ' || t[9] != ' ' || t[10] != ' ' || t[13] != ':' ||
      t[16] != ':') {
    return std::nullopt;
  }
  PacketDate d;
  auto day = Digits2(t.substr(0, 2), true);
  auto year = Digits2(t.substr(7, 2), false);
  auto hour = Digits2(t.substr(11, 2), false);
  auto minute = Digits2(t.substr(14, 2), false);
  auto second = Digits2(t.substr(17, 2), false);
  if (!day || !year || !hour || !minute || !second) return std::nullopt;
  // Zero stands until a name matches, so an unknown month is refused by InRange.
  d.month = 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (t.substr(3, 3) == kMonths[i]) d.month = static_cast<int>(i) + 1;
  }
  d.day = *day;
  // Two-digit years are split at 80: 80 is 1980, 99 is 1999 and 79 is 2079.
  d.year = *year >= 80 ? 1900 + *year : 2000 + *year;
  d.hour = *hour;
  d.minute = *minute;
  d.second = *second;
  if (!InRange(d)) return std::nullopt;
  return d;
}

std::string WritePacket(const PacketHeader& h, const std::vector<EchoMessage>& messages) {
  std::string out(kPacketHeaderBytes, '\0');
  // A point's packet names net -1 at 20 and its net at 38 (auxNet), so
  // that a type 2 reader does not take it for the node's own.
  const bool fromPoint = h.origin.point != 0;
  Put16(out, 0, h.origin.node);
  Put16(out, 2, h.destination.node);
  Put16(out, 4, static_cast<uint16_t>(h.created.year));
  // Months count from 0 in the header, so December is 11; ReadPacket adds the one back.
  Put16(out, 6, static_cast<uint16_t>(h.created.month - 1));
  Put16(out, 8, static_cast<uint16_t>(h.created.day));
  Put16(out, 10, static_cast<uint16_t>(h.created.hour));
  Put16(out, 12, static_cast<uint16_t>(h.created.minute));
  Put16(out, 14, static_cast<uint16_t>(h.created.second));
  Put16(out, 16, h.baud);
  Put16(out, 18, kPacketType);
  Put16(out, 20, fromPoint ? 0xFFFF : h.origin.net);
  Put16(out, 22, h.destination.net);
  // The product code is split, its low byte here and its high byte at 42: 0x1234 gives 34 here and
  // 12 there.
  out[24] = static_cast<char>(h.productCode & 0xFF);
  out[25] = static_cast<char>(h.revisionMajor);
  const std::string password = Clean(h.password, kPasswordBytes, false);
  // A shorter password leaves the rest of its field zero, as the header was filled. One that fills
  // the field has no NUL, which ReadPacket allows for.
  password.copy(out.data() + 26, password.size());
  Put16(out, 34, h.origin.zone);
  Put16(out, 36, h.destination.zone);
  Put16(out, 38, fromPoint ? h.origin.net : 0);
  Put16(out, 40, Swap(kCapabilityWord));
  out[42] = static_cast<char>(h.productCode >> 8);
  out[43] = static_cast<char>(h.revisionMinor);
  Put16(out, 44, kCapabilityWord);
  Put16(out, 46, h.origin.zone);
  Put16(out, 48, h.destination.zone);
  Put16(out, 50, h.origin.point);
  Put16(out, 52, h.destination.point);
  // 54..57: product data, zero.

  for (const EchoMessage& m : messages) {
    Append16(out, kMessageType);
    Append16(out, h.origin.node);
    Append16(out, h.destination.node);
    Append16(out, h.origin.net);
    Append16(out, h.destination.net);
    Append16(out, m.attribute);
    Append16(out, m.cost);
    AppendField(out, FormatMessageDate(m.written), kDateFieldBytes);
    AppendField(out, m.to, kNameFieldBytes);
    AppendField(out, m.from, kNameFieldBytes);
    AppendField(out, m.subject, kSubjectFieldBytes);
    // A NUL ends the text in the packet, so one inside a given text would cut it off there and
    // have the rest read as the next message.
    out += m.text ? Clean(*m.text, std::string::npos, false) : TextOf(m);
    out += '\0';
  }
  Append16(out, 0);
  return out;
}

std::string PacketError::Describe() const {
  return "offset " + std::to_string(offset) + ": " + what;
}

namespace {

// Reads a NUL-terminated field of at most `fieldBytes` (its NUL included)
// at `pos`, moving `pos` past its NUL.
Result<std::string> ReadField(std::string_view bytes, std::size_t& pos, std::size_t fieldBytes,
                              const char* name, std::size_t messageAt) {
  const std::size_t left = bytes.size() - pos;
  // The search ends at the field's width or the packet's end, whichever is nearer, so it does not
  // read past `bytes`.
  const std::size_t span = left < fieldBytes ? left : fieldBytes;
  const void* nul = std::memchr(bytes.data() + pos, '\0', span);
  if (nul == nullptr) {
    // The two failures are told apart: too few bytes left means a packet cut short, reported at
    // its end; enough bytes without a NUL means an overlong field, reported at its start.
    if (left < fieldBytes) {
      return PacketError{bytes.size(), std::string("the packet ends inside the ") + name +
                                           " of the message at offset " +
                                           std::to_string(messageAt) + " (no NUL)"};
    }
    return PacketError{pos, std::string("the ") + name + " of the message at offset " +
                                std::to_string(messageAt) + " is longer than " +
                                std::to_string(fieldBytes - 1) + " bytes (no NUL within " +
                                std::to_string(fieldBytes) + ")"};
  }
  const std::size_t length =
      static_cast<std::size_t>(static_cast<const char*>(nul) - (bytes.data() + pos));
  std::string field(bytes.substr(pos, length));
  pos += length + 1;
  return field;
}

}  // namespace

Result<Packet> ReadPacket(std::string_view bytes, const ReadLimits& limits) {
  if (bytes.size() > limits.maxPacketBytes) {
    return PacketError{limits.maxPacketBytes, "the packet's " + std::to_string(bytes.size()) +
                                                  " bytes are over the limit of " +
                                                  std::to_string(limits.maxPacketBytes)};
  }
  // Past this check the header's fixed offsets, up to 57, can be read without further tests.
  if (bytes.size() < kPacketHeaderBytes) {
    return PacketError{bytes.size(), "the packet ends inside its 58-byte header"};
  }
  const uint16_t type = Get16(bytes, 18);
  if (type != kPacketType) {
    return PacketError{18, "packet type " + std::to_string(type) + ", not 2"};
  }
  const uint16_t capabilities = Get16(bytes, 44);
  Packet packet;
  // Both tests are needed: zero words in both places agree too, but bit 0 is unset. 0x0001 at 44
  // with 0x0100 at 40 passes.
  packet.typeTwoPlus = capabilities == Swap(Get16(bytes, 40)) && (capabilities & 1) != 0;
  const uint16_t baud = Get16(bytes, 16);
  if (!packet.typeTwoPlus && baud == 2) {
    // Type 2.2 keeps its subversion, 2, where the others keep the baud
    // rate, and its points and domains where type 2+ has other fields.
    return PacketError{16, "a type 2.2 packet (subversion 2), which is not read"};
  }

  PacketHeader& h = packet.header;
  h.origin.node = Get16(bytes, 0);
  h.destination.node = Get16(bytes, 2);
  h.created.year = Get16(bytes, 4);
  h.created.month = Get16(bytes, 6) + 1;
  h.created.day = Get16(bytes, 8);
  h.created.hour = Get16(bytes, 10);
  h.created.minute = Get16(bytes, 12);
  h.created.second = Get16(bytes, 14);
  h.baud = baud;
  h.origin.net = Get16(bytes, 20);
  h.destination.net = Get16(bytes, 22);
  h.productCode = static_cast<uint16_t>(static_cast<uint8_t>(bytes[24]));
  h.revisionMajor = static_cast<uint8_t>(bytes[25]);
  const std::string_view password = bytes.substr(26, kPasswordBytes);
  h.password = std::string(password.substr(0, password.find('\0')));
  h.origin.zone = Get16(bytes, 34);
  h.destination.zone = Get16(bytes, 36);
  if (packet.typeTwoPlus) {
    h.productCode = static_cast<uint16_t>(h.productCode | (static_cast<uint8_t>(bytes[42]) << 8));
    h.revisionMinor = static_cast<uint8_t>(bytes[43]);
    // A zero zone here leaves the one read from 34 in force, and likewise the destination's from
    // 36.
    if (Get16(bytes, 46) != 0) h.origin.zone = Get16(bytes, 46);
    if (Get16(bytes, 48) != 0) h.destination.zone = Get16(bytes, 48);
    h.origin.point = Get16(bytes, 50);
    h.destination.point = Get16(bytes, 52);
    // Undoes what WritePacket does for a point: with 0xFFFF at 20, the net comes from 38.
    if (h.origin.net == 0xFFFF) h.origin.net = Get16(bytes, 38);
  }
  if (!InRange(h.created)) {
    packet.warnings.push_back({4, "the packet's date is out of range"});
  }

  std::size_t pos = kPacketHeaderBytes;
  while (true) {
    // pos is at most bytes.size(), as ReadField moves it just past a NUL it found, so the
    // subtraction cannot wrap round.
    if (bytes.size() - pos < 2) {
      return PacketError{bytes.size(), "the packet ends without its two zero bytes"};
    }
    const uint16_t messageType = Get16(bytes, pos);
    if (messageType == 0) {
      pos += 2;
      break;
    }
    if (messageType != kMessageType) {
      return PacketError{pos, "message type " + std::to_string(messageType) + ", not 2"};
    }
    // Tested once a further message has begun, so a packet of exactly maxMessages messages is
    // still read.
    if (packet.messages.size() == limits.maxMessages) {
      return PacketError{pos, "more than " + std::to_string(limits.maxMessages) + " messages"};
    }
    PackedMessage m;
    m.offset = pos;
    if (bytes.size() - pos < kMessageFixedBytes + kDateFieldBytes) {
      return PacketError{bytes.size(),
                         "the packet ends inside the header of the message at "
                         "offset " +
                             std::to_string(pos)};
    }
    m.origNode = Get16(bytes, pos + 2);
    m.destNode = Get16(bytes, pos + 4);
    m.origNet = Get16(bytes, pos + 6);
    m.destNet = Get16(bytes, pos + 8);
    m.attribute = Get16(bytes, pos + 10);
    m.cost = Get16(bytes, pos + 12);
    const std::string_view date = bytes.substr(pos + kMessageFixedBytes, kDateFieldBytes);
    m.dateTime = std::string(date.substr(0, date.find('\0')));
    m.written = ParseMessageDate(m.dateTime);
    if (!m.written) {
      packet.warnings.push_back({pos + kMessageFixedBytes, "the message's date is not understood"});
    }
    // The date field is stepped over at its full width wherever its NUL is, while the names and
    // the text end at theirs.
    pos += kMessageFixedBytes + kDateFieldBytes;
    // Each ReadField moves pos to the start of the next field, so the calls must keep this order:
    // to, from, subject, text.
    auto to = ReadField(bytes, pos, kNameFieldBytes, "to-name", m.offset);
    if (!to.ok()) return to.error();
    m.to = std::move(*to);
    auto from = ReadField(bytes, pos, kNameFieldBytes, "from-name", m.offset);
    if (!from.ok()) return from.error();
    m.from = std::move(*from);
    auto subject = ReadField(bytes, pos, kSubjectFieldBytes, "subject", m.offset);
    if (!subject.ok()) return subject.error();
    m.subject = std::move(*subject);
    // The text's field is its limit and the NUL (kept from wrapping round).
    const std::size_t textField =
        limits.maxTextBytes < SIZE_MAX ? limits.maxTextBytes + 1 : limits.maxTextBytes;
    auto text = ReadField(bytes, pos, textField, "text", m.offset);
    if (!text.ok()) return text.error();
    m.text = std::move(*text);
    packet.messages.push_back(std::move(m));
  }
  // Bytes after the closing zero word are reported but do not spoil the messages already read.
  if (pos != bytes.size()) {
    packet.warnings.push_back(
        {pos, std::to_string(bytes.size() - pos) + " bytes after the packet's end"});
  }
  return packet;
}

}  // namespace echomail
