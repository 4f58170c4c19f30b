// SHA-256 and Base64, for the page's content security policy: a browser
// applies the page's <style> only when the policy names the SHA-256 of its
// text, in Base64. The style holds the sysop's colours, so its hash is
// worked out each time the page is made.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace web_wall {

using Sha256Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of `bytes`.
Sha256Digest Sha256(std::string_view bytes);

// `bytes` in standard Base64 (A-Z a-z 0-9 + /, padded with '=').
std::string Base64(std::string_view bytes);

// The digest in lower-case hexadecimal.
std::string Hex(const Sha256Digest& digest);

}  // namespace web_wall
