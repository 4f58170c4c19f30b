// The control lines of an echomail message's text, taken apart: the AREA
// line, the ^A kludges (MSGID among them), the tear and Origin lines,
// SEEN-BY and PATH; what is left is the body. Every byte is kept as it came
// (control bytes too): cleaning what a caller sees is not done here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/echomail/fido_address.h"

namespace echomail {

// "^AMSGID: 2:5020/1042.7 1a2b3c4d" is {"MSGID", "2:5020/1042.7 1a2b3c4d"};
// a kludge without a colon ("^AINTL 1:2/3 1:4/5") splits at its space.
struct Kludge {
  std::string name;
  std::string value;
};

struct EchoText {
  std::optional<std::string> area;          // the tag of the first non-kludge "AREA:" line
  std::optional<std::string> msgid;         // MSGID's value as it came, for duplicate checks
  std::optional<FidoAddress> msgidAddress;  // when that value is "<address>[@domain] <8 hex>"
  std::optional<uint32_t> msgidSerial;
  std::vector<Kludge> kludges;  // every ^A line in order, MSGID and PATH too
  std::vector<std::string> body;
  std::optional<std::string> tearLine;       // the text after "---" (a space dropped)
  std::optional<std::string> originLine;     // the whole " * Origin: " line
  std::optional<FidoAddress> originAddress;  // its last parenthesised address
  std::vector<NetNode> seenBy;
  std::vector<NetNode> path;
  std::vector<std::string> problems;  // what in the control lines was not understood
};

// `text` split at its CRs (a LF after a CR is dropped too) and sorted as
// above. The tear line counts only directly before the Origin line; the
// lines before the tear line are the body.
EchoText SplitEchoText(std::string_view text);

// "5020/1042 1043 5030/1" as a list; a bare node takes the net before it.
// nullopt at the first token that is not a net/node or node.
std::optional<std::vector<NetNode>> ParseNetNodes(std::string_view text,
                                                  std::optional<uint16_t> net = std::nullopt);

}  // namespace echomail
