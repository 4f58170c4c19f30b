// FidoNet-technology addresses: zone:net/node[.point], as packet headers,
// MSGID kludges and Origin lines carry them, and the net/node pairs of the
// SEEN-BY and PATH lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace echomail {

// Each number travels as a signed 16-bit word; -1 has a meaning of its own
// in packet headers, so the largest is 32767.
inline constexpr uint16_t kMaxAddressNumber = 32767;

struct FidoAddress {
  uint16_t zone = 0;   // 1..32767
  uint16_t net = 0;    // 0..32767
  uint16_t node = 0;   // 0..32767 (0: the net's host)
  uint16_t point = 0;  // 0..32767 (0: the node itself)
  friend bool operator==(const FidoAddress&, const FidoAddress&) = default;
};

struct NetNode {
  uint16_t net = 0;
  uint16_t node = 0;
  friend bool operator==(const NetNode&, const NetNode&) = default;
};

// "2:5020/1042" or "2:5020/1042.7" and nothing else: decimal digits without
// signs, spaces or leading zeros, each number in its range. nullopt for
// anything else.
std::optional<FidoAddress> ParseAddress(std::string_view text);

// "zone:net/node", and ".point" when the point is not 0.
std::string FormatAddress(const FidoAddress& address);

// One decimal number of an address: 1 to 5 digits, no leading zero (but
// "0"), at most kMaxAddressNumber. nullopt for anything else.
std::optional<uint16_t> ParseAddressNumber(std::string_view digits);

}  // namespace echomail
