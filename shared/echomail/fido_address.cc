/*
 * Turns address text into numbers and back. ParseAddress only finds the separators;
 * ParseAddressNumber judges every piece between them, so a stray space, sign, domain or second
 * separator fails there as a non-digit.
 */
#include "shared/echomail/fido_address.h"

namespace echomail {

std::optional<uint16_t> ParseAddressNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  // Five digits reach at most 99999, which 32 bits hold; in 16 bits 65537 would wrap to 1 and pass
  // the range check.
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > kMaxAddressNumber) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<FidoAddress> ParseAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  const std::size_t dot = text.find('.', slash);
  auto zone = ParseAddressNumber(text.substr(0, colon));
  auto net = ParseAddressNumber(text.substr(colon + 1, slash - colon - 1));
  auto node = ParseAddressNumber(text.substr(
      slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1));
  // Without a dot the point is 0, but "2:5020/1042." hands on an empty piece, which is refused.
  std::optional<uint16_t> point = 0;
  if (dot != std::string_view::npos) point = ParseAddressNumber(text.substr(dot + 1));
  if (!zone || !net || !node || !point || *zone == 0) return std::nullopt;
  return FidoAddress{*zone, *net, *node, *point};
}

std::string FormatAddress(const FidoAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

}  // namespace echomail
