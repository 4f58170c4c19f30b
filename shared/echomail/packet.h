// Echomail packets: the type 2+ packet (a 58-byte header with the
// capability word, zones and points) and the packed messages in it, as the
// mailer carries them between boards. WritePacket makes one from the
// wall's postings; ReadPacket takes one from anywhere apart, within hard
// size limits, without trusting a byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shared/echomail/fido_address.h"
#include "shared/echomail/read_result.h"

namespace echomail {

inline constexpr std::size_t kPacketHeaderBytes = 58;
inline constexpr std::size_t kPasswordBytes = 8;
// The packed message's fields, their NUL included.
inline constexpr std::size_t kDateFieldBytes = 20;
inline constexpr std::size_t kNameFieldBytes = 36;
inline constexpr std::size_t kSubjectFieldBytes = 72;
// The product code of a program that has none assigned.
inline constexpr uint16_t kNoProductCode = 0x00FE;

struct PacketDate {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const PacketDate&, const PacketDate&) = default;
};

struct PacketHeader {
  FidoAddress origin;       // the board that packed it
  FidoAddress destination;  // the uplink it is for
  PacketDate created;
  uint16_t baud = 0;
  uint16_t productCode = kNoProductCode;  // low byte at 24, high byte at 42
  uint8_t revisionMajor = 0;
  uint8_t revisionMinor = 0;
  std::string password;  // up to 8 bytes; longer is cut
  friend bool operator==(const PacketHeader&, const PacketHeader&) = default;
};

// One posting as an echomail message. Every text is code page 437 bytes.
// The packed message's own addresses are the packet header's origin and
// destination (net/node): the packing board and its uplink.
struct EchoMessage {
  std::string area;  // the echo's tag, for the AREA: line
  std::string from;
  std::string to = "All";
  std::string subject;
  PacketDate written;
  FidoAddress origin;               // the posting board: MSGID and Origin line
  uint32_t msgidSerial = 0;         // MSGID's 8 hex digits
  std::optional<int> tzutcMinutes;  // offset from UTC, for ^ATZUTC
  std::string pid;                  // for ^APID; none when empty
  std::vector<std::string> lines;   // the body
  std::string tearLine;             // after "--- "; a bare "---" when empty
  std::string originText;           // " * Origin: <text> (<origin>)"
  std::vector<NetNode> seenBy;
  std::vector<NetNode> path;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  // A message passed on: its text as it came, which is sent in place of the
  // text the fields above make (see PassedOnText). to, from, subject and
  // written still fill the packed message's fields.
  std::optional<std::string> text;
};

// The text of a message passed on to further boards: `text` as it came,
// with its SEEN-BY and PATH lines replaced by `seenBy` and `path`, which
// follow everything else as echomail has them.
std::string PassedOnText(std::string_view text, const std::vector<NetNode>& seenBy,
                         const std::vector<NetNode>& path);

// The packet's bytes: header, packed messages, the two zero bytes at the
// end. A NUL in any field, and a CR inside a line, is left out (either
// would change where a field or line ends); names, subject and password
// longer than their fields are cut. The text is not limited here.
std::string WritePacket(const PacketHeader& header, const std::vector<EchoMessage>& messages);

// A MSGID's value, "<address> <serial as 8 lower-case hex digits>".
std::string MsgidValue(const FidoAddress& origin, uint32_t serial);

// The packed message's 20-byte date, "DD Mon YY  HH:MM:SS" (19 bytes).
std::string FormatMessageDate(const PacketDate& date);
// That form back (a day of " 1" taken as 01, the years 80..99 as 19xx,
// the rest as 20xx); nullopt for anything else.
std::optional<PacketDate> ParseMessageDate(std::string_view text);

struct ReadLimits {
  std::size_t maxPacketBytes = 1 << 20;
  std::size_t maxTextBytes = 64 * 1024;  // a message's text, its NUL not counted
  std::size_t maxMessages = 1000;
};

// One packed message as read: every field as its bytes, control bytes
// and all; what they mean is the caller's (see echo_text.h).
struct PackedMessage {
  std::size_t offset = 0;  // where it begins in the packet
  uint16_t origNode = 0;
  uint16_t destNode = 0;
  uint16_t origNet = 0;
  uint16_t destNet = 0;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  std::string dateTime;               // the date field up to its NUL
  std::optional<PacketDate> written;  // nullopt: the date was not understood
  std::string to;
  std::string from;
  std::string subject;
  std::string text;
};

// Something odd that did not stop the reading, and where.
struct PacketWarning {
  std::size_t offset = 0;
  std::string what;
};

struct Packet {
  PacketHeader header;
  bool typeTwoPlus = false;  // the capability word said so; else zones as type 2 had them
  std::vector<PackedMessage> messages;
  std::vector<PacketWarning> warnings;
};

// Why a packet could not be read, and the offset where it went wrong.
struct PacketError {
  std::size_t offset = 0;
  std::string what;
  // "offset 58: ..." for the sysop's report.
  std::string Describe() const;
};

// A value, or the error that kept it from being read.
template <typename T>
using Result = ReadResult<T, PacketError>;

// The packet in `bytes`, never reading outside them. Fails on what keeps
// the messages from being told apart: a packet over the size limit, one
// ending inside its header or a message (a missing NUL or the missing end
// included), a packet or message type other than 2, a name, subject or
// text longer than its limit, more messages than the limit. A date that
// is not understood, header dates out of range and bytes after the end are
// warnings. Areas, kludges and control bytes are left to the caller.
Result<Packet> ReadPacket(std::string_view bytes, const ReadLimits& limits = {});

}  // namespace echomail
